/*
 * Reads section and project rows, saves the editor's document with its replacement tags, replaces
 * a section's HTML, hands out heading ids and builds the style menus, each as a plain function
 * over the given database. SaveSection is the central path: it loads the section to learn its
 * type, stamps the project and the section with one time, and writes the content column that type
 * chooses. It then links each replacement tag found in the stored HTML to the section, adding to
 * the project any tag it lacks. It opens its own transaction only when none is open, so it can
 * also run inside a caller's.
 */
#include "main/document/Section.Edit.h"

#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "platform/Formats.h"
#include "platform/Json.h"

namespace SectionEdit {

namespace {
// A null column gives QString(), so a caller can tell a null column apart by isNull().
QString textOrNull(const SqlStatement& st, int i) {
    return st.isNull(i) ? QString() : st.text(i);
}
} // namespace

std::optional<SectionRow> LoadSection(SqlDatabase& db, int idSection) {
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT IDSECTION, IDPROJECT, IDTIPO, HTML, TEMPLATE, DATEMOD FROM SECTIONS "
                       "WHERE IDSECTION = ?"));
    st.bind(1, idSection);
    // No row for the id gives nothing, so a caller never works on a default row.
    if (!st.next()) return std::nullopt;
    SectionRow r;
    r.idSection = int(st.integer(0));
    r.idProject = int(st.integer(1));
    r.tipo = int(st.integer(2));
    r.html = textOrNull(st, 3);
    r.templ = textOrNull(st, 4);
    r.dateMod = st.real(5);
    return r;
}

