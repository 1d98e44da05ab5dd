// Project settings, paragraph styles and the project's style sheet, all read
// from the project's row.
#include "foundation/UDM.h"
#include "foundation/Css.Rules.h"
#include "foundation/UDM.Biblio.h"
#include "foundation/CodeLanguages.h"
#include "foundation/Utils.h"
#include "foundation/Code.Style.h"
#include "platform/Formats.h"

namespace {
// One text field of the project's row; empty without the row or a value.
QString rowText(SqlDatabase& db, int idProject, const char* field) {
    // A project id of zero or less never has a row, so no query is run.
    if (idProject <= 0) return {};
    // The column name is placed directly in the SQL text, because a parameter cannot name a
    // column; only the id is bound.
    SqlStatement st =
        db.prepare(QStringLiteral("SELECT %1 FROM PROJECTS WHERE IDPROJECT = ?").arg(QLatin1String(field)));
    st.bind(1, idProject);
    // A missing row and a NULL value both give an empty text, which callers treat as "nothing
    // stored".
    return st.next() && !st.isNull(0) ? st.text(0) : QString();
}

// These are the font keys shared by the page, title, author and text cells; only the text cell
// also stores its own "text".
JsonValue cellFont(bool withText) {
    JsonValue c = JsonValue::object();
    c["align"] = 0;
    c["font"] = "Tahoma";
    c["size"] = 9;
    c["color"] = 0;
    c["bold"] = false;
    c["cursive"] = false;
    c["underline"] = false;
    if (withText) c["text"] = "";
    return c;
}
} // namespace

// The positions start at -1 and every width at 20; the page cell adds "style", plus a "-"
// separator in the header only.
JsonValue TDM::DefaultHeadFoot(bool header) {
    JsonValue b = JsonValue::object();
    b["visible"] = true;
    b["bcolor"] = -1;
    b["height"] = 10;
    b["width"] = 100;
    for (const char* k : {"pospage", "postitle", "posautor", "posimage", "postext"})
        b[k] = -1;
    for (const char* k : {"wdpage", "wdtitle", "wdautor", "wdimage", "wdtext"})
        b[k] = 20;
    b["wimage"] = 30;
    b["himage"] = 15;
    b["image"] = "";
    b["frame"] = 0;
    b["framewidth"] = 0;
    b["framecolor"] = 0;
    JsonValue page = JsonValue::object();
    page["style"] = 0;
    if (header) page["sep"] = "-";
    const JsonValue font = cellFont(false);
    // The font keys are copied one by one into the page object, so its "style" and "sep" keys stay
    // alongside them.
    for (auto it = font.begin(); it != font.end(); ++it) page[it.key()] = it.value();
    b["page"] = page;
    b["title"] = cellFont(false);
    b["autor"] = cellFont(false);
    b["text"] = cellFont(true);
    return b;
}

void TDM::AddHeadFootSettings(JsonValue& json) {
    // A value that is not an object is replaced by an empty object before bands are added.
    if (!json.is_object()) json = JsonValue::object();
    // Only a missing band is added: a stored custom band is kept.
    if (!json.contains("footer") || !json["footer"].is_object()) json["footer"] = DefaultHeadFoot(false);
    if (!json.contains("header") || !json["header"].is_object()) json["header"] = DefaultHeadFoot(true);
}

JsonValue TDM::GetJsonSettings(SqlDatabase& db, int idProject) {
    const QString stored = rowText(db, idProject, "SETTINGS");
    if (!stored.isEmpty()) {
        // Stored settings are used as they are; only the header and footer bands are filled in
        // when either is missing.
        JsonValue j = Json::parseObject(stored);
        if (!j.contains("footer") || !j.contains("header")) AddHeadFootSettings(j);
        return j;
    }
    // With no stored settings, every default is built here: A4 portrait with margins of 30 top, 3
    // bottom, 10 left and 3 right, an 8-hour Gantt day, and automatic numbering.
    JsonValue j = JsonValue::object();
    j["ver"] = 1;
    JsonValue& page = j["page"];
    page["size"] = "A4";
    page["orientation"] = 0;
    page["margin-top"] = 30;
    page["margin-bottom"] = 3;
    page["margin-left"] = 10;
    page["margin-right"] = 3;
    JsonValue& g = j["Gantt"];
    g["workingDays"] = true;
    g["hourDay"] = 8.0;
    g["showHours"] = true;
    g["showWorkers"] = true;
    g["showDays"] = true;
    g["symHour"] = "h";
    g["symWorker"] = "p";
    g["symDay"] = "d";
    AddHeadFootSettings(j);
    JsonValue& csv = j["csv"];
    csv["symTrue"] = "True";
    csv["symFalse"] = "False";
    JsonValue& doc = j["doc"];
    doc["autoNumbersSec"] = true;
    doc["autoNumbersHead"] = true;
    doc["incHeadFirstPage"] = false;
    doc["incFootFirstPage"] = false;
    return j;
}

