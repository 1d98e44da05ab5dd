/*
 * Manages PROJECTS rows: the filtered list with category names, the seven dialog fields, state,
 * deletion with every dependent row, the file folder path, and the stored document and style
 * sheet. Load reads CATPROJECT into a map before stepping the ListSql rows. Insert and Update
 * share bindFields, so both statements must keep those seven columns as their first seven
 * parameters. Delete runs DeleteStatements and the code index removal in one transaction under a
 * larger page cache. MarkDocumentDue blanks HTML, which StoredHtml then returns as an empty
 * string.
 */
#include "main/data/Projects.Core.h"

#include "assistant/Code.Index.h"

#include "foundation/UTypes.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QHash>

namespace ProjectsCore {

// The category clause opens with WHERE or AND depending on whether the name clause already opened
// WHERE. Example: mode 0 and cat 2 give "... FROM PROJECTS WHERE IDCATPROJECT = 2 ORDER BY
// DATEMOD"; mode 1 and cat 0 give the name filter alone.
QString ListSql(const QString& text, int mode, int cat) {
    QString sql = QStringLiteral("SELECT IDPROJECT,IDCATPROJECT,CODE,NAME,DATEINI,DATEMOD,VERS,STATE FROM PROJECTS");
    if (mode == 1) {
        sql += QStringLiteral(" WHERE NAME LIKE ") + sqlQuote(QLatin1Char('%') + text + QLatin1Char('%'));
        if (cat >= 1) sql += QStringLiteral(" AND IDCATPROJECT = ") + QString::number(cat);
    } else if (cat >= 1) {
        sql += QStringLiteral(" WHERE IDCATPROJECT = ") + QString::number(cat);
    }
    sql += QStringLiteral(" ORDER BY DATEMOD");
    return sql;
}

QList<TTPro> Load(SqlDatabase& db, const QString& text, int mode, int cat) {
    QHash<int, QString> cats;
    {
        // The block ends the category statement's life before the list statement is prepared; a
        // project whose category has no row gets an empty Catego.
        SqlStatement c = db.prepare(QStringLiteral("SELECT IDCATPROJECT,NAME FROM CATPROJECT"));
        while (c.next()) cats.insert(static_cast<int>(c.integer(0)), c.text(1));
    }
    QList<TTPro> rows;
    SqlStatement st = db.prepare(ListSql(text, mode, cat));
    while (st.next()) {
        TTPro r;
        r.Id = static_cast<int>(st.integer(0));
        r.IdCat = static_cast<int>(st.integer(1));
        r.Codigo = st.text(2);
        r.Titulo = st.text(3);
        r.FechaCrea = st.real(4);
        r.FechaModi = st.real(5);
        r.Version = st.text(6);
        r.State = static_cast<int>(st.integer(7));
        r.Catego = cats.value(r.IdCat);
        rows.append(r);
    }
    return rows;
}

namespace {
// The seven dialog fields, bound to the first seven parameters in the order
// IDCATPROJECT, STATE, CODE, VERS, NAME, COMENT, AUTHOR.
void bindFields(SqlStatement& st, const ProjectFields& f) {
    st.bind(1, f.IdCat);
    st.bind(2, f.State);
    st.bind(3, f.Code);
    st.bind(4, f.Version);
    st.bind(5, f.Name);
    st.bind(6, f.Coment);
    st.bind(7, f.Author);
}
} // namespace

// DATEINI and DATEMOD both get `now`, and NUMHEAD starts at 0. A null `styles` string binds SQL
// NULL, while an empty non-null one binds empty text.
int Insert(SqlDatabase& db, const ProjectFields& f, const QString& styles, double now) {
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO PROJECTS (IDCATPROJECT,STATE,CODE,VERS,NAME,COMENT,AUTHOR,DATEINI,DATEMOD,NUMHEAD,STYLES) "
        "VALUES (?,?,?,?,?,?,?,?,?,0,?)"));
    bindFields(st, f);
    st.bind(8, now);
    st.bind(9, now);
    st.bind(10, styles.isNull() ? QVariant() : QVariant(styles));
    st.run();
    return static_cast<int>(db.lastInsertId());
}

// DATEMOD and the id take parameters 8 and 9, after the seven shared fields; DATEINI keeps its
// creation value.
void Update(SqlDatabase& db, int id, const ProjectFields& f, double now) {
    SqlStatement st = db.prepare(QStringLiteral(
        "UPDATE PROJECTS SET IDCATPROJECT = ?, STATE = ?, CODE = ?, VERS = ?, NAME = ?, COMENT = ?, AUTHOR = ?, "
        "DATEMOD = ? WHERE IDPROJECT = ?"));
    bindFields(st, f);
    st.bind(8, now);
    st.bind(9, id);
    st.run();
}

// When no row matches, the ProjectFields defaults come back: IdCat 0, State 0, empty strings.
ProjectFields Read(SqlDatabase& db, int id) {
    ProjectFields f;
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT IDCATPROJECT,STATE,CODE,VERS,NAME,COMENT,AUTHOR FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, id);
    if (st.next()) {
        f.IdCat = static_cast<int>(st.integer(0));
        f.State = static_cast<int>(st.integer(1));
        f.Code = st.text(2);
        f.Version = st.text(3);
        f.Name = st.text(4);
        f.Coment = st.text(5);
        f.Author = st.text(6);
    }
    return f;
}

