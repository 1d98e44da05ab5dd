/*
 * Stores code snippets and their categories and tags in SQL tables and reads them back. LoadCodes
 * builds its query with LoadCodesSql and adds category names fetched by Categories. Source text
 * passes through EncodeText when saved and DecodeText when read, so it is stored as UTF-8 with
 * CRLF line ends and always comes back with LF. ReadFile uses the same decoding for files being
 * imported.
 */
#include "main/data/Code.Snippets.h"

#include <QFile>
#include <QStringDecoder>

namespace CodeSnippets {

QString LoadCodesSql(const QString& text, int mode, int idCat, int lng) {
    QString sql = QStringLiteral("SELECT IDCODE,IDCATCODE,IDLNG,NAME,URL,DATEH FROM CODE");
    // A category counts only when it is 1 or more, while any language of 0 or more counts, so -1
    // means "any language".
    const bool byCat = idCat >= 1;
    const bool byLng = lng >= 0;
    const QString pattern = sqlQuote(QLatin1Char('%') + text + QLatin1Char('%'));
    // In NoText mode, `text` is not used at all.
    if (mode == NoText) {
        if (byLng && byCat)
            sql += QStringLiteral(" WHERE IDLNG = %1 AND IDCATCODE = %2").arg(lng).arg(idCat);
        else if (byCat)
            sql += QStringLiteral(" WHERE IDCATCODE = %1").arg(idCat);
        else if (byLng)
            sql += QStringLiteral(" WHERE IDLNG = %1").arg(lng);
    } else {
        // ByName matches the name only. Any other text mode also matches a snippet that has a
        // matching tag.
        if (mode == ByName)
            sql += QStringLiteral(" WHERE NAME LIKE ") + pattern;
        else if (!byLng && !byCat)
            sql += QStringLiteral(" WHERE NAME LIKE ") + pattern +
                   QStringLiteral(" OR IDCODE IN (SELECT IDCODE FROM TAGSCODE WHERE TAG LIKE ") + pattern +
                   QStringLiteral(")");
        else
            sql += QStringLiteral(" WHERE (NAME LIKE ") + pattern +
                   QStringLiteral(" OR IDCODE IN (SELECT IDCODE FROM TAGSCODE WHERE TAG LIKE ") + pattern +
                   QStringLiteral("))");
        if (byLng) sql += QStringLiteral(" AND IDLNG = %1").arg(lng);
        if (byCat) sql += QStringLiteral(" AND IDCATCODE = %1").arg(idCat);
    }
    sql += QStringLiteral(" ORDER BY DATEH");
    return sql;
}

std::vector<Category> Categories(SqlDatabase& db) {
    std::vector<Category> out;
    SqlStatement st = db.prepare(QStringLiteral("SELECT * FROM CATCODE ORDER BY NAME"));
    // Columns are looked up by name because the query selects "*".
    const int id = st.columnIndex(QStringLiteral("IDCATCODE"));
    const int name = st.columnIndex(QStringLiteral("NAME"));
    while (st.next())
        out.push_back({static_cast<int>(st.integer(id)), st.text(name)});
    return out;
}

std::vector<Node> LoadCodes(SqlDatabase& db, const QString& text, int mode, int idCat, int lng) {
    std::vector<Node> out;
    QHash<int, QString> cats;
    for (const Category& c : Categories(db))
        cats.insert(c.Id, c.Name);
    SqlStatement st = db.prepare(LoadCodesSql(text, mode, idCat, lng));
    while (st.next()) {
        Node n;
        // Columns are read by position, in the order the SELECT in LoadCodesSql lists them.
        n.Id = static_cast<int>(st.integer(0));
        n.IdCat = static_cast<int>(st.integer(1));
        n.TipoCode = static_cast<qint16>(st.integer(2));
        n.Titulo = st.text(3);
        n.Url = st.text(4);
        n.Fecha = st.real(5);
        // A category id with no row in CATCODE gives an empty name.
        n.Catego = cats.value(n.IdCat);
        out.push_back(std::move(n));
    }
    return out;
}

namespace {
// Windows-1252 characters of the bytes 0x80..0x9F (0 where the code page has none).
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString FromCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes 0x80..0x9F with a nonzero table entry take that entry. Every other byte, including
        // the unmapped ones, becomes the code point with the same number.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}
} // namespace

QString DecodeText(const QByteArray& bytes) {
    QString text;
    // The byte-order mark decides between UTF-16 little and big endian, and the two mark bytes are
    // dropped before decoding.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
        text = dec(bytes.mid(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder dec(QStringConverter::Utf8);
        text = dec(bytes);
        // Any invalid UTF-8 sequence makes the whole text decode as Windows-1252 instead, so text
        // in that code page is read without replacement characters.
        if (dec.hasError()) text = FromCp1252(bytes);
    }
    // "\r\n" is replaced before any lone '\r'; in the other order, each CRLF would become two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QByteArray EncodeText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Every line break is first reduced to '\n', so existing CRLFs are not doubled. The output is
    // UTF-8 without a byte-order mark, which DecodeText reads back as the same text.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t.toUtf8();
}

QString ReadSource(SqlDatabase& db, int idCode) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT SOURCE FROM CODE WHERE IDCODE = ?"));
    st.bind(1, idCode);
    // A missing row and a NULL source both give an empty string.
    if (!st.next() || st.isNull(0)) return {};
    return DecodeText(st.blob(0));
}

void SaveSource(SqlDatabase& db, int idCode, const QString& text, double now) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE CODE SET SOURCE = ?, DATEM = ? WHERE IDCODE = ?"));
    st.bindBlob(1, EncodeText(text));
    st.bind(2, now);
    st.bind(3, idCode);
    st.run();
}

