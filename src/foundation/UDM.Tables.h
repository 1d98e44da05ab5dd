#pragma once
// Data tables: the HTML table that shows the records of a data-template
// section inside another section, and the re-rendering of every table bound to
// a template when its records change.
//
// The table settings (TABLEDATA.VIEWDATA) name the template fields shown as
// columns ("columns": [{"id", "style": {"group", "footerStyle", "formatFoot",
// "preFoot", ...}}]) and a "title"; the classes written here are the ones whose
// rules the table's TBSTYLE holds ("tb", "tbTit", "tbRowOdd", "tbRowEven",
// "tbCol" + column position, "tbFoot" + column position, each followed by the
// table number with five digits).
#include "platform/Json.h"

#include <QList>
#include <QString>
#include <vector>

class SqlDatabase;

namespace DataTables {

// What the cells need of the current project.
struct TableRenderContext {
    QString projectFolder; // ends with "/"; images of image fields lie there
    QString symTrue = QStringLiteral("True");
    QString symFalse = QStringLiteral("False");
    // From the project folder and the project settings ("csv": symTrue, symFalse).
    static TableRenderContext FromSettings(const QString& projectFolder, const JsonValue& projectSettings);
};

// Footer statistics: 0 none, 1 sum, 2 minimum, 3 maximum, 4 mean, 5 median,
// 6 sample variance, 7 sample standard deviation.
double MedianOf(std::vector<double> values);
double Statistic(const std::vector<double>& values, int footerStyle);

// The HTML of data table idTable from its settings and the template document.
// Each column of `table` receives "idx": the position of its field in the
// template's "flds" (-1 when the field is gone). Record texts, titles and
// footer texts are escaped; a column whose field is gone has an empty header
// and empty cells.
QString GetTableHtml(int idTable, JsonValue& table, const JsonValue& templateDoc, const TableRenderContext& ctx);

struct UpdateResult {
    int sectionsWritten = 0;
    int tablesRendered = 0;
    // Tables left as they were because their settings do not parse.
    QList<int> unreadableTables;
};

// Re-renders, in the stored HTML of the sections, every data table bound to
// the template section idSecData, whose document is templateDoc. Each table
// element ("Tbd" + number) is replaced in the stored text; everything around
// it stays byte for byte. All sections are written in one transaction.
UpdateResult ActualizaTablas(SqlDatabase& db, int idSecData, const JsonValue& templateDoc,
                             const TableRenderContext& ctx);

// The stored section HTML with the given tables replaced (table number ->
// new markup); the text is returned unchanged when none of them is found.
QString ReplaceTables(const QString& sectionHtml, const QList<QPair<int, QString>>& tables, bool* changed = nullptr);

} // namespace DataTables
