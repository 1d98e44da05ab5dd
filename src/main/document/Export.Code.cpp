/*
 * Turns a code snippet into an HTML page, an RTF document or source-file bytes, and supplies the
 * save dialog's filters and extensions for each. Both coloured forms take the editor font and
 * colours through LookFromSettings. For a language IsCodeLanguage accepts, they split the source
 * into runs with Highlight::Tokenize and style each run by its attribute index through
 * AttributeLook; any other language gives the source unstyled. The writers build the bytes in
 * memory and pass them to ExportFiles::WriteFileOrThrow.
 */
#include "main/document/Export.Code.h"

#include "foundation/Code.Style.h"
#include "foundation/CodeLanguages.h"
#include "main/document/Export.Files.h"
#include "platform/HtmlDoc.h"
#include "platform/highlight/Highlight.h"

#include <QList>

namespace ExportCode {

namespace {

// A missing key, a value that is not an object, or a parent that is not an object all give an
// empty object, so lookups can be chained without checks.
JsonValue Member(const JsonValue& o, const char* key) {
    if (o.is_object()) {
        const auto it = o.find(key);
        if (it != o.end() && it->is_object()) return *it;
    }
    return JsonValue::object();
}

QString CssColor(const QColor& c) {
    // Gives "#RRGGBB" in capitals; alpha is dropped.
    return c.name(QColor::HexRgb).toUpper();
}

QString LookCss(const TAttrLook& look) {
    QString css;
    if (look.fore.isValid()) css += QStringLiteral("color: ") + CssColor(look.fore) + QStringLiteral("; ");
    if (look.back.isValid())
        css += QStringLiteral("background-color: ") + CssColor(look.back) + QStringLiteral("; ");
    if (look.bold) css += QStringLiteral("font-weight: bold; ");
    if (look.italic) css += QStringLiteral("font-style: italic; ");
    // Both decorations go into one declaration, because a second text-decoration would replace the
    // first.
    if (look.underline && look.strikeout) css += QStringLiteral("text-decoration: underline line-through; ");
    else if (look.underline) css += QStringLiteral("text-decoration: underline; ");
    else if (look.strikeout) css += QStringLiteral("text-decoration: line-through; ");
    return css;
}

// For example, the prefix, a hyphen, then the attribute's name. Both lng and attr must be valid
// indexes into those lists.
QString ClassOf(int lng, int attr) {
    return CodeLanguageCssPrefixes().at(lng) + QLatin1Char('-') +
           QString::fromLatin1(Highlight::Attributes(lng)[size_t(attr)].name);
}

// RTF text: the three control characters escaped, tabs and line ends as
// control words, everything beyond 7 bits as \uN (UTF-16 units, signed) with
// a one-byte fallback written as a hex escape (some readers take a plain
// fallback character for more text to skip).
void RtfText(QStringView text, QByteArray& out) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'\r') {
            // A CR LF pair gives one \par, and a lone CR or lone LF gives one as well.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            out += "\\par\r\n";
        } else if (u == u'\n') {
            out += "\\par\r\n";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20) {
            // Other control characters have no place in the text.
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // The fallback for readers without Unicode: the Latin-1 byte, or '?'.
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + "\\'" +
                   QByteArray::number(u <= 0xFF ? int(u) : int('?'), 16).rightJustified(2, '0');
        }
    }
}

} // namespace

TCodeLook LookFromSettings(const JsonValue& setCode) {
    TCodeLook look;
    const JsonValue editor = Member(setCode, "Editor");
    const JsonValue font = Member(editor, "Font");
    // An empty name, a size that is not positive, or a colour SettingsColor reports as invalid
    // each leave the TCodeLook default in place.
    if (!Json::str(font, "name").isEmpty()) look.fontName = Json::str(font, "name");
    if (Json::integer(font, "size") > 0) look.fontSize = static_cast<int>(Json::integer(font, "size"));
    if (Json::has(font, "color")) {
        const QColor c = SettingsColor(Json::integer(font, "color"));
        if (c.isValid()) look.fore = c;
    }
    if (Json::has(editor, "color")) {
        const QColor c = SettingsColor(Json::integer(editor, "color"));
        if (c.isValid()) look.paper = c;
    }
    return look;
}

QString CodeHtml(const QString& title, int lng, const QString& source, const JsonValue& setCode) {
    const TCodeLook look = LookFromSettings(setCode);
    QString html = QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>") +
                   HtmlEscapeText(title) + QStringLiteral("</title>\r\n<style>\r\nbody { color: ") +
                   CssColor(look.fore) + QStringLiteral("; background-color: ") + CssColor(look.paper) +
                   QStringLiteral("; }\r\npre { font-family: '") + look.fontName +
                   QStringLiteral("', monospace; font-size: ") + QString::number(look.fontSize) +
                   QStringLiteral("pt; }");
    const bool known = IsCodeLanguage(lng);
    if (known) {
        const auto& attrs = Highlight::Attributes(lng);
        for (int a = 0; a < int(attrs.size()); ++a) {
            const QString css = LookCss(AttributeLook(setCode, lng, a));
            // An attribute whose look sets nothing gets no rule, but its runs still carry the
            // class.
            if (!css.isEmpty()) html += QStringLiteral("\r\n.") + ClassOf(lng, a) + QStringLiteral(" { ") + css + QLatin1Char('}');
        }
    }
    html += QStringLiteral("\r\n</style>\r\n</head>\r\n<body>\r\n<pre><code>");
    if (known) {
        const int space = Highlight::SpaceAttribute(lng);
        for (const Highlight::Run& r : Highlight::Tokenize(lng, source)) {
            const QString text = HtmlEscapeText(source.mid(r.start, r.length));
            // Runs of the language's space attribute are written without a span.
            if (r.attr == space) html += text;
            else html += QStringLiteral("<span class=\"") + ClassOf(lng, r.attr) + QStringLiteral("\">") + text + QStringLiteral("</span>");
        }
    } else {
        html += HtmlEscapeText(source);
    }
    html += QStringLiteral("</code></pre>\r\n</body>\r\n</html>\r\n");
    return html;
}