std::optional<ProjectRow> LoadProject(SqlDatabase& db, int idProject) {
    SqlStatement st = db.prepare(QStringLiteral(
        "SELECT IDPROJECT, STATE, CSS, STYLES, NUMHEAD, DATEMOD FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, idProject);
    if (!st.next()) return std::nullopt;
    ProjectRow r;
    r.idProject = int(st.integer(0));
    r.state = int(st.integer(1));
    r.css = textOrNull(st, 2);
    r.styles = textOrNull(st, 3);
    r.numHead = int(st.integer(4));
    r.dateMod = st.real(5);
    return r;
}

bool CaretToTopAfterLoad(int tipo) {
    return tipo != SectionType::Bibliography;
}

SaveResult SaveSection(SqlDatabase& db, int idProject, int idSection, const QString& editorHtml) {
    SaveResult res;
    const auto sec = LoadSection(db, idSection);
    // An unknown section saves nothing: no statement runs and saved stays false.
    if (!sec) return res;
    const double now = Clock::nowDays();
    // When the caller already holds a transaction, these writes join it and the caller commits
    // them; otherwise the one made here is committed only at the end.
    std::optional<SqlTransaction> tr;
    if (!db.inTransaction()) tr.emplace(db);

    // The project and the section get the same now, so both dates record one moment.
    SqlStatement pro = db.prepare(QStringLiteral("UPDATE PROJECTS SET DATEMOD = ? WHERE IDPROJECT = ?"));
    pro.bind(1, now);
    pro.bind(2, idProject);
    pro.run();

    const bool isTemplate = sec->tipo == SectionType::DataTemplate;
    // ContentColumn picks the column by type; for a data template the template text is stored,
    // which is why templateSaved asks the caller to render it again.
    SqlStatement upd = db.prepare(QStringLiteral("UPDATE SECTIONS SET ") + SectionKinds::ContentColumn(sec->tipo) +
                                  QStringLiteral(" = ?, DATEMOD = ? WHERE IDSECTION = ?"));
    upd.bind(1, editorHtml);
    upd.bind(2, now);
    upd.bind(3, idSection);
    upd.run();
    res.templateSaved = isTemplate;

    if (SectionKinds::RecordsReplaceTags(sec->tipo)) {
        // The tags of the HTML column: for a data template its last rendering.
        const QString html = db.scalar(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = ") +
                                       QString::number(idSection))
                                 .toString();
        res.tags = SectionHtml::ReplaceTagNames(html);
        if (!res.tags.isEmpty()) {
            // Every tag of the project is loaded once, in id order, so a name that matches more
            // than one of them ignoring case links the oldest.
            QList<QPair<qint64, QString>> projectTags;
            SqlStatement q =
                db.prepare(QStringLiteral("SELECT IDREPLACETAG, TAG FROM REPLACETAG WHERE IDPROJECT = ? "
                                          "ORDER BY IDREPLACETAG"));
            q.bind(1, idProject);
            while (q.next())
                projectTags.append({q.integer(0), q.text(1)});
            // Links are only ever added here, so a tag that has left the text keeps its REPSECTION
            // row.
            QList<qint64> linked;
            SqlStatement l =
                db.prepare(QStringLiteral("SELECT IDREPLACETAG FROM REPSECTION WHERE IDSECTION = ?"));
            l.bind(1, idSection);
            while (l.next())
                linked.append(l.integer(0));

            SqlStatement addTag =
                db.prepare(QStringLiteral("INSERT INTO REPLACETAG (IDPROJECT, TIPO, TAG) VALUES (?, 1, ?)"));
            SqlStatement addLink =
                db.prepare(QStringLiteral("INSERT INTO REPSECTION (IDSECTION, IDREPLACETAG) VALUES (?, ?)"));
            // For example, "client" in the text and a project tag "Client" with id 7 match
            // ignoring case: no tag is inserted and only the link to 7 is added when missing.
            for (const QString& name : res.tags) {
                qint64 idTag = 0;
                for (const auto& t : projectTags)
                    if (t.second.compare(name, Qt::CaseInsensitive) == 0) {
                        idTag = t.first;
                        break;
                    }
                if (idTag == 0) {
                    // The one prepared statement is reset and bound again for each new tag.
                    addTag.reset();
                    addTag.bind(1, idProject);
                    addTag.bind(2, name);
                    addTag.run();
                    // Read right after the insert, so it is the new tag's id; it is added to
                    // projectTags so the loaded list still holds every tag of the project.
                    idTag = db.lastInsertId();
                    projectTags.append({idTag, name});
                    res.tagAdded = true;
                }
                // The check on linked keeps a second REPSECTION row from being added for a tag
                // already tied to the section.
                if (!linked.contains(idTag)) {
                    addLink.reset();
                    addLink.bind(1, idSection);
                    addLink.bind(2, idTag);
                    addLink.run();
                    linked.append(idTag);
                }
            }
        }
    }
    // Committed only when this function opened the transaction.
    if (tr) tr->commit();
    res.saved = true;
    return res;
}

bool SetSectionHtml(SqlDatabase& db, int idSection, const QString& html, bool isCurrent) {
    // Ids of 0 or below write nothing.
    if (idSection <= 0) return false;
    if (isCurrent) {
        SqlStatement st =
            db.prepare(QStringLiteral("UPDATE SECTIONS SET HTML = ?, DATEMOD = ? WHERE IDSECTION = ?"));
        st.bind(1, html);
        st.bind(2, Clock::nowDays());
        st.bind(3, idSection);
        st.run();
    } else {
        db.exec(QStringLiteral("UPDATE SECTIONS SET HTML = ") + sqlQuote(html) +
                QStringLiteral(" WHERE IDSECTION = ") + QString::number(idSection));
    }
    return true;
}

QString NextHeadingId(SqlDatabase& db, int idProject) {
    // One statement, so the counter never gives the same id twice.
    SqlStatement st = db.prepare(
        QStringLiteral("UPDATE PROJECTS SET NUMHEAD = IFNULL(NUMHEAD, 0) + 1 WHERE IDPROJECT = ?"));
    st.bind(1, idProject);
    st.run();
    // No row changed means no such project, so the counter is not read.
    if (db.changes() == 0) return {};
    // Read back after the increment: a null NUMHEAD becomes 1 and gives "toc00001".
    const int next = db.scalar(QStringLiteral("SELECT NUMHEAD FROM PROJECTS WHERE IDPROJECT = ") +
                               QString::number(idProject))
                         .toInt();
    return SectionHtml::HeadingId(next);
}

StyleMenus ParagraphStyleMenus(const QString& stylesJson) {
    StyleMenus m;
    // Blank text gives empty menus without parsing.
    if (stylesJson.trimmed().isEmpty()) return m;
    JsonValue root;
    try {
        root = Json::parse(stylesJson);
    } catch (const JsonError&) {
        // A parse error gives empty menus instead of passing the error on.
        return m;
    }
    if (!root.is_object()) return m;
    const JsonValue& styles = Json::arr(root, "styles");
    for (const JsonValue& s : styles) {
        if (!s.is_object()) continue;
        const qint64 kind = Json::integer(s, "kind");
        const QString type = Json::str(s, "type");
        // Kinds other than 4 and 2 are skipped; for example {"kind": 2, "type": "Heading 1"} adds
        // "Heading 1" to the headings.
        if (kind == 4) m.userStyles.append(type);
        if (kind == 2) m.headings.append(type);
    }
    return m;
}

} // namespace SectionEdit