void TDM::SaveProjectSettings() {
    // Nothing is written with no current project or with settings that are not an object, so a bad
    // value never overwrites the stored row.
    if (m_state.CurProjectId <= 0 || !m_state.setCurPro.is_object()) return;
    m_db.exec("UPDATE PROJECTS SET SETTINGS = " + sqlQuote(Json::dump(m_state.setCurPro)) +
              " WHERE IDPROJECT = " + QString::number(m_state.CurProjectId));
}

void TDM::SeetingsStyle(JsonValue& o, const QString& aType, int fSize, TPrStyles fTipo, bool fBold) {
    // Every key is set, overwriting any earlier value, so the object always carries the full set
    // of style keys.
    if (!o.is_object()) o = JsonValue::object();
    o["kind"] = int(fTipo);
    o["type"] = aType.toStdString();
    o["font"] = "Tahoma";
    o["size"] = fSize;
    o["color"] = 0;
    o["bcolor"] = -1;
    o["align"] = 0;
    o["bold"] = fBold;
    o["cursive"] = false;
    o["underline"] = false;
    o["text-indent"] = 0;
    o["line-height"] = 1.2;
    o["pre"] = "";
    o["post"] = "";
    // All margins, paddings and border widths, colours and styles start at 0.
    for (const char* k :
         {"margt",   "margb",    "margl",   "margr",   "padt",     "padb",    "padl",     "padr",
          "bort",    "borb",     "borl",    "borr",    "borderl",  "bordcol", "bordstyl", "bordert",
          "bordcot", "bordstyt", "borderr", "bordcor", "bordstyr", "borderb", "bordcob",  "bordstyb"})
        o[k] = 0;
}

JsonValue TDM::DefaultStyles() {
    JsonValue j = JsonValue::object();
    j["ver"] = 1;
    JsonValue& arr = j["styles"] = JsonValue::array();
    // The lambda returns a reference to the style it just added, so one key can be changed in the
    // same statement; each reference is used before the next push_back can move the array's
    // elements.
    auto add = [&arr](const char* type, int size, TPrStyles kind, bool bold) -> JsonValue& {
        JsonValue o = JsonValue::object();
        SeetingsStyle(o, QString::fromLatin1(type), size, kind, bold);
        arr.push_back(std::move(o));
        return arr.back();
    };
    add("h1", 20, psBase, true);
    add("h2", 18, psHead, true);
    add("h3", 16, psHead, true);
    add("h4", 14, psHead, true);
    add("h5", 12, psHead, true);
    add("h6", 10, psBase, true);
    add("body", 11, psBase, false);
    add("p", 11, psBase, false);
    add("li", 11, psBase, false);
    add("Code", 11, psBaseDef, false);
    add("Biblio", 11, psBaseDef, false);
    // Alignment 2 is set for TitleList and TitleCenterUseCase, and 1 for TitleUseCase and TOCPage.
    add("TitleList", 9, psBaseDef, false)["align"] = 2;
    add("TitleUseCase", 10, psBaseDef, true)["align"] = 1;
    add("TitleCenterUseCase", 10, psBaseDef, true)["align"] = 2;
    add("TextUseCase", 10, psBaseDef, false);
    add("TextActorUseCase", 10, psBaseDef, false);
    add("TOCh2", 10, psTOC, true);
    add("TOCh3", 10, psTOC, false)["text-indent"] = 10;
    add("TOCh4", 10, psTOC, false)["text-indent"] = 20;
    add("TOCh5", 10, psTOC, false)["text-indent"] = 30;
    add("TOCPage", 10, psTOC, false)["align"] = 1;
    add("TOCImages", 10, psTOC, false)["text-indent"] = 30;
    add("TOCTables", 10, psTOC, false)["text-indent"] = 30;
    add("HeadFR", 10, psHeadFR, true);
    add("TextFR", 9, psTextFR, false);
    add("Glossary", 9, psGlossary, false);
    return j;
}

