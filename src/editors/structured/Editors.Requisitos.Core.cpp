/*
 * Keeps the FUNCREQ rows of one section and kind numbered by POSIT, and keeps their CODE column
 * matched to that number through the caller's ReqCodeFn. Load reads the rows in position order.
 * Add appends a row at the highest position plus one. Remove closes the gap that a deleted row
 * leaves, and Exchange swaps the positions of two rows. Add, Remove and Exchange each run their
 * statements inside one SqlTransaction and commit only after all of them have run.
 */
#include "editors/structured/Editors.Requisitos.Core.h"

#include "platform/Formats.h"
#include "platform/Sqlite.h"

namespace RequirementsCore {

namespace {
// POSIT and CODE are written in one statement, so a row never keeps the code of a position it has
// left.
void storePosition(SqlDatabase& db, int id, int pos, const QString& code) {
    SqlStatement u = db.prepare(QStringLiteral("UPDATE FUNCREQ SET POSIT = ?, CODE = ? WHERE IDFUNCREQ = ?"));
    u.bind(1, pos);
    u.bind(2, code);
    u.bind(3, id);
    u.run();
}

// Returns false and leaves *pos untouched when no row has that id; callers use this to return
// false before they write anything.
bool positionOf(SqlDatabase& db, int id, int* pos) {
    SqlStatement q = db.prepare(QStringLiteral("SELECT POSIT FROM FUNCREQ WHERE IDFUNCREQ = ?"));
    q.bind(1, id);
    if (!q.next()) return false;
    *pos = static_cast<int>(q.integer(0));
    return true;
}
} // namespace

QList<TTReq> Load(SqlDatabase& db, int kind, int idSection, const ReqCodeFn& code) {
    QList<TTReq> list;
    SqlStatement q = db.prepare(QStringLiteral("SELECT IDFUNCREQ,POSIT,CODE,TITLE,DESCRIP,DATEMOD FROM FUNCREQ "
                                               "WHERE IDSECTION = ? AND STYPE = ? ORDER BY POSIT"));
    q.bind(1, idSection);
    q.bind(2, kind);
    while (q.next()) {
        TTReq r;
        r.Id = static_cast<int>(q.integer(0));
        r.Pos = static_cast<qint16>(q.integer(1));
        // The code is rebuilt from the position by the caller's function instead of being read
        // from the CODE column, so the list always shows the code of the current numbering.
        r.Code = code(kind, r.Pos);
        r.Title = q.text(3);
        r.Descrip = q.text(4);
        list << r;
    }
    return list;
}

bool Update(SqlDatabase& db, int id, const QString& title, const QString& descrip) {
    SqlStatement u =
        db.prepare(QStringLiteral("UPDATE FUNCREQ SET TITLE = ?, DESCRIP = ?, DATEMOD = ? WHERE IDFUNCREQ = ?"));
    u.bind(1, title);
    u.bind(2, descrip);
    u.bind(3, Clock::nowDays());
    u.bind(4, id);
    u.run();
    return db.changes() > 0;
}

TTReq Add(SqlDatabase& db, int kind, int idSection, const QString& title, const QString& descrip,
          const ReqCodeFn& code) {
    SqlTransaction tr(db);
    // IFNULL gives 0 when the section and kind have no rows, so the first requirement gets
    // position 1; with positions 1 to 3 stored, the new one gets 4. The maximum is read inside the
    // same transaction as the insert.
    SqlStatement m = db.prepare(
        QStringLiteral("SELECT IFNULL(MAX(POSIT),0) FROM FUNCREQ WHERE IDSECTION = ? AND STYPE = ?"));
    m.bind(1, idSection);
    m.bind(2, kind);
    m.next();
    TTReq r;
    r.Pos = static_cast<qint16>(m.integer(0) + 1);
    r.Code = code(kind, r.Pos);
    r.Title = title;
    r.Descrip = descrip;
    SqlStatement i = db.prepare(QStringLiteral("INSERT INTO FUNCREQ (IDSECTION,POSIT,STYPE,CODE,TITLE,DESCRIP,"
                                               "DATEMOD) VALUES (?,?,?,?,?,?,?)"));
    i.bind(1, idSection);
    i.bind(2, r.Pos);
    i.bind(3, kind);
    i.bind(4, r.Code);
    i.bind(5, title);
    i.bind(6, descrip);
    i.bind(7, Clock::nowDays());
    i.run();
    // The id comes from the insert that has just run, and it is read before the commit.
    r.Id = static_cast<int>(db.lastInsertId());
    tr.commit();
    return r;
}

bool Remove(SqlDatabase& db, int kind, int idSection, int id, const ReqCodeFn& code) {
    SqlTransaction tr(db);
    int p = 0;
    if (!positionOf(db, id, &p)) return false;
    SqlStatement d = db.prepare(QStringLiteral("DELETE FROM FUNCREQ WHERE IDFUNCREQ = ?"));
    d.bind(1, id);
    d.run();
    // Example: deleting position 2 of 1..5 turns 3, 4, 5 into 2, 3, 4. The select below then picks
    // every row at position 2 or later, which are exactly the rows that moved.
    SqlStatement u = db.prepare(QStringLiteral(
        "UPDATE FUNCREQ SET POSIT = POSIT - 1 WHERE IDSECTION = ? AND STYPE = ? AND POSIT > ?"));
    u.bind(1, idSection);
    u.bind(2, kind);
    u.bind(3, p);
    u.run();
    // The rows that moved get the codes of their new positions.
    QList<QPair<int, int>> moved;
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT IDFUNCREQ,POSIT FROM FUNCREQ WHERE IDSECTION = ? AND STYPE = ? AND POSIT >= ?"));
    q.bind(1, idSection);
    q.bind(2, kind);
    q.bind(3, p);
    // Ids and positions are collected first and written afterwards, so the updates start only once
    // the select has been read to its end.
    while (q.next())
        moved.append({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1))});
    for (const auto& [rowId, pos] : moved)
        storePosition(db, rowId, pos, code(kind, pos));
    tr.commit();
    return true;
}

bool Exchange(SqlDatabase& db, int kind, int idA, int idB, const ReqCodeFn& code) {
    SqlTransaction tr(db);
    int pa = 0, pb = 0;
    // A row is not exchanged with itself. Both positions are read before anything is written, so
    // each row can take the other's.
    if (idA == idB || !positionOf(db, idA, &pa) || !positionOf(db, idB, &pb)) return false;
    // Example: A at 2 and B at 5 gives B position 2 with the code of 2, and A position 5 with the
    // code of 5.
    storePosition(db, idB, pa, code(kind, pa));
    storePosition(db, idA, pb, code(kind, pb));
    tr.commit();
    return true;
}

} // namespace RequirementsCore
