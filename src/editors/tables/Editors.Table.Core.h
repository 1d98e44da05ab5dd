#pragma once
// Data-table settings (TABLEDATA.VIEWDATA) and their style sheet
// (TABLEDATA.TBSTYLE): the rules of the table, its header row, its odd and
// even rows, and each column's cells and footer; the data-template sections
// of a project; the saving of a table row.
#include "platform/Json.h"

#include <QList>
#include <QPair>
#include <QString>

class SqlDatabase;

namespace DataTableSettings {

// The settings a new table starts from, and the style of a new column.
JsonValue NewTable();
JsonValue NewColumnStyle();

// The table number with five digits ("00012"); the preview uses 1.
QString Num(int idTable);

// Rules; `num` is the five-digit number, `pos` the column's position in
// "columns" (two digits in the class) or -1 for the preview's column rules
// without a position.
QString TableRule(const JsonValue& data, const QString& num);
QString HeaderRule(const JsonValue& data, const QString& num);
QString RowRule(bool odd, const JsonValue& data, const QString& num);
QString ColumnRule(const JsonValue& style, const JsonValue& data, const QString& num, int pos);
QString FooterRule(const JsonValue& style, const QString& num, int pos);

// The whole TBSTYLE text: the four table-wide rules, then the column and
// footer rule of every column, joined by CR.
QString BuildTableCss(const JsonValue& table, int idTable);

// The sum of the widths of the columns that are not the group column.
int WidthSum(const JsonValue& table);
// Whether a statistic may be set on a column bound to field `id` of the
// template (integer and decimal fields only).
bool AcceptsStatistic(const JsonValue& templateDoc, const QString& id);

// "SELECT IDSECTION,NAME FROM SECTIONS WHERE IDPROJECT = .. AND IDTIPO = 8 ORDER BY POSIT".
QList<QPair<int, QString>> TemplateSections(SqlDatabase& db, int idProject);
// The template document of a section (the empty document when it has none);
// throws JsonError when DATA does not parse.
JsonValue TemplateOf(SqlDatabase& db, int idSection);

// Writes the TABLEDATA row: an existing table (idTable > 0) is updated, a new
// one inserted for the project and section; TBSTYLE is written with the final
// number. Returns the table number.
int SaveTable(SqlDatabase& db, int idTable, int idProject, int idSection, int idSecData, const JsonValue& table);

} // namespace DataTableSettings
