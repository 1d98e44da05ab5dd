/*
 * Plain helper functions for the project settings dialog, holding no state of their own: each
 * works on the JSON object or the database handle it is given. They map style kinds to tree groups
 * and tree state numbers, count a project's sections to decide which optional groups appear, build
 * the preview style sheet of one style, add user styles to and level borders within the styles
 * object, and move document options between a TDocOptions and the settings object. The remaining
 * functions read and write the PROJECTS and REPLACETAG rows of one project by id, leaving
 * transactions to the caller except in SaveRepTags.
 */
#include "editors/settings/Settings.Pro.Core.h"

#include "foundation/Section.Type.h"
#include "foundation/Css.Rules.h"
#include "foundation/UDM.h"
#include "platform/Sqlite.h"

#include <optional>

namespace ProSettings {

namespace {
// Indexed by TGroup value, so the order of the captions has to follow the enum, grBase first and
// grUser last.
constexpr const char* kGroupCaptions[kGroupCount] = {"fosBaseStyles", "fosTOCStyles", "fosFRStyles",
                                                      "fosGLOStyles", "fosUserStyles"};

// Writable access to a group object, used by WriteOptions just before it sets that group's keys.
JsonValue& sub(JsonValue& o, const char* key) { return Json::obj(o, key); }
// Read-only access that falls back to one shared empty object when the parent is not an object,
// the key is absent or its value is not an object, so ReadOptions always reads from an object;
// being static, the fallback outlives every returned reference.
const JsonValue& csub(const JsonValue& o, const char* key) {
    static const JsonValue kEmpty = JsonValue::object();
    if (!o.is_object()) return kEmpty;
    const auto it = o.find(key);
    return it != o.end() && it->is_object() ? *it : kEmpty;
}
} // namespace

const char* GroupCaptionId(int group) { return kGroupCaptions[group]; }

// psHead joins psBase and psBaseDef in the base group; rebuildTree leaves out any style whose kind
// gives -1.
int GroupOfKind(int kind) {
    switch (kind) {
    case psBase:
    case psBaseDef:
    case psHead:
        return grBase;
    case psTOC:
        return grTOC;
    case psHeadFR:
    case psTextFR:
        return grFR;
    case psGlossary:
        return grGlossary;
    case psUser:
        return grUser;
    default:
        return -1;
    }
}

// User styles are shifted by kUserStateBase so the tree can tell them apart: a user style at index
// 3 gets state 1003, and IndexOfState(1003) gives back 3. Group states (-1 to -5) pass through
// IndexOfState unchanged, so callers test for a negative state first.
int StateOfStyle(int index, int kind) { return kind == psUser ? index + kUserStateBase : index; }
int IndexOfState(int state) { return state >= kUserStateBase ? state - kUserStateBase : state; }

TSectionCounts CountSections(SqlDatabase& db, int idProject) {
    // Builds the IN list from TypeSql of each type joined by commas, so three types give "IDTIPO
    // IN (a,b,c)"; only the project id is bound as a parameter. A missing result row counts as 0.
    auto count = [&](std::initializer_list<SectionType> types) {
        QStringList ids;
        for (SectionType t : types) ids << TypeSql(t);
        SqlStatement st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = ? AND ") +
                                     QStringLiteral("IDTIPO IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')'));
        st.bind(1, idProject);
        return st.next() ? int(st.integer(0)) : 0;
    };
    TSectionCounts c;
    c.toc = count({SectionType::ListImages, SectionType::TableContents, SectionType::ListTables});
    c.fr = count({SectionType::FuncReq, SectionType::NonFuncReq});
    c.glo = count({SectionType::Glossary});
    return c;
}

// The base and user groups, and any other number, always show; the contents, requirements and
// glossary groups show only when the project has at least one section of their kinds.
bool GroupShown(int group, const TSectionCounts& counts) {
    switch (group) {
    case grTOC:
        return counts.toc > 0;
    case grFR:
        return counts.fr > 0;
    case grGlossary:
        return counts.glo > 0;
    default:
        return true;
    }
}

// The declarations go into one ".estilo" rule; a non-empty "pre" or "post" text adds a :before or
// :after rule whose content is quoted through CssRules::CssString, and an empty one adds no rule.
QString PreviewCss(const JsonValue& s) {
    QString css = QStringLiteral(".estilo{") + CssRules::StyleDeclarations(s);
    css += QLatin1Char('}');
    const QString pre = Json::str(s, "pre");
    if (!pre.isEmpty()) css += QStringLiteral("\r\n.estilo:before {content: \"") + CssRules::CssString(pre) + "\";}";
    const QString post = Json::str(s, "post");
    if (!post.isEmpty()) css += QStringLiteral("\r\n.estilo:after {content: \"") + CssRules::CssString(post) + "\";}";
    return css;
}

// Only space characters are removed, so "My Style" becomes "MyStyle" and a name of spaces alone
// becomes empty, which AddUserStyle turns down.
QString StyleName(const QString& typed) {
    QString s = typed;
    s.remove(QLatin1Char(' '));
    return s;
}

// The new object is filled by TDM::SeetingsStyle with the name, the fixed arguments 12 and false,
// and kind psUser, then appended, so with 7 styles already present it returns 7.
int AddUserStyle(JsonValue& styles, const QString& name) {
    if (name.isEmpty()) return -1;
    JsonValue& arr = Json::arr(styles, "styles");
    JsonValue o = JsonValue::object();
    TDM::SeetingsStyle(o, name, 12, psUser, false);
    arr.push_back(std::move(o));
    return int(arr.size()) - 1;
}

// psHead, psUser and any unlisted kind give true.
bool CanDeleteStyle(int kind) {
    // The styles the program's own sections use.
    switch (kind) {
    case psBase:
    case psBaseDef:
    case psTOC:
    case psHeadFR:
    case psTextFR:
    case psGlossary:
        return false;
    default:
        return true;
    }
}

// The top side is the source and stays as it is: with top style 3, colour c and width 2, the left,
// right and bottom sides all become style 3, colour c and width 2.
void SameBorders(JsonValue& s) {
    const qint64 style = Json::integer(s, "bordstyt"), color = Json::integer(s, "bordcot"),
                 width = Json::integer(s, "bordert");
    for (const char* k : {"bordstyl", "bordstyr", "bordstyb"})
        Json::set(s, k, style);
    for (const char* k : {"bordcol", "bordcor", "bordcob"})
        Json::set(s, k, color);
    for (const char* k : {"borderl", "borderr", "borderb"})
        Json::set(s, k, width);
}

// Each group (page, Gantt, csv, doc) is read through csub, so an absent group reads like an empty
// object.
TDocOptions ReadOptions(const JsonValue& set) {
    TDocOptions o;
    const JsonValue& page = csub(set, "page");
    o.pageSize = Json::str(page, "size");
    o.orientation = int(Json::integer(page, "orientation"));
    o.marginTop = int(Json::integer(page, "margin-top"));
    o.marginLeft = int(Json::integer(page, "margin-left"));
    o.marginRight = int(Json::integer(page, "margin-right"));
    o.marginBottom = int(Json::integer(page, "margin-bottom"));
    const JsonValue& g = csub(set, "Gantt");
    o.symWorker = Json::str(g, "symWorker");
    o.symHour = Json::str(g, "symHour");
    o.symDay = Json::str(g, "symDay");
    o.showWorkers = Json::boolean(g, "showWorkers");
    o.showHours = Json::boolean(g, "showHours");
    o.showDays = Json::boolean(g, "showDays");
    o.hourDay = Json::number(g, "hourDay");
    o.workingDays = Json::boolean(g, "workingDays");
    const JsonValue& csv = csub(set, "csv");
    o.csvTrue = Json::str(csv, "symTrue");
    o.csvFalse = Json::str(csv, "symFalse");
    const JsonValue& doc = csub(set, "doc");
    o.autoNumbersSec = Json::boolean(doc, "autoNumbersSec");
    o.autoNumbersHead = Json::boolean(doc, "autoNumbersHead");
    return o;
}

// The current values are read before anything is written, and a group is written whole, all of its
// keys, as soon as any one of them differs. For example, when only csvTrue changed, only the csv
// group is written and the result is changed = true, numbering = false. Only the doc group sets
// numbering.
TOptionsChange WriteOptions(const TDocOptions& e, JsonValue& set) {
    TOptionsChange c;
    const TDocOptions was = ReadOptions(set);
    if (e.csvTrue != was.csvTrue || e.csvFalse != was.csvFalse) {
        JsonValue& csv = sub(set, "csv");
        Json::set(csv, "symTrue", e.csvTrue);
        Json::set(csv, "symFalse", e.csvFalse);
        c.changed = true;
    }
    if (e.autoNumbersSec != was.autoNumbersSec || e.autoNumbersHead != was.autoNumbersHead) {
        JsonValue& doc = sub(set, "doc");
        Json::set(doc, "autoNumbersSec", e.autoNumbersSec);
        Json::set(doc, "autoNumbersHead", e.autoNumbersHead);
        c.numbering = c.changed = true;
    }
    if (e.pageSize != was.pageSize || e.orientation != was.orientation || e.marginTop != was.marginTop ||
        e.marginLeft != was.marginLeft || e.marginRight != was.marginRight || e.marginBottom != was.marginBottom) {
        JsonValue& page = sub(set, "page");
        Json::set(page, "size", e.pageSize);
        Json::set(page, "orientation", e.orientation);
        Json::set(page, "margin-top", e.marginTop);
        Json::set(page, "margin-left", e.marginLeft);
        Json::set(page, "margin-right", e.marginRight);
        Json::set(page, "margin-bottom", e.marginBottom);
        c.changed = true;
    }
    if (e.symWorker != was.symWorker || e.symHour != was.symHour || e.showWorkers != was.showWorkers ||
        e.showHours != was.showHours || e.symDay != was.symDay || e.showDays != was.showDays ||
        e.hourDay != was.hourDay || e.workingDays != was.workingDays) {
        JsonValue& g = sub(set, "Gantt");
        Json::set(g, "symWorker", e.symWorker);
        Json::set(g, "symHour", e.symHour);
        Json::set(g, "showWorkers", e.showWorkers);
        Json::set(g, "showHours", e.showHours);
        Json::set(g, "symDay", e.symDay);
        Json::set(g, "showDays", e.showDays);
        Json::set(g, "hourDay", e.hourDay);
        Json::set(g, "workingDays", e.workingDays);
        c.changed = true;
    }
    return c;
}

// With no row, found stays false and state stays 0.
TProjectRow ReadProject(SqlDatabase& db, int idProject) {
    TProjectRow r;
    SqlStatement st = db.prepare(QStringLiteral("SELECT STATE, STYLES, SETTINGS FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, idProject);
    if (!st.next()) return r;
    r.found = true;
    r.state = int(st.integer(0));
    r.styles = st.text(1);
    r.settings = st.text(2);
    return r;
}

JsonValue StylesOf(const QString& stored) { return TDM::StylesFromText(stored); }

// Stores the text as given and opens no transaction; accept wraps it in one together with
// SaveSettings.
void SaveStyles(SqlDatabase& db, int idProject, const QString& stylesJson) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET STYLES = ? WHERE IDPROJECT = ?"));
    st.bind(1, stylesJson);
    st.bind(2, idProject);
    st.run();
}

// The whole settings object is serialised, not only the groups WriteOptions touched.
void SaveSettings(SqlDatabase& db, int idProject, const JsonValue& setCurPro) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET SETTINGS = ? WHERE IDPROJECT = ?"));
    st.bind(1, Json::dump(setCurPro));
    st.bind(2, idProject);
    st.run();
}

// The flag picks the column pair, HEADER/STYLEHEAD or FOOTER/STYLEFOOT; the three parameters keep
// the same order in both statements.
void SaveBand(SqlDatabase& db, int idProject, bool header, const QString& html, const QString& css) {
    SqlStatement st = db.prepare(header ? QStringLiteral("UPDATE PROJECTS SET HEADER = ?, STYLEHEAD = ? "
                                                         "WHERE IDPROJECT = ?")
                                        : QStringLiteral("UPDATE PROJECTS SET FOOTER = ?, STYLEFOOT = ? "
                                                         "WHERE IDPROJECT = ?"));
    st.bind(1, html);
    st.bind(2, css);
    st.bind(3, idProject);
    st.run();
}

// Sorted by TAG, so the list index matches the row of the tags grid that Iniciar fills from it.
QList<TRepTag> ReadRepTags(SqlDatabase& db, int idProject) {
    QList<TRepTag> out;
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT IDREPLACETAG, TAG, VALUE FROM REPLACETAG WHERE IDPROJECT = ? ORDER BY TAG"));
    st.bind(1, idProject);
    while (st.next())
        out.append({int(st.integer(0)), st.text(1), st.text(2)});
    return out;
}

// Entries are paired by id; an id found in only one of the lists is ignored. The pointers refer to
// `after`, which is not changed while they are used. With no differing value it returns false
// without touching the database.
bool SaveRepTags(SqlDatabase& db, const QList<TRepTag>& before, const QList<TRepTag>& after) {
    QList<const TRepTag*> changed;
    for (const TRepTag& a : after)
        for (const TRepTag& b : before)
            if (a.id == b.id && a.value != b.value) changed.append(&a);
    if (changed.isEmpty()) return false;
    std::optional<SqlTransaction> tr;
    // A transaction is opened only when none is already running, so the updates join a caller's
    // transaction instead of nesting, and only one opened here is committed here.
    if (!db.inTransaction()) tr.emplace(db);
    SqlStatement st = db.prepare(QStringLiteral("UPDATE REPLACETAG SET VALUE = ? WHERE IDREPLACETAG = ?"));
    for (const TRepTag* t : changed) {
        // The prepared statement is reset before each row so that it can be bound and run again.
        st.reset();
        st.bind(1, t->value);
        st.bind(2, t->id);
        st.run();
    }
    if (tr) tr->commit();
    return true;
}

} // namespace ProSettings
