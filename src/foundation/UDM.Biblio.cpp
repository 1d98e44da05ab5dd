/*
 * Builds bibliography markup and styles from JSON. A project's formats are an array of objects,
 * each with a "type" name and an "info" list of items; they come from PROJECTS.SETBIBLIO, or from
 * DefaultFormats when that text is empty. A reference is printed with the format whose type
 * matches the name of its numeric "type". GetTextBiblio gives one item's text, GetTextData wraps a
 * reference's visible items in spans, and ListItemHtml and ListHtml build the numbered list that
 * the FillDataBiblio overloads feed from text, project or section. The CSS writers emit one font
 * rule per item, keyed by the same class names the spans carry.
 */
#include "foundation/UDM.Biblio.h"

#include "foundation/Css.Rules.h"
#include "foundation/UDM.h"
#include "platform/HtmlDoc.h"
#include "platform/Sqlite.h"

#include <QHash>
#include <QRegularExpression>

namespace Biblio {

namespace {

// Shortens the number-to-text conversion used when building SQL and id attributes.
QString N(qint64 v) {
    return QString::number(v);
}

// The "info" array of a format; null when it has none.
const JsonValue* infoOf(const JsonValue& format) {
    // Returns null for a non-object or a missing or non-array "info", so callers can skip such a
    // format with one test.
    if (!format.is_object()) return nullptr;
    const auto it = format.find("info");
    return it != format.end() && it->is_array() ? &*it : nullptr;
}

// The reference value an item prints: "place" prints the city.
QString referenceValue(const JsonValue& ref, const QString& d) {
    // Every other item name is looked up through Json::key, so only "place" reads a key with a
    // different name.
    if (d == QLatin1String("place")) return Json::str(ref, "city");
    return Json::str(ref, Json::key(d));
}

// Each author prints as "last, first"; a missing or non-array "authors" gives an empty text, which
// GetTextBiblio turns into no output.
QString authorsText(const JsonValue& ref, const QString& sep) {
    QString out;
    const auto it = ref.is_object() ? ref.find("authors") : ref.end();
    if (!ref.is_object() || it == ref.end() || !it->is_array()) return out;
    bool first = true;
    for (const JsonValue& a : *it) {
        // The separator goes only between authors: with separator "y", two authors give "A, B y C,
        // D".
        if (!first) out += QLatin1Char(' ') + sep + QLatin1Char(' ');
        first = false;
        out += Json::str(a, "last") + QStringLiteral(", ") + Json::str(a, "first");
    }
    return out;
}

} // namespace

// The index of each name is the numeric "type" stored in references, so this order must not
// change.
const QStringList& TypeNames() {
    static const QStringList names{QStringLiteral("article"), QStringLiteral("book"),
                                   QStringLiteral("ebook"),   QStringLiteral("web"),
                                   QStringLiteral("thesis"),  QStringLiteral("journal")};
    return names;
}

QString GetTextBiblioType(int iType) {
    // Indexes outside 0 to 5, negative ones included, give an empty name, which then matches no
    // format.
    return iType >= 0 && iType < TypeNames().size() ? TypeNames().at(iType) : QString();
}

int GetIdBiblioType(const QString& aType) {
    for (int i = 0; i < TypeNames().size(); ++i)
        if (TypeNames().at(i).compare(aType, Qt::CaseInsensitive) == 0) return i;
    // An unknown name falls back to index 0, so it reads as "article".
    return 0;
}

// These names double as CSS class names and as the "data" value of each format item.
const QStringList& ItemNames() {
    static const QStringList names{QStringLiteral("title"), QStringLiteral("author"), QStringLiteral("publisher"),
                                   QStringLiteral("year"),  QStringLiteral("place"),  QStringLiteral("url"),
                                   QStringLiteral("pages"), QStringLiteral("isbn")};
    return names;
}

void NewBiblioItem(JsonValue& format, const QString& item) {
    // Defaults: visible, Tahoma 12, no decoration and empty texts around it; DefaultFormats then
    // overwrites pre and post.
    JsonValue o = JsonValue::object();
    o["data"] = item.toStdString();
    o["visible"] = true;
    o["font"] = "Tahoma";
    o["size"] = 12;
    o["bold"] = false;
    o["cursive"] = false;
    o["underline"] = false;
    o["pre"] = "";
    o["post"] = "";
    // Json::arr is given the format's "info" key, and the new item is appended after any already
    // there.
    Json::arr(format, "info").push_back(std::move(o));
}

JsonValue DefaultFormats() {
    // Texts around each item, so that a reference printed with the defaults
    // reads as one: "Title. Last, First. Publisher, 2010, Place. url. pages. ISBN n."
    static const QHash<QString, std::pair<const char*, const char*>> around{
        {QStringLiteral("title"), {"", ". "}},     {QStringLiteral("author"), {"", ". "}},
        {QStringLiteral("publisher"), {"", ", "}}, {QStringLiteral("year"), {"", ", "}},
        {QStringLiteral("place"), {"", ". "}},     {QStringLiteral("url"), {"", ". "}},
        {QStringLiteral("pages"), {"", " p. "}},   {QStringLiteral("isbn"), {"ISBN ", "."}}};
    // The six formats are built in this order, which differs from the TypeNames index order;
    // lookups go by name, so the order has no effect on printing.
    JsonValue formats = JsonValue::array();
    for (const char* type : {"book", "web", "article", "ebook", "thesis", "journal"}) {
        JsonValue f = JsonValue::object();
        f["type"] = type;
        f["info"] = JsonValue::array();
        for (const QString& item : ItemNames()) {
            NewBiblioItem(f, item);
            // For an item missing from the table, value() returns a pair of null pointers, which
            // the two checks below turn into empty texts.
            const auto& [pre, post] = around.value(item);
            // NewBiblioItem appended the item last, so back() is the item just added.
            JsonValue& added = f["info"].back();
            added["pre"] = pre ? pre : "";
            added["post"] = post ? post : "";
        }
        formats.push_back(std::move(f));
    }
    return formats;
}

JsonValue GetJsonBiblio(const QString& setBiblio) {
    // An empty text means the project never saved formats, so the defaults serve instead.
    if (setBiblio.isEmpty()) return DefaultFormats();
    JsonValue j = Json::parse(setBiblio);
    // A valid JSON text that is not an array, such as an object, is refused here, because every
    // reader walks the formats as an array.
    if (!j.is_array()) throw JsonError("Los formatos de la bibliografía no son una lista JSON");
    return j;
}

QString StoredFormats(SqlDatabase& db, int idProject) {
    return db.scalar(QStringLiteral("SELECT SETBIBLIO FROM PROJECTS WHERE IDPROJECT = ") + N(idProject))
        .toString();
}

JsonValue GetJsonBiblio(SqlDatabase& db, int idProject) {
    try {
        // When the stored text is empty, the defaults come back without any parsing.
        return GetJsonBiblio(StoredFormats(db, idProject));
    } catch (const JsonError& e) {
        // Said with what could not be read and where.
        const QString name =
            db.scalar(QStringLiteral("SELECT NAME FROM PROJECTS WHERE IDPROJECT = ") + N(idProject)).toString();
        throw JsonError(QStringLiteral("No se pueden leer los formatos de bibliografía del proyecto «%1»: %2.")
                            .arg(name, e.message())
                            .toStdString(),
                        e.detail());
    }
}

QString AuthorSeparator(const TLngDictionary& texts) {
    return LngText(texts, QStringLiteral("edbSepAuthors"));
}

QString GetTextBiblio(const JsonValue& aJ, const JsonValue* aD, const QString& sepAuthors) {
    // Lowercased, so "Title" and "title" both match; pre and post are used exactly as stored.
    const QString d = Json::str(aJ, "data").toLower();
    const QString pre = Json::str(aJ, "pre");
    const QString post = Json::str(aJ, "post");
    if (aD) {
        static const QStringList plain{QStringLiteral("title"), QStringLiteral("publisher"),
                                       QStringLiteral("year"),  QStringLiteral("url"),
                                       QStringLiteral("isbn"),  QStringLiteral("pages"),
                                       QStringLiteral("place")};
        // A datum the reference lacks prints nothing, not its texts around it.
        QString value;
        // Item names outside this list and other than "author" leave value empty, so they print
        // nothing.
        if (plain.contains(d)) value = referenceValue(*aD, d);
        else if (d == QLatin1String("author")) value = authorsText(*aD, sepAuthors);
        // With pre "ISBN " and post ".", an isbn of 123 prints "ISBN 123."; an empty isbn prints
        // nothing at all.
        return value.isEmpty() ? QString() : pre + value + post;
    }
    // With no reference, the label stands in for the value, so a format sample can be shown before
    // any reference exists.
    static const QHash<QString, QString> labels{
        {QStringLiteral("title"), QStringLiteral("Title")},    {QStringLiteral("author"), QStringLiteral("Author")},
        {QStringLiteral("publisher"), QStringLiteral("Publisher")}, {QStringLiteral("year"), QStringLiteral("year")},
        {QStringLiteral("place"), QStringLiteral("Place")},    {QStringLiteral("url"), QStringLiteral("Url")},
        {QStringLiteral("isbn"), QStringLiteral("ISBN")},      {QStringLiteral("pages"), QStringLiteral("Pages")}};
    const auto it = labels.constFind(d);
    // An unknown item name gives an empty text even when it has pre or post.
    return it == labels.constEnd() ? QString() : pre + *it + post;
}

QString GetTextData(const JsonValue& jSonData, const JsonValue& biblioStyle, const TLngDictionary& texts) {
    QString out = QStringLiteral("<pre class=\"bibliow\">");
    // The reference's integer type is turned into a name and then matched against the formats'
    // "type"; an out-of-range type finds no format.
    const JsonValue* format =
        TDM::GetStyleObject(GetTextBiblioType(int(Json::integer(jSonData, "type"))), biblioStyle);
    if (const JsonValue* info = format ? infoOf(*format) : nullptr) {
        // The separator is looked up once per reference, not once per item.
        const QString sep = AuthorSeparator(texts);
        for (const JsonValue& item : *info) {
            // A hidden item gets no span at all; a visible item without data still gets an empty
            // span.
            if (!item.is_object() || !Json::boolean(item, "visible")) continue;
            // Both the class name and the text are escaped where they enter the markup, including
            // the pre and post texts inside the item's text.
            out += QStringLiteral("<span class=\"") + HtmlEscapeAttr(Json::str(item, "data")) +
                   QStringLiteral("\">") + HtmlEscapeText(GetTextBiblio(item, &jSonData, sep)) +
                   QStringLiteral("</span>");
        }
    }
    return out + QStringLiteral("</pre>");
}

QString ListItemHtml(const JsonValue& reference, const JsonValue& biblioStyle, const TLngDictionary& texts,
                     const QString& extraClass) {
    const QString type = GetTextBiblioType(int(Json::integer(reference, "type")));
    // With extraClass "select" and type 1, the class is "select book"; with no extra class it is
    // just "book".
    const QString cls = extraClass.isEmpty() ? type : extraClass + QLatin1Char(' ') + type;
    // The id "BIB" plus the reference's id gives each list item its own anchor.
    return QStringLiteral("<li id=\"BIB") + N(Json::integer(reference, "id")) +
           QStringLiteral("\" class=\"") + HtmlEscapeAttr(cls) + QStringLiteral("\">") +
           GetTextData(reference, biblioStyle, texts) + QStringLiteral("</li>");
}

QString ListHtml(const JsonValue& references, const JsonValue& biblioStyle, const TLngDictionary& texts) {
    QString out = QStringLiteral("<ol id=\"lista\" class=\"olBiblio\">");
    // A document that is not an object, or has no "references" array, gives an empty list rather
    // than an error.
    if (references.is_object()) {
        const auto it = references.find("references");
        if (it != references.end() && it->is_array())
            for (const JsonValue& ref : *it)
                out += ListItemHtml(ref, biblioStyle, texts);
    }
    return out + QStringLiteral("</ol>");
}

QString FillDataBiblio(const QString& aData, const JsonValue& biblioStyle, const TLngDictionary& texts) {
    // Skips parsing, since an empty text would not parse as an object; the markup equals what
    // ListHtml gives for no references.
    if (aData.isEmpty()) return QStringLiteral("<ol id=\"lista\" class=\"olBiblio\"></ol>");
    return ListHtml(Json::parseObject(aData), biblioStyle, texts);
}

QString FillDataBiblio(SqlDatabase& db, int idProject, const QString& aData, const TLngDictionary& texts) {
    // The project's formats are read, and may throw, before the data text is parsed.
    return FillDataBiblio(aData, GetJsonBiblio(db, idProject), texts);
}

QString FillDataBiblio(SqlDatabase& db, int idSection, const TLngDictionary& texts) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDPROJECT, DATA FROM SECTIONS WHERE IDSECTION = ?"));
    st.bind(1, idSection);
    // A missing section gives the empty list without touching any project's formats.
    if (!st.next()) return FillDataBiblio(QString(), JsonValue::array(), texts);
    // The section's own project supplies the formats, so sections of different projects can print
    // the same reference differently.
    const int idProject = int(st.integer(0));
    const QString data = st.text(1);
    return FillDataBiblio(db, idProject, data, texts);
}

