/*
 * Reads and writes the DRAWS rows of library diagrams (those with STYPE 1) and their CATDRAW
 * categories through SqlDatabase statements. List builds its statement with ListSql and fills each
 * row's category name from a map that Categories reads once, so a list costs two queries rather
 * than one per row. Append and UpdateProps stamp DATEMOD with Clock::nowDays, while SaveDrawing
 * takes its date from the caller. Drawing and FigureName use std::optional to tell "nothing there"
 * apart from a value.
 */
#include "main/data/Diagram.Data.h"

#include "platform/Formats.h"
#include "platform/Sqlite.h"
#include <QHash>

// Each filter is appended after the fixed STYPE = 1 condition, so it starts with AND. Any mode
// other than 1 adds no name filter, and idCat 0 or below adds no category filter. Example: text
// "net", mode 1, idCat 3 adds a NAME LIKE on the quoted pattern %net%, then " AND IDCATDRAW = 3",
// then the ordering.
QString TDrawData::ListSql(const QString& text, int mode, int idCat) {
    QString sql = QStringLiteral("SELECT IDDRAW,IDCATDRAW,NAME,DATEMOD FROM DRAWS WHERE STYPE = 1");
    if (mode == 1) sql += QStringLiteral(" AND NAME LIKE ") + sqlQuote(u'%' + text + u'%');
    if (idCat >= 1) sql += QStringLiteral(" AND IDCATDRAW = ") + QString::number(idCat);
    sql += QStringLiteral(" ORDER BY DATEMOD");
    return sql;
}

QList<TTData> TDrawData::List(SqlDatabase& db, const QString& text, int mode, int idCat) {
    // A diagram whose IDCATDRAW has no CATDRAW row gets an empty Catego, because QHash::value
    // returns a default QString for a missing key.
    QHash<int, QString> cats;
    for (const auto& c : Categories(db))
        cats.insert(c.first, c.second);
    QList<TTData> out;
    SqlStatement st = db.prepare(ListSql(text, mode, idCat));
    while (st.next()) {
        TTData d;
        d.Id = static_cast<int>(st.integer(0));
        d.IdCat = static_cast<int>(st.integer(1));
        d.Titulo = st.text(2);
        d.Catego = cats.value(d.IdCat);
        d.Fecha = st.real(3);
        out << d;
    }
    return out;
}

QList<QPair<int, QString>> TDrawData::Categories(SqlDatabase& db) {
    QList<QPair<int, QString>> out;
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDCATDRAW,NAME FROM CATDRAW ORDER BY NAME"));
    while (st.next())
        out.append({static_cast<int>(st.integer(0)), st.text(1)});
    return out;
}

QString TDrawData::CategoryName(SqlDatabase& db, int idCat) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT NAME FROM CATDRAW WHERE IDCATDRAW = ?"));
    st.bind(1, idCat);
    return st.next() ? st.text(0) : QString();
}

int TDrawData::Append(SqlDatabase& db, int idCat, const QString& name) {
    SqlStatement st =
        db.prepare(QStringLiteral("INSERT INTO DRAWS (IDCATDRAW, STYPE, NAME, DATEMOD) VALUES (?, 1, ?, ?)"));
    st.bind(1, idCat);
    st.bind(2, name);
    st.bind(3, Clock::nowDays());
    st.run();
    // The new row's id comes from lastInsertId, narrowed to int.
    return static_cast<int>(db.lastInsertId());
}

void TDrawData::UpdateProps(SqlDatabase& db, int id, int idCat, const QString& name) {
    SqlStatement st =
        db.prepare(QStringLiteral("UPDATE DRAWS SET IDCATDRAW = ?, NAME = ?, DATEMOD = ? WHERE IDDRAW = ?"));
    st.bind(1, idCat);
    st.bind(2, name);
    st.bind(3, Clock::nowDays());
    st.bind(4, id);
    st.run();
}

void TDrawData::Delete(SqlDatabase& db, int id) {
    // This statement deletes only the DRAWS row, selected by the number formatted into the text.
    db.exec(QStringLiteral("DELETE FROM DRAWS WHERE IDDRAW = ") + QString::number(id));
}

std::optional<QByteArray> TDrawData::Drawing(SqlDatabase& db, int id) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT DRAWING FROM DRAWS WHERE IDDRAW = ?"));
    st.bind(1, id);
    // A missing row and a null DRAWING column both give nullopt; any other value is returned as
    // the blob.
    if (!st.next() || st.isNull(0)) return std::nullopt;
    return st.blob(0);
}

QString TDrawData::Name(SqlDatabase& db, int id) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT NAME FROM DRAWS WHERE IDDRAW = ?"));
    st.bind(1, id);
    return st.next() ? st.text(0) : QString();
}

// Unlike Append and UpdateProps, the modification date here is whatever `when` the caller passes.
void TDrawData::SaveDrawing(SqlDatabase& db, int id, const QByteArray& data, double when) {
    SqlStatement st =
        db.prepare(QStringLiteral("UPDATE DRAWS SET DRAWING = ?, DATEMOD = ? WHERE IDDRAW = ?"));
    st.bindBlob(1, data);
    st.bind(2, when);
    st.bind(3, id);
    st.run();
}

std::optional<QString> TDrawData::FigureName(SqlDatabase& db, int idDraw, int idSection) {
    SqlStatement st =
        db.prepare(QStringLiteral("SELECT NAME FROM FIGURES WHERE IDDRAW = ? AND IDSECTION = ?"));
    st.bind(1, idDraw);
    st.bind(2, idSection);
    // When several FIGURES rows match, only the first one stepped to is returned.
    if (!st.next()) return std::nullopt;
    return st.text(0);
}