void SetState(SqlDatabase& db, int id, int state) {
    db.exec(QStringLiteral("UPDATE PROJECTS SET STATE = %1 WHERE IDPROJECT = %2").arg(state).arg(id));
}

// The order matters because the subqueries read the tables being emptied. The use-case link tables
// go first, since they find their rows through USECASE and SECTIONS. USECASE and the other tables
// keyed by section follow while SECTIONS still holds the project's sections. SECTIONS goes near
// the end and PROJECTS last. For id 7, `secs` is "(SELECT IDSECTION FROM SECTIONS WHERE IDPROJECT
// = 7)".
QStringList DeleteStatements(int id) {
    const QString p = QString::number(id);
    const QString secs = QStringLiteral("(SELECT IDSECTION FROM SECTIONS WHERE IDPROJECT = ") + p + QLatin1Char(')');
    const QString cases = QStringLiteral("(SELECT IDUSECASE FROM USECASE WHERE IDSECTION IN ") + secs + QLatin1Char(')');
    return {
        QStringLiteral("DELETE FROM INCUSCASE WHERE IDUSECASE IN ") + cases,
        QStringLiteral("DELETE FROM EXTUSCASE WHERE IDUSECASE IN ") + cases,
        QStringLiteral("DELETE FROM HERUSCASE WHERE IDUSECASE IN ") + cases,
        QStringLiteral("DELETE FROM USECASE WHERE IDSECTION IN ") + secs,
        QStringLiteral("DELETE FROM USECASEDRAW WHERE IDSECTION IN ") + secs,
        QStringLiteral("DELETE FROM FUNCREQ WHERE IDSECTION IN ") + secs,
        QStringLiteral("DELETE FROM GANTTACT WHERE IDSECTION IN ") + secs,
        QStringLiteral("DELETE FROM REPSECTION WHERE IDSECTION IN ") + secs,
        QStringLiteral("DELETE FROM TABLEDATA WHERE IDPROJECT = ") + p,
        QStringLiteral("DELETE FROM FIGURES WHERE IDPROJECT = ") + p,
        QStringLiteral("DELETE FROM CODEPRO WHERE IDPROJECT = ") + p,
        QStringLiteral("DELETE FROM ACTORS WHERE IDPROJECT = ") + p,
        QStringLiteral("DELETE FROM SECTIONS WHERE IDPROJECT = ") + p,
        QStringLiteral("DELETE FROM REPLACETAG WHERE IDPROJECT = ") + p,
        QStringLiteral("DELETE FROM GLOSSARY WHERE IDPROJECT = ") + p,
        QStringLiteral("DELETE FROM PROJECTS WHERE IDPROJECT = ") + p,
    };
}

void Delete(SqlDatabase& db, int id) {
    // The code index's rows go with a larger page cache, kept until the
    // commit so that the pages changed are written once, by the commit.
    const SqlCacheSize cache(db, TIndiceCodigo::kCacheKiB);
    SqlTransaction tx(db);
    for (const QString& sql : DeleteStatements(id)) db.exec(sql);
    TIndiceCodigo::BorraProyecto(db, id); // its source folders and code index
    tx.commit();
}

QString Folder(const QString& projectsRoot, int id) {
    // Example: root "/data/" and id 12 give "/data/P0012/"; id 12345 keeps all its digits,
    // "P12345".
    return projectsRoot + QLatin1Char('P') + FormatFloat(QStringLiteral("0000"), id) + '/';
}

// The caller's statement must yield the id in column 0, used as the link target, and the name in
// column 1, which is HTML-escaped. No rows give "<ul></ul>".
QString HomeListHtml(SqlDatabase& db, const QString& sql) {
    QString html = QStringLiteral("<ul>");
    SqlStatement st = db.prepare(sql);
    while (st.next()) {
        QString name = st.text(1).toHtmlEscaped();
        html += QStringLiteral("<li><a href=\"") + QString::number(st.integer(0)) + QStringLiteral("\">") + name +
                QStringLiteral("</a></li>");
    }
    html += QStringLiteral("</ul>");
    return html;
}

QString StoredHtml(SqlDatabase& db, int id) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT HTML FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, id);
    // A missing project gives an empty string.
    return st.next() ? st.text(0) : QString();
}

void MarkDocumentDue(SqlDatabase& db, int id) {
    // HTML is set to an empty string rather than NULL.
    SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET HTML = '' WHERE IDPROJECT = ?"));
    st.bind(1, id);
    st.run();
}

} // namespace ProjectsCore

namespace ProjectsCore {

bool Exists(SqlDatabase& db, int id) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT 1 FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, id);
    // True when the statement yields at least one row.
    return st.next();
}

QString StoredCss(SqlDatabase& db, int id) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT CSS FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, id);
    // A missing row and a null CSS column both give an empty string.
    return st.next() && !st.isNull(0) ? st.text(0) : QString();
}

void StoreCss(SqlDatabase& db, int id, const QString& css) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET CSS = ? WHERE IDPROJECT = ?"));
    st.bind(1, css);
    st.bind(2, id);
    st.run();
}

} // namespace ProjectsCore
