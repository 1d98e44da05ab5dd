/*
 * Reads and writes the terms of a glossary section in the GLOSSARY table with prepared, bound
 * statements. Load returns a section's terms as TTReq values sorted by word; Add, Update and
 * Remove each act on one row, and the two writers cut the word to kMaxWord characters.
 * GlossarySectionOf finds a project's glossary section id, which Load and Add then use.
 */
#include "editors/structured/Editors.Glossary.Core.h"

#include "foundation/Section.Type.h"
#include "platform/Sqlite.h"

#include <algorithm>

namespace GlossaryCore {

QList<TTReq> Load(SqlDatabase& db, int idSection) {
    QList<TTReq> list;
    SqlStatement q =
        db.prepare(QStringLiteral("SELECT IDGLOSSARY,WORD,DESCRIP FROM GLOSSARY WHERE IDSECTION = ? ORDER BY WORD ASC"));
    q.bind(1, idSection);
    while (q.next()) {
        TTReq r;
        r.Id = static_cast<int>(q.integer(0));
        r.Code = q.text(1);
        r.Descrip = q.text(2);
        list << r;
    }
    // The database orders by bytes; the list orders by UTF-16 units like the editor.
    SortByWord(list);
    return list;
}

int Add(SqlDatabase& db, int idProject, int idSection, const QString& word, const QString& descrip) {
    SqlStatement i =
        db.prepare(QStringLiteral("INSERT INTO GLOSSARY (IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES (?,?,?,?)"));
    i.bind(1, idProject);
    i.bind(2, idSection);
    // left keeps the first 40 characters, so a 45-character word loses its last 5.
    i.bind(3, word.left(kMaxWord));
    i.bind(4, descrip);
    i.run();
    // lastInsertId is the IDGLOSSARY of the row just inserted.
    return static_cast<int>(db.lastInsertId());
}

bool Update(SqlDatabase& db, int id, const QString& word, const QString& descrip) {
    SqlStatement u = db.prepare(QStringLiteral("UPDATE GLOSSARY SET WORD = ?, DESCRIP = ? WHERE IDGLOSSARY = ?"));
    u.bind(1, word.left(kMaxWord));
    u.bind(2, descrip);
    u.bind(3, id);
    u.run();
    // changes counts the rows the last statement touched; 0 means no row had this id.
    return db.changes() > 0;
}

bool Remove(SqlDatabase& db, int id) {
    SqlStatement d = db.prepare(QStringLiteral("DELETE FROM GLOSSARY WHERE IDGLOSSARY = ?"));
    d.bind(1, id);
    d.run();
    return db.changes() > 0;
}

void SortByWord(QList<TTReq>& list) {
    // stable_sort keeps terms with equal words in the order the query gave them.
    std::stable_sort(list.begin(), list.end(), [](const TTReq& a, const TTReq& b) {
        // A case-sensitive compare of UTF-16 units puts "Zeta" before "alpha".
        return QString::compare(a.Code, b.Code, Qt::CaseSensitive) < 0;
    });
}

int GlossarySectionOf(SqlDatabase& db, int idProject) {
    SqlStatement q =
        db.prepare(QStringLiteral("SELECT IFNULL(IDSECTION,0) FROM SECTIONS WHERE IDPROJECT = ? AND IDTIPO = ") +
                   TypeSql(SectionType::Glossary));
    q.bind(1, idProject);
    return q.next() ? static_cast<int>(q.integer(0)) : 0;
}

} // namespace GlossaryCore