bool TDM::HasStyleType(const JsonValue& array, const QString& aType) {
    // The type match is exact, letter case included.
    return GetStyleObject(aType, array) != nullptr;
}

// Serves both the project's styles array and the bibliography formats: the first object whose
// "type" equals aType wins, and later duplicates are never seen.
const JsonValue* TDM::GetStyleObject(const QString& aType, const JsonValue& biblioStyle) {
    if (!biblioStyle.is_array()) return nullptr;
    for (const JsonValue& o : biblioStyle)
        if (o.is_object() && Json::str(o, "type") == aType) return &o;
    return nullptr;
}

JsonValue TDM::GetJsonStyles(SqlDatabase& db, int idProject, bool Asign) {
    const QString stored = rowText(db, idProject, "STYLES");
    JsonValue j = StylesFromText(stored);
    // The defaults are written back only when nothing was stored, Asign is set and the project
    // exists, so a stored set is never rewritten here.
    if (stored.isEmpty() && Asign && idProject > 0) {
        SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET STYLES = ? WHERE IDPROJECT = ?"));
        st.bind(1, Json::dump(j));
        st.bind(2, idProject);
        st.run();
    }
    return j;
}

JsonValue TDM::StylesFromText(const QString& stored) {
    if (!stored.isEmpty()) {
        JsonValue j = Json::parseObject(stored);
        // The styles are read through Json::arr under the "styles" key, and any missing styles are
        // appended to that array.
        JsonValue& arr = Json::arr(j, "styles");
        // Sets stored before these styles existed get them added; existing ones keep their stored
        // values.
        if (!HasStyleType(arr, "TitleList")) {
            JsonValue o;
            // The added TitleList is size 8, while a new default set gives it size 9.
            SeetingsStyle(o, "TitleList", 8, psBaseDef, false);
            o["align"] = 2;
            arr.push_back(o);
        }
        for (const char* t : {"TOCImages", "TOCTables"}) {
            if (HasStyleType(arr, t)) continue;
            JsonValue o;
            SeetingsStyle(o, t, 10, psTOC, false);
            o["text-indent"] = 30;
            arr.push_back(o);
        }
        return j;
    }
    // An empty stored text gives the full default set, which includes these three styles.
    return DefaultStyles();
}

void TDM::GetCustomStyles(SqlDatabase& db, int idProject, QStringList& aStrings) {
    // The list is cleared first, so a project without stored styles gives an empty list.
    aStrings.clear();
    const QString stored = rowText(db, idProject, "STYLES");
    if (stored.isEmpty()) return;
    const JsonValue j = Json::parseObject(stored);
    const auto it = j.find("styles");
    if (it == j.end() || !it->is_array()) return;
    for (const JsonValue& o : *it)
        if (o.is_object() && !Json::boolean(o, "system")) aStrings << Json::str(o, "type");
}

