/*
 * Keeps the to-do tasks in the DOTASK table and hands them out as TTodoTask values ordered by POS.
 * Every read selects the same column list and RowOf maps each row by column index. Add places a
 * new task one past the highest POS. Move shifts the tasks between two positions so the order
 * stays contiguous. Add and Move each read positions and write inside one SqlTransaction.
 * SubjectOf finds the name of the item current on a page.
 */
#include "main/data/Tasks.Core.h"

#include "platform/Sqlite.h"

#include <cmath>

namespace TodoTasks {

namespace {

QString N(qint64 v) {
    return QString::number(v);
}

// The column order fixes the indexes RowOf reads: IDDOTASK is 0 and POS is 9.
const char* const kColumns = "SELECT IDDOTASK,TIPO,ID,COLOR,TITLE,DATEDO,DATEFIN,HASDO,DESCRIP,POS FROM DOTASK";

// Reads by index, so any change to the column order in kColumns must be mirrored here.
TTodoTask RowOf(SqlStatement& q) {
    TTodoTask t;
    t.Id = static_cast<int>(q.integer(0));
    t.Tipo = static_cast<int>(q.integer(1));
    t.ItemId = static_cast<int>(q.integer(2));
    t.Color = static_cast<qint32>(q.integer(3));
    t.Title = q.text(4);
    t.DateDo = q.real(5);
    t.HasDo = q.integer(7) != 0;
    t.Descrip = q.text(8);
    t.Pos = static_cast<int>(q.integer(9));
    return t;
}

// A NULL POS reads as 0, so the exists flag is what separates a missing task from one at position
// 0.
qint64 PosOf(SqlDatabase& db, int id, bool* exists) {
    SqlStatement q = db.prepare(QStringLiteral("SELECT IFNULL(POS,0) FROM DOTASK WHERE IDDOTASK = ?"));
    q.bind(1, id);
    *exists = q.next();
    return *exists ? q.integer(0) : 0;
}

} // namespace

QList<TTodoTask> Load(SqlDatabase& db, bool onlyDay, double day) {
    QString sql = QString::fromLatin1(kColumns);
    if (onlyDay) {
        // The filter covers the whole day that contains `day`. For day 45123.75 the floor is
        // 45123, so DATEDO must lie in [45123, 45124) and HASDO must be 1.
        const qint64 d = static_cast<qint64>(std::floor(day));
        sql += QStringLiteral(" WHERE HASDO = 1 AND DATEDO >= ") + N(d) + QStringLiteral(" AND DATEDO < ") + N(d + 1);
    }
    sql += QStringLiteral(" ORDER BY POS");
    QList<TTodoTask> out;
    SqlStatement q = db.prepare(sql);
    while (q.next()) out.append(RowOf(q));
    return out;
}

TTodoTask Read(SqlDatabase& db, int id) {
    SqlStatement q = db.prepare(QString::fromLatin1(kColumns) + QStringLiteral(" WHERE IDDOTASK = ?"));
    q.bind(1, id);
    return q.next() ? RowOf(q) : TTodoTask{};
}

int Add(SqlDatabase& db, const TTodoTask& task) {
    SqlTransaction tr(db);
    // An empty table gives position 1. The max and the insert share one transaction and are
    // committed together.
    const qint64 pos = db.scalar(QStringLiteral("SELECT IFNULL(MAX(POS),0) FROM DOTASK")).toLongLong() + 1;
    SqlStatement st = db.prepare(
        QStringLiteral("INSERT INTO DOTASK (POS,COLOR,TITLE,DESCRIP,HASDO,DATEDO,TIPO,ID) VALUES (?,?,?,?,?,?,?,?)"));
    st.bind(1, pos);
    st.bind(2, task.Color);
    st.bind(3, task.Title);
    st.bind(4, task.Descrip);
    st.bind(5, task.HasDo ? 1 : 0);
    st.bind(6, task.DateDo);
    st.bind(7, task.Tipo);
    st.bind(8, task.ItemId);
    st.run();
    // Taken before the commit, while this insert is still the connection's latest.
    const int id = static_cast<int>(db.lastInsertId());
    tr.commit();
    return id;
}

// Tipo, ItemId and Pos are left as stored. In this file only Add sets them, and only Add and Move
// set Pos.
void Update(SqlDatabase& db, const TTodoTask& task) {
    SqlStatement st = db.prepare(
        QStringLiteral("UPDATE DOTASK SET COLOR = ?, TITLE = ?, DESCRIP = ?, HASDO = ?, DATEDO = ? WHERE IDDOTASK = ?"));
    st.bind(1, task.Color);
    st.bind(2, task.Title);
    st.bind(3, task.Descrip);
    st.bind(4, task.HasDo ? 1 : 0);
    st.bind(5, task.DateDo);
    st.bind(6, task.Id);
    st.run();
}

void Remove(SqlDatabase& db, int id) {
    // Later positions keep a gap after a delete. Add takes the max and Move compares positions, so
    // gaps do no harm.
    db.exec(QStringLiteral("DELETE FROM DOTASK WHERE IDDOTASK = ") + N(id));
}

bool Move(SqlDatabase& db, int moved, int target) {
    if (moved == target) return false;
    SqlTransaction tr(db);
    bool hasA = false, hasB = false;
    const qint64 c = PosOf(db, moved, &hasA);
    const qint64 f = PosOf(db, target, &hasB);
    if (!hasA || !hasB) return false;
    // Example with positions 1..5: moving the task at 4 onto the one at 2 adds 1 to positions 2
    // and 3 and then puts the moved task at 2. Moving 2 onto 4 subtracts 1 from 3 and 4 and puts
    // it at 4.
    if (f < c)
        db.exec(QStringLiteral("UPDATE DOTASK SET POS = POS + 1 WHERE POS >= ") + N(f) + QStringLiteral(" AND POS < ") +
                N(c));
    else
        db.exec(QStringLiteral("UPDATE DOTASK SET POS = POS - 1 WHERE POS > ") + N(c) + QStringLiteral(" AND POS <= ") +
                N(f));
    db.exec(QStringLiteral("UPDATE DOTASK SET POS = ") + N(f) + QStringLiteral(" WHERE IDDOTASK = ") + N(moved));
    tr.commit();
    return true;
}

Subject SubjectOf(SqlDatabase& db, TPantalla page, int curProjectId, int curDrawId, int curCodeId) {
    struct Kind {
        int tipo;
        int id;
        const char* sql;
    };
    Kind kind{};
    // Tipo 1, 2 or 3 follows the page. If no row matches, Title stays empty but Tipo and ItemId
    // are still returned.
    switch (page) {
    case paProjects: kind = {1, curProjectId, "SELECT NAME FROM PROJECTS WHERE IDPROJECT = ?"}; break;
    case paDiagram: kind = {2, curDrawId, "SELECT NAME FROM DRAWS WHERE IDDRAW = ?"}; break;
    case paCode: kind = {3, curCodeId, "SELECT NAME FROM CODE WHERE IDCODE = ?"}; break;
    default: return {};
    }
    // An id below 1 means the page has no current item.
    if (kind.id < 1) return {};
    Subject s{kind.tipo, kind.id, {}};
    SqlStatement q = db.prepare(QString::fromLatin1(kind.sql));
    q.bind(1, kind.id);
    if (q.next()) s.Title = q.text(0);
    return s;
}

} // namespace TodoTasks
