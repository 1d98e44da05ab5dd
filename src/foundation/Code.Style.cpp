/*
 * Turns the highlighter attribute objects of the code settings into two forms: a TAttrLook for the
 * code editor and CSS declarations for code listings. LanguageAttrib and AttributeCss read the
 * same members of the object named by a key, and a missing colour member counts as kNoColor.
 * AttributeLook reaches that object through the language's attribute table, or uses the
 * attribute's fixed look when it has no settings key. GetCssLng walks a language's key list from
 * CodeLanguages and wraps each key's declarations in a class rule.
 */
#include "foundation/Code.Style.h"

#include "foundation/CodeLanguages.h"
#include "foundation/UTypes.h"
#include "foundation/Utils.h"
#include "platform/highlight/Highlight.h"

QColor SettingsColor(qint64 value) {
    if (value == kNoColor) return {};
    const TColor rgb = TUtils::ColorToRGB(static_cast<TColor>(value));
    // Once resolved, the low byte is red: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TAttrLook LanguageAttrib(const JsonValue& setCode, const QString& key) {
    TAttrLook look;
    const std::string k = key.toStdString();
    // Anything but an object under the key gives the default look: invalid colours and every flag
    // false.
    if (!setCode.is_object() || !setCode.contains(k) || !setCode.at(k).is_object()) return look;
    const JsonValue& o = setCode.at(k);
    look.fore = SettingsColor(Json::has(o, "fcolor") ? Json::integer(o, "fcolor") : kNoColor);
    look.back = SettingsColor(Json::has(o, "bcolor") ? Json::integer(o, "bcolor") : kNoColor);
    look.bold = Json::boolean(o, "bold");
    look.italic = Json::boolean(o, "italic");
    look.underline = Json::boolean(o, "underline");
    look.strikeout = Json::boolean(o, "strikeout");
    return look;
}

TAttrLook AttributeLook(const JsonValue& setCode, int lng, int attr) {
    const auto& attrs = Highlight::Attributes(lng);
    // An index outside the language's attribute list gives the plain look instead of indexing past
    // the list.
    if (attr < 0 || attr >= static_cast<int>(attrs.size())) return {};
    const Highlight::Attribute& a = attrs[attr];
    if (a.settingsKey) return LanguageAttrib(setCode, QString::fromLatin1(a.settingsKey));
    // Fixed looks carry only the colours, bold and italic; underline and strikeout stay false.
    TAttrLook look;
    look.fore = SettingsColor(a.look.fcolor);
    look.back = SettingsColor(a.look.bcolor);
    look.bold = a.look.bold;
    look.italic = a.look.italic;
    return look;
}

QString AttributeCss(const JsonValue& setCode, const QString& key) {
    const std::string k = key.toStdString();
    // A key the settings do not hold gives no declarations (its text keeps the
    // listing's own colours instead of turning black on black).
    if (!setCode.is_object() || !setCode.contains(k) || !setCode.at(k).is_object()) return {};
    const JsonValue& o = setCode.at(k);
    QString css;
    // A colour member that is missing means no colour as well.
    const qint64 back = Json::has(o, "bcolor") ? Json::integer(o, "bcolor") : kNoColor;
    const qint64 fore = Json::has(o, "fcolor") ? Json::integer(o, "fcolor") : kNoColor;
    if (back != kNoColor)
        css += QStringLiteral("background-color: ") + TUtils::ColorToHtml2(static_cast<TColor>(back)) +
               QStringLiteral("; ");
    if (fore != kNoColor)
        css += QStringLiteral("color: ") + TUtils::ColorToHtml2(static_cast<TColor>(fore)) +
               QStringLiteral("; ");
    if (Json::boolean(o, "bold")) css += QStringLiteral("font-weight: bold; ");
    if (Json::boolean(o, "italic")) css += QStringLiteral("font-style: italic; ");
    if (Json::boolean(o, "underline")) css += QStringLiteral("text-decoration: underline; ");
    // When both underline and strikeout are set, the later text-decoration declaration wins in
    // CSS, so the text shows only line-through.
    if (Json::boolean(o, "strikeout")) css += QStringLiteral("text-decoration: line-through; ");
    return css;
}

QString GetCssLng(const JsonValue& setCode, int aTipo) {
    if (!IsCodeLanguage(aTipo)) return {};
    const QString prefix = CodeLanguageCssPrefixes().at(aTipo);
    QString css;
    for (const QString& key : CodeLanguageKeyList(aTipo))
        css += QStringLiteral("\r\n.") + prefix + QLatin1Char('-') + key + QStringLiteral(" { ") +
               AttributeCss(setCode, key) + QLatin1Char('}');
    return css;
}