QString TDM::GetEstiloProject(SqlDatabase& db, int idProject, const JsonValue& settings,
                              const JsonValue& setCode) {
    static const JsonValue kEmpty = JsonValue::object();
    const JsonValue& set = settings;
    // Settings without a "page" object fall back to an empty object, so each page value reads as
    // empty or zero.
    const JsonValue* pagePtr = &kEmpty;
    if (set.is_object()) {
        const auto it = set.find("page");
        if (it != set.end() && it->is_object()) pagePtr = &*it;
    }
    const JsonValue& page = *pagePtr;
    // Each margin is written in millimetres followed by a blank: with the default margins the rule
    // reads "margin: 30mm 3mm 3mm 10mm ;", in CSS order top, right, bottom, left.
    auto mm = [&page](const char* k) { return QString::number(Json::integer(page, k)) + "mm "; };

    QString css = "body {background: white;margin: 0px} @page {size: " + Json::str(page, "size") +
                  (Json::integer(page, "orientation") != 0 ? " landscape" : " ") +
                  "; margin: " + mm("margin-top") + mm("margin-right") + mm("margin-bottom") +
                  mm("margin-left") + ";}";
    css += QStringLiteral(
        ".page, .pagecount {display: inline;} .page:before {content: counter(page)} .pagecount:before "
        "{content: "
        "counter(pagecount)}pagebreak {display: block; page-break-after: always}hr {height:8pt;border: "
        "none;}a "
        "{text-decoration: none}.tbImg{max-width: 100%;margin-left: auto;margin-right: auto;justify-content: "
        "center;break-inside: avoid;display: block;}.tbToc{width: 90%;margin-left: auto;margin-right: "
        "auto;}.tbTocTitle{width: 90%;}.tbTocPage{width: 10%;text-align: right;}.tbUseCase{width: "
        "94%;margin-left: auto;margin-right: auto;}.respImg {display: block;max-width: 100%;margin-left: "
        "auto;margin-right: auto;break-inside: avoid;height: auto;}.centImg {margin-left: auto;margin-right: "
        "auto;display: block;}.divImg {page-break-before: auto;page-break-after: auto;page-break-inside: "
        "avoid;display: block;}.footImg{display: block;text-align:center;}@media print {table "
        "{page-break-inside: auto;margin-bottom: 24px; /* Margen al final de la tabla en cada hoja */}tr "
        "{page-break-inside: avoid; /* Evita que una fila se corte por la mitad */page-break-after: "
        "auto;}img, "
        "figure, .no-split {break-inside: avoid;page-break-inside: avoid; /* legacy */}}");

    // Ids of zero or less are written as 0 in the code and table queries.
    const QString projectId = QString::number(idProject > 0 ? idProject : 0);
    const QString styles = rowText(db, idProject, "STYLES");
    // The base rules, code, table, header and footer styles are added only when the project has
    // stored styles.
    if (!styles.isEmpty()) {
        const JsonValue j = Json::parseObject(styles);
        const auto arrIt = j.find("styles");
        if (arrIt != j.end() && arrIt->is_array()) {
            for (const JsonValue& s : *arrIt) {
                if (!s.is_object()) continue;
                const QString type = Json::str(s, "type");
                const qint64 kind = Json::integer(s, "kind");
                // Base and head styles style the element named by their type, such as h1 or p;
                // every other kind becomes a class selector built from its type with
                // TUtils::OnlyAlpha.
                css += (kind == psBase || kind == psHead) ? type : "." + TUtils::OnlyAlpha(type);
                css += QLatin1Char('{') + CssRules::StyleDeclarations(s);
                if (type == QLatin1String("TitleUseCase")) css += QStringLiteral("width: 35%;");
                if (type == QLatin1String("TextUseCase")) css += QStringLiteral("vertical-align: top;");
                css += "}";
                const QString pre = Json::str(s, "pre");
                // A non-empty "pre" adds a :before rule whose content is the text made safe for a
                // CSS string; "post" adds an :after rule the same way.
                if (!pre.isEmpty()) css += "\r\n" + type + ":before {content: \"" + CssRules::CssString(pre) + "\";}";
                const QString post = Json::str(s, "post");
                if (!post.isEmpty()) css += "\r\n" + type + ":after {content: \"" + CssRules::CssString(post) + "\";}";
            }
        }
        css += QStringLiteral(
            ".bibliow {margin: 2px;white-space: pre-wrap;}.olBiblio{margin: 4px;list-style-type: "
            "decimal;}.tbUseCase {border: 1px solid black;border-collapse: collapse;}");
        {
            // Each code language used in the project adds its rules once, because of DISTINCT;
            // NULL languages are skipped.
            SqlStatement st =
                db.prepare("SELECT DISTINCT IDLNG FROM CODEPRO WHERE IDPROJECT = " + projectId);
            while (st.next())
                if (!st.isNull(0)) css += GetCssLng(setCode, int(st.integer(0)));
        }
        {
            // Each table's stored style text is appended as it is, one per line, and empty ones
            // are skipped.
            SqlStatement st = db.prepare("SELECT TBSTYLE FROM TABLEDATA WHERE IDPROJECT = " + projectId);
            while (st.next()) {
                const QString tb = st.text(0);
                if (!tb.isEmpty()) css += "\r\n" + tb;
            }
        }
        const QString head = rowText(db, idProject, "STYLEHEAD");
        if (!head.isEmpty()) css += "\r\n" + head;
        const QString foot = rowText(db, idProject, "STYLEFOOT");
        if (!foot.isEmpty()) css += "\r\n" + foot;
    }

    // The bibliography format rules are added even without stored styles, in points for print; a
    // broken SETBIBLIO text throws JsonError from here.
    const QString biblio = rowText(db, idProject, "SETBIBLIO");
    if (!biblio.isEmpty()) css += Biblio::FormatsCss(Biblio::GetJsonBiblio(biblio), QStringLiteral("pt"));
    return css;
}