QString ItemRule(const QString& selector, const JsonValue& item, const QString& unit) {
    // With selector ".book .title", Tahoma, size 12 and unit "px", the rule starts ".book
    // .title{font-family: Tahoma;font-size: 12px;", followed by what FontDecorations writes, then
    // "}" and CR LF.
    return selector + QStringLiteral("{font-family: ") + Json::str(item, "font") + QStringLiteral(";font-size: ") +
           N(Json::integer(item, "size")) + unit + QLatin1Char(';') + CssRules::FontDecorations(item) +
           QStringLiteral("}\r\n");
}

QString FormatsCss(const JsonValue& biblioStyle, const QString& unit) {
    QString css;
    if (!biblioStyle.is_array()) return css;
    // Formats without an info array are skipped; a non-array style gives empty CSS.
    for (const JsonValue& f : biblioStyle) {
        const JsonValue* info = infoOf(f);
        if (!info) continue;
        const QString type = Json::str(f, "type");
        for (const JsonValue& item : *info)
            if (item.is_object())
                css += ItemRule(QLatin1Char('.') + type + QStringLiteral(" .") + Json::str(item, "data"), item, unit);
    }
    return css;
}

QString PanelCss(const JsonValue& biblioStyle) {
    // The panel uses pixels; GetEstiloProject writes the same format rules in points for the
    // printed document.
    return QStringLiteral(".olBiblio {margin: 4px;list-style-type: decimal;}li {background: #cce5ff;color: "
                          "black;}.bibliow{margin: 2px;white-space: pre-wrap;}.select{background: #DCE775;}\r\n") +
           FormatsCss(biblioStyle, QStringLiteral("px"));
}

