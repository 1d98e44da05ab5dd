#pragma once
// Logic shared by the property dialogs of sections, projects, code snippets and diagrams.
#include <QString>
#include <QStringList>

class SqlDatabase;

namespace PropsCore {
// Category names of a category table (CATPROJECT, CATCODE, CATDRAW), ordered by name.
QStringList CategoryNames(SqlDatabase& db, const QString& table);
QString CategoryName(SqlDatabase& db, const QString& table, int id);
// The id of the category named `name` (ignoring case); a missing one is created
// (`created` set). An empty name gives 0.
int CategoryId(SqlDatabase& db, const QString& table, const QString& name, bool* created);
// The warning id refusing a second contents / figure-list / table-list section,
// or an empty text when the type is allowed. sectionId > 0 when editing that section.
QString SectionTypeRefusal(SqlDatabase& db, int projectId, int sectionId, int tipo);
} // namespace PropsCore
