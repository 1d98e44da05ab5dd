/*
 * Reads the category tables and checks section types in the project database. Each function
 * prepares its own statement on the SqlDatabase it is given. A category table holds NAME and a key
 * column named ID followed by the table's name. Names are compared in code rather than in SQL.
 */
#include "editors/shared/Editors.Props.Core.h"

#include "foundation/Section.Type.h"
#include "platform/Sqlite.h"

namespace PropsCore {

namespace {
// With table "CATPROJECT" this gives "IDCATPROJECT", the column the project dialog reads as its
// category.
QString keyColumn(const QString& table) { return QStringLiteral("ID") + table; }
} // namespace

QStringList CategoryNames(SqlDatabase& db, const QString& table) {
    QStringList out;
    SqlStatement st = db.prepare(QStringLiteral("SELECT NAME FROM ") + table + QStringLiteral(" ORDER BY NAME"));
    while (st.next()) out << st.text(0);
    return out;
}

QString CategoryName(SqlDatabase& db, const QString& table, int id) {
    SqlStatement st =
        db.prepare(QStringLiteral("SELECT NAME FROM ") + table + QStringLiteral(" WHERE ") + keyColumn(table) + " = ?");
    st.bind(1, id);
    return st.next() ? st.text(0) : QString();
}

int CategoryId(SqlDatabase& db, const QString& table, const QString& name, bool* created) {
    if (name.isEmpty()) return 0;
    {
        // Every row is read and compared here, ignoring case, so "Tools" finds a stored "tools"
        // and the first match wins. `created` is only ever set to true, so the caller starts it at
        // false. The braces end this statement before the INSERT is prepared.
        SqlStatement st = db.prepare(QStringLiteral("SELECT ") + keyColumn(table) + QStringLiteral(",NAME FROM ") + table);
        while (st.next())
            if (st.text(1).compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(st.integer(0));
    }
    SqlStatement ins = db.prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (NAME) VALUES (?)"));
    ins.bind(1, name);
    ins.run();
    if (created) *created = true;
    return static_cast<int>(db.lastInsertId());
}

QString SectionTypeRefusal(SqlDatabase& db, int projectId, int sectionId, int tipo) {
    QString warning;
    if (tipo == SectionType::ListImages)
        warning = QStringLiteral("infOneFigureSection");
    else if (tipo == SectionType::TableContents)
        warning = QStringLiteral("infOneTOCSection");
    else if (tipo == SectionType::ListTables)
        warning = QStringLiteral("infOneTableSection");
    else
        return {};
    // Counts the project's sections of that type. With a sectionId of 7, section 7 itself is left
    // out, so saving the only contents section again gives 0 and no warning.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = ") + QString::number(projectId) +
                  QStringLiteral(" AND IDTIPO = ") + QString::number(tipo);
    if (sectionId > 0) sql += QStringLiteral(" AND IDSECTION  <> ") + QString::number(sectionId);
    return db.scalar(sql).toInt() > 0 ? warning : QString();
}

} // namespace PropsCore
