/*
 * Writes CSS text from the JSON objects of paragraph styles and fonts. StyleDeclarations produces
 * one run of declarations with no spaces between them, each ending in ";", and uses
 * FontDecorations for the font flags. Colours pass through TUtils::ColorToHtml1 by way of colorOf,
 * and integers through QString::number by way of n. CssString stands apart: it prepares text for a
 * quoted CSS string.
 */
#include "foundation/Css.Rules.h"

#include "foundation/Utils.h"
#include "platform/Formats.h"

#include <utility>

namespace CssRules {

namespace {
QString n(qint64 v) {
    return QString::number(v);
}

QString colorOf(const JsonValue& o, const char* key) {
    return TUtils::ColorToHtml1(TColor(Json::integer(o, key)));
}
} // namespace

QString CssString(const QString& s) {
    QString out;
    // Example: a"b<c plus a line break becomes a\"b\3C c\A. The space after each hex escape ends
    // it, so a following hex digit is not read as part of the code. CR is dropped, so CR LF yields
    // a single \A.
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("\\3C ");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\A ");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

QString FontDecorations(const JsonValue& o) {
    QString s;
    if (Json::boolean(o, "bold")) s += QStringLiteral("font-weight: bold;");
    if (Json::boolean(o, "cursive")) s += QStringLiteral("font-style: italic;");
    if (Json::boolean(o, "underline")) s += QStringLiteral("text-decoration: underline;");
    return s;
}

QString StyleDeclarations(const JsonValue& s) {
    QString css = QStringLiteral("color: ") + colorOf(s, "color") + QLatin1Char(';');
    // A negative bcolor means no background, so that declaration is left out; color is written
    // every time.
    if (Json::integer(s, "bcolor") >= 0) css += QStringLiteral("background-color: ") + colorOf(s, "bcolor") + ';';
    css += QStringLiteral("font-family: ") + Json::str(s, "font") + QStringLiteral(";font-size: ") +
           n(Json::integer(s, "size")) + QStringLiteral("pt;");
    css += FontDecorations(s);
    // Indexed by align: 0 left, 1 right, 2 center, 3 justify. Any other value writes no
    // text-align.
    static const char* const kAlign[] = {"left", "right", "center", "justify"};
    const qint64 align = Json::integer(s, "align");
    if (align >= 0 && align <= 3)
        css += QStringLiteral("text-align: ") + QLatin1String(kAlign[align]) + QLatin1Char(';');
    // Unlike the spacing below, the line height is written every time.
    css += QStringLiteral("line-height: ") + FormatFloat(QStringLiteral("0.0"), Json::number(s, "line-height")) +
           QLatin1Char(';');
    const std::pair<const char*, const char*> spacing[] = {
        {"text-indent", "text-indent"}, {"margl", "margin-left"},   {"margt", "margin-top"},
        {"margr", "margin-right"},      {"margb", "margin-bottom"}, {"padl", "padding-left"},
        {"padt", "padding-top"},        {"padr", "padding-right"},  {"padb", "padding-bottom"}};
    // Only positive values are written, in points: margl 12 gives "margin-left: 12pt;", while 0 or
    // a negative value leaves the property out.
    for (const auto& [key, prop] : spacing) {
        const qint64 v = Json::integer(s, key);
        if (v > 0) css += QLatin1String(prop) + QStringLiteral(": ") + n(v) + QStringLiteral("pt;");
    }
    // Borders are written only when some side has a style above 0. Then all three shorthands list
    // four values in CSS order (top, right, bottom, left), so the t, r, b, l suffixes must stay in
    // that order.
    if (Json::integer(s, "bordstyt") > 0 || Json::integer(s, "bordstyr") > 0 || Json::integer(s, "bordstyb") > 0 ||
        Json::integer(s, "bordstyl") > 0) {
        auto bs = [&s](const char* k) { return TUtils::StyleBorder(int(Json::integer(s, k))); };
        css += QStringLiteral("border-style: ") + bs("bordstyt") + ' ' + bs("bordstyr") + ' ' + bs("bordstyb") +
               ' ' + bs("bordstyl") + ';';
        css += QStringLiteral("border-color: ") + colorOf(s, "bordcot") + ' ' + colorOf(s, "bordcor") + ' ' +
               colorOf(s, "bordcob") + ' ' + colorOf(s, "bordcol") + ';';
        // Example: bordert 1, borderr 0, borderb 2 and borderl 0 give "border-width: 1pt 0pt 2pt
        // 0pt;".
        css += QStringLiteral("border-width: ") + n(Json::integer(s, "bordert")) + QStringLiteral("pt ") +
               n(Json::integer(s, "borderr")) + QStringLiteral("pt ") + n(Json::integer(s, "borderb")) +
               QStringLiteral("pt ") + n(Json::integer(s, "borderl")) + QStringLiteral("pt;");
    }
    return css;
}

} // namespace CssRules