QByteArray CodeRtf(const QString& title, int lng, const QString& source, const JsonValue& setCode) {
    const TCodeLook look = LookFromSettings(setCode);
    // Colour 1 is the text colour, 2 the paper; the attributes' colours follow.
    QList<QColor> colors{look.fore, look.paper};
    // Equal colours share one entry, so two attributes both in red point to the same index.
    auto colorIndex = [&colors](const QColor& c) {
        const qsizetype at = colors.indexOf(c);
        if (at >= 0) return int(at) + 1;
        colors.append(c);
        return int(colors.size());
    };
    const bool known = IsCodeLanguage(lng);
    std::vector<QByteArray> attrCodes;
    if (known) {
        const auto& attrs = Highlight::Attributes(lng);
        for (int a = 0; a < int(attrs.size()); ++a) {
            const TAttrLook l = AttributeLook(setCode, lng, a);
            // Every attribute code sets all four styles on or off explicitly, so a run never
            // inherits the previous run's bold or italic. A missing colour falls back to the text
            // or paper colour.
            QByteArray code = "\\cf" + QByteArray::number(colorIndex(l.fore.isValid() ? l.fore : look.fore));
            code += "\\highlight" + QByteArray::number(colorIndex(l.back.isValid() ? l.back : look.paper));
            code += l.bold ? "\\b" : "\\b0";
            code += l.italic ? "\\i" : "\\i0";
            code += l.underline ? "\\ul" : "\\ulnone";
            code += l.strikeout ? "\\strike" : "\\strike0";
            // The space ends the last control word, so that run text starting with a letter or
            // digit is not read as part of it.
            code += ' ';
            attrCodes.push_back(code);
        }
    }
    QByteArray body;
    if (known) {
        for (const Highlight::Run& r : Highlight::Tokenize(lng, source)) {
            body += attrCodes[size_t(r.attr)];
            RtfText(QStringView(source).mid(r.start, r.length), body);
        }
    } else {
        RtfText(source, body);
    }
    QByteArray fontName;
    // The font name and the title are escaped with the same rules as the body.
    RtfText(look.fontName, fontName);
    QByteArray titleText;
    RtfText(title, titleText);
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl{\\f0\\fmodern\\fcharset0 " + fontName +
                     ";}}\r\n{\\colortbl ;";
    for (const QColor& c : colors)
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    // \fs counts half-points, so a 10-point font is written as \fs20.
    rtf += "}\r\n{\\info{\\title " + titleText + "}}\r\n\\pard\\plain\\f0\\fs" + QByteArray::number(look.fontSize * 2) +
           "\\cf1\\highlight2 " + body + "\r\n}\r\n";
    return rtf;
}

QString HtmlFilter() {
    return QStringLiteral("HTML Documents (*.htm;*.html)|*.htm;*.html");
}

QString RtfFilter() {
    return QStringLiteral("Rich Text Format (*.rtf)|*.rtf");
}

QString HtmlExtension() {
    return QStringLiteral("html");
}

QString RtfExtension() {
    return QStringLiteral("rtf");
}

QString SourceFilter(int lng) {
    // For example, the language's "description|pattern" entry followed by the catch-all; an
    // unknown language gets only the catch-all.
    const QString own = IsCodeLanguage(lng) ? CodeLanguageFilters().at(lng) + QLatin1Char('|') : QString();
    return own + QStringLiteral("Any File|*.*");
}

QString SourceExtension(int lng) {
    return IsCodeLanguage(lng) ? CodeLanguageExtensions().at(lng) : QString();
}

QByteArray SourceBytes(const QString& source) {
    // Line ends are converted first, then the byte-order mark is added in front of the UTF-8
    // bytes.
    return ExportFiles::Utf8WithBom(ExportFiles::CrLf(source));
}

void WriteCodeHtml(const QString& fileName, const QString& title, int lng, const QString& source,
                   const JsonValue& setCode) {
    ExportFiles::WriteFileOrThrow(fileName, CodeHtml(title, lng, source, setCode).toUtf8());
}

void WriteCodeRtf(const QString& fileName, const QString& title, int lng, const QString& source,
                  const JsonValue& setCode) {
    ExportFiles::WriteFileOrThrow(fileName, CodeRtf(title, lng, source, setCode));
}

void WriteSource(const QString& fileName, const QString& source) {
    ExportFiles::WriteFileOrThrow(fileName, SourceBytes(source));
}

} // namespace ExportCode
