#include "main/data/Sections.Core.h"

#include "platform/Sqlite.h"

namespace SectionsCore {

QList<TTSec> Load(SqlDatabase& db, int projectId) {
    QList<TTSec> rows;
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT IDSECTION,IDPARENT,IDAUTHOR,IDTIPO,NAME,POSIT,DATEMOD,VERS,STATE FROM SECTIONS WHERE "
                       "IDPROJECT = ") +
        QString::number(projectId) + QStringLiteral(" ORDER BY IDPARENT,POSIT"));
    while (st.next()) {
        TTSec r;
        r.Id = static_cast<int>(st.integer(0));
        r.IdParent = static_cast<int>(st.integer(1));
        r.Tipo = static_cast<int>(st.integer(3));
        r.Titulo = st.text(4);
        r.Pos = static_cast<int>(st.integer(5));
        r.FechaMod = st.real(6);
        r.State = static_cast<int>(st.integer(8));
        rows.append(r);
    }
    return rows;
}

int NextPosition(SqlDatabase& db, int projectId) {
    const QVariant v =
        db.scalar(QStringLiteral("SELECT MAX(POSIT) FROM SECTIONS WHERE IDPROJECT = ") + QString::number(projectId));
    return (v.isNull() ? 0 : v.toInt()) + 1;
}

int Insert(SqlDatabase& db, int projectId, const SectionFields& f, double now) {
    const int pos = NextPosition(db, projectId);
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO SECTIONS (IDPROJECT,IDPARENT,POSIT,NAME,IDTIPO,DATEMOD,STATE,PAGEBREAK,PRINTTITLE,HEADSTYLE) "
        "VALUES (?,0,?,?,?,?,?,?,?,?)"));
    st.bind(1, projectId);
    st.bind(2, pos);
    st.bind(3, f.Name);
    st.bind(4, f.Tipo);
    st.bind(5, now);
    st.bind(6, f.State);
    st.bind(7, f.PageBreak);
    st.bind(8, f.PrintTitle);
    st.bind(9, f.HeadStyle);
    st.run();
    return static_cast<int>(db.lastInsertId());
}

void Update(SqlDatabase& db, int id, const SectionFields& f, double now) {
    SqlStatement st = db.prepare(QStringLiteral(
        "UPDATE SECTIONS SET NAME = ?, IDTIPO = ?, DATEMOD = ?, STATE = ?, PAGEBREAK = ?, PRINTTITLE = ?, HEADSTYLE = ? "
        "WHERE IDSECTION = ?"));
    st.bind(1, f.Name);
    st.bind(2, f.Tipo);
    st.bind(3, now);
    st.bind(4, f.State);
    st.bind(5, f.PageBreak);
    st.bind(6, f.PrintTitle);
    st.bind(7, f.HeadStyle);
    st.bind(8, id);
    st.run();
}

SectionFields Read(SqlDatabase& db, int id) {
    SectionFields f;
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT NAME,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,HEADSTYLE FROM SECTIONS WHERE IDSECTION = ?"));
    st.bind(1, id);
    if (st.next()) {
        f.Name = st.text(0);
        f.Tipo = static_cast<int>(st.integer(1));
        f.State = static_cast<int>(st.integer(2));
        f.PageBreak = static_cast<int>(st.integer(3));
        f.PrintTitle = static_cast<int>(st.integer(4));
        f.HeadStyle = st.text(5);
    }
    return f;
}

void SetState(SqlDatabase& db, int id, int state) {
    db.exec(QStringLiteral("UPDATE SECTIONS SET STATE = %1 WHERE IDSECTION = %2").arg(state).arg(id));
}

void SwapPositions(SqlDatabase& db, int idA, int posA, int idB, int posB) {
    SqlTransaction tx(db);
    db.exec(QStringLiteral("UPDATE SECTIONS SET POSIT = %1 WHERE IDSECTION = %2").arg(posB).arg(idA));
    db.exec(QStringLiteral("UPDATE SECTIONS SET POSIT = %1 WHERE IDSECTION = %2").arg(posA).arg(idB));
    tx.commit();
}

QStringList DeleteStatements(int id) {
    const QString s = QString::number(id);
    return {QStringLiteral("DELETE FROM USECASE WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM USECASEDRAW WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM FUNCREQ  WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM GANTTACT WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM FIGURES WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM CODEPRO WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM REPSECTION WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM TABLEDATA WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM GLOSSARY WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM SECTIONS WHERE IDSECTION = ") + s};
}

void Delete(SqlDatabase& db, int id) {
    SqlTransaction tx(db);
    for (const QString& sql : DeleteStatements(id)) db.exec(sql);
    tx.commit();
}

int CountDataTemplates(SqlDatabase& db, int projectId) {
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = ") + QString::number(projectId) +
                QStringLiteral(" AND IDTIPO = 8"))
        .toInt();
}

bool Editable(int tipo, int projectState) { return (tipo == 0 || tipo == 1 || tipo == 8) && projectState == 0; }

QString Content(SqlDatabase& db, int id, int tipo, bool* wasNull) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT ") + (tipo == 8 ? QStringLiteral("TEMPLATE") : QStringLiteral("HTML")) +
                                 QStringLiteral(" FROM SECTIONS WHERE IDSECTION = ?"));
    st.bind(1, id);
    const bool has = st.next();
    const bool isNull = !has || st.isNull(0);
    if (wasNull) *wasNull = isNull;
    return isNull ? QStringLiteral("<p>&nbsp;</p>") : st.text(0);
}

} // namespace SectionsCore