int AddCode(SqlDatabase& db, int idCat, int lng, const QString& name, const QString& url, double now) {
    SqlStatement st = db.prepare(
        QStringLiteral("INSERT INTO CODE (IDCATCODE,IDLNG,NAME,DATEH,DATEM,URL) VALUES (?,?,?,?,?,?)"));
    st.bind(1, idCat);
    st.bind(2, lng);
    st.bind(3, name);
    st.bind(4, now);
    st.bind(5, now);
    st.bind(6, url);
    st.run();
    // Returns the id the database gave the new row.
    return static_cast<int>(db.lastInsertId());
}

void EditCode(SqlDatabase& db, int idCode, int idCat, int lng, const QString& name, const QString& url,
              double now) {
    SqlStatement st = db.prepare(QStringLiteral(
        "UPDATE CODE SET IDCATCODE = ?, IDLNG = ?, NAME = ?, DATEM = ?, URL = ? WHERE IDCODE = ?"));
    st.bind(1, idCat);
    st.bind(2, lng);
    st.bind(3, name);
    st.bind(4, now);
    st.bind(5, url);
    st.bind(6, idCode);
    st.run();
}

void DeleteCode(SqlDatabase& db, int idCode) {
    // The code row and its tags and URLs are deleted in one transaction and committed together.
    SqlTransaction tr(db);
    db.exec(QStringLiteral("DELETE FROM CODE WHERE IDCODE = ") + QString::number(idCode));
    db.exec(QStringLiteral("DELETE FROM TAGSCODE WHERE IDCODE = ") + QString::number(idCode));
    db.exec(QStringLiteral("DELETE FROM URLCODE WHERE IDCODE = ") + QString::number(idCode));
    tr.commit();
}

QString CodeName(SqlDatabase& db, int idCode) {
    return db.scalar(QStringLiteral("SELECT NAME FROM CODE WHERE IDCODE = ") + QString::number(idCode))
        .toString();
}

std::vector<Tag> LoadTags(SqlDatabase& db, int idCode) {
    std::vector<Tag> out;
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDTAGSCODE,TAG FROM TAGSCODE WHERE IDCODE = ") +
                                 QString::number(idCode));
    while (st.next())
        out.push_back({static_cast<int>(st.integer(0)), st.text(1)});
    return out;
}

void SaveTag(SqlDatabase& db, int idCode, Tag& tag) {
    // A tag with an id of 0 or below has not been saved yet. It is inserted, and its new id is
    // written back into `tag`, so a second save updates the row instead of adding another.
    if (tag.Id <= 0) {
        db.exec(QStringLiteral("INSERT INTO TAGSCODE (IDCODE,TAG) VALUES(") + QString::number(idCode) +
                QLatin1Char(',') + sqlQuote(tag.Text) + QLatin1Char(')'));
        tag.Id = static_cast<int>(db.lastInsertId());
    } else {
        db.exec(QStringLiteral("UPDATE TAGSCODE SET TAG = ") + sqlQuote(tag.Text) +
                QStringLiteral(" WHERE IDTAGSCODE = ") + QString::number(tag.Id));
    }
}

void DeleteTag(SqlDatabase& db, int idTag) {
    // An id of 0 or below belongs to a tag that was never saved, so there is nothing to delete.
    if (idTag <= 0) return;
    db.exec(QStringLiteral("DELETE FROM TAGSCODE WHERE IDTAGSCODE = ") + QString::number(idTag));
}

// Returns false with the error text when the file cannot be opened; otherwise the bytes are
// decoded as DecodeText does.
bool ReadFile(const QString& path, QString& text, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    text = DecodeText(f.readAll());
    return true;
}

} // namespace CodeSnippets