QString SampleCss(const JsonValue& format) {
    QString css;
    // The selector is only the item's class, because the sample shows a single format with no
    // type-named list item around it.
    if (const JsonValue* info = infoOf(format))
        for (const JsonValue& item : *info)
            if (item.is_object())
                css += ItemRule(QLatin1Char('.') + Json::str(item, "data"), item, QStringLiteral("px"));
    return css;
}

QString SampleHtml(const JsonValue& format) {
    QString html = QStringLiteral("<p><pre>");
    if (const JsonValue* info = infoOf(format))
        for (const JsonValue& item : *info) {
            if (!item.is_object() || !Json::boolean(item, "visible")) continue;
            html += QStringLiteral("<span class=\"") + HtmlEscapeAttr(Json::str(item, "data")) +
                    QStringLiteral("\">") + HtmlEscapeText(GetTextBiblio(item, nullptr, QString())) +
                    QStringLiteral("</span>");
        }
    return html + QStringLiteral("</pre></p>");
}

QDateTime NoConsultDate() {
    // UTC is used so that writing and reading this value never shifts it by a time zone.
    return QDateTime(QDate(1800, 1, 1), QTime(0, 0), Qt::UTC);
}

QString ConsultToText(const QDateTime& dt) {
    // An invalid time is written as the no-date value, so the text can always be read back.
    if (!dt.isValid()) return ConsultToText(NoConsultDate());
    const QDate d = dt.date();
    const QTime t = dt.time();
    // %.4d and %.2d pad with zeros: year 987 writes as 0987 and month 3 as 03, with the fraction
    // always ".0".
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.0Z", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second());
}

QDateTime ConsultFromText(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})T(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\.\\d*)?Z?$"));
    // Surrounding blanks are trimmed before matching.
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return NoConsultDate();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Numbers the pattern accepts but the calendar rejects, such as month 13 or minute 60, read as
    // no date instead of an invalid one.
    if (!d.isValid() || !t.isValid()) return NoConsultDate();
    return QDateTime(d, t, Qt::UTC);
}

} // namespace Biblio
