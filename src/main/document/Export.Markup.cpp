#include "main/document/Export.Markup.h"

#include <QStringList>
#include <algorithm>

namespace ExportMarkup {

namespace {

bool IsSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\f' || u == '\r';
}

bool IsAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsAsciiAlnum(QChar c) {
    const char16_t u = c.unicode();
    return IsAsciiLetter(c) || (u >= '0' && u <= '9');
}

char16_t Lower(char16_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// True when text at i starts with the lower-case ASCII word w, letter case aside.
bool WordAt(QStringView text, qsizetype i, QLatin1String w) {
    if (i < 0 || i + w.size() > text.size()) return false;
    for (qsizetype k = 0; k < w.size(); ++k)
        if (Lower(text[i + k].unicode()) != static_cast<char16_t>(w[k].unicode())) return false;
    return true;
}

// How the tokenizer reads the text after a start tag of this name.
enum class TText { Markup, Raw, Script, Plain };

TText TextAfter(QStringView html, const TStartTag& tag) {
    static const QLatin1String raw[] = {QLatin1String("style"),   QLatin1String("xmp"),      QLatin1String("iframe"),
                                        QLatin1String("noembed"), QLatin1String("noframes"), QLatin1String("noscript"),
                                        QLatin1String("textarea"), QLatin1String("title")};
    const qsizetype size = tag.nameTo - tag.nameFrom;
    if (size < 3 || size > 9) return TText::Markup;
    for (const QLatin1String& w : raw)
        if (NameIs(html, tag.nameFrom, tag.nameTo, w)) return TText::Raw;
    if (NameIs(html, tag.nameFrom, tag.nameTo, QLatin1String("script"))) return TText::Script;
    if (NameIs(html, tag.nameFrom, tag.nameTo, QLatin1String("plaintext"))) return TText::Plain;
    return TText::Markup;
}

// Reads the tag whose name starts at p (just past "<" or "</") up to its
// ">", with its attributes. False when the text ends inside it (the browser
// then makes nothing of it).
bool ReadTag(QStringView t, qsizetype p, TStartTag& tag, bool& selfClosing) {
    const qsizetype n = t.size();
    tag.nameFrom = p;
    while (p < n && !IsSpace(t[p]) && t[p] != u'/' && t[p] != u'>')
        ++p;
    tag.nameTo = p;
    tag.attributes.clear();
    selfClosing = false;
    while (true) {
        while (p < n && IsSpace(t[p]))
            ++p;
        if (p >= n) return false;
        if (t[p] == u'>') {
            tag.to = p + 1;
            return true;
        }
        if (t[p] == u'/') {
            if (++p >= n) return false;
            if (t[p] == u'>') {
                selfClosing = true;
                tag.to = p + 1;
                return true;
            }
            continue;
        }
        TAttribute a;
        a.from = a.nameFrom = p;
        ++p; // the first character belongs to the name, even "="
        while (p < n && !IsSpace(t[p]) && t[p] != u'/' && t[p] != u'>' && t[p] != u'=')
            ++p;
        a.nameTo = a.to = p;
        qsizetype q = p;
        while (q < n && IsSpace(t[q]))
            ++q;
        if (q >= n) return false;
        if (t[q] == u'=') {
            ++q;
            while (q < n && IsSpace(t[q]))
                ++q;
            if (q >= n) return false;
            if (t[q] == u'"' || t[q] == u'\'') {
                const qsizetype close = t.indexOf(t[q], q + 1);
                if (close < 0) return false;
                a.valueFrom = q + 1;
                a.valueTo = close;
                p = close + 1;
            } else if (t[q] == u'>') {
                a.valueFrom = a.valueTo = q;
                p = q;
            } else {
                a.valueFrom = q;
                while (q < n && !IsSpace(t[q]) && t[q] != u'>')
                    ++q;
                if (q >= n) return false;
                a.valueTo = q;
                p = q;
            }
            a.to = p;
        }
        tag.attributes.push_back(a);
    }
}

// Just past the comment that starts at lt ("<!--"), or the end of the text.
qsizetype CommentEnd(QStringView t, qsizetype lt) {
    const qsizetype n = t.size();
    qsizetype p = lt + 4;
    if (p < n && t[p] == u'>') return p + 1;                                 // <!-->
    if (p + 1 < n && t[p] == u'-' && t[p + 1] == u'>') return p + 2;         // <!--->
    for (qsizetype d = t.indexOf(u"--", p); d >= 0; d = t.indexOf(u"--", d + 1)) {
        qsizetype e = d + 2;
        while (e < n && t[e] == u'-')
            ++e;
        if (e < n && t[e] == u'>') return e + 1;
        if (e + 1 < n && t[e] == u'!' && t[e + 1] == u'>') return e + 2;
        d = e - 2;
    }
    return n;
}

// The "<" of the end tag that closes raw text named like the tag (its name
// followed by a blank, "/" or ">"), or -1 when the text runs to the end.
qsizetype RawTextEnd(QStringView t, qsizetype from, QStringView name) {
    const qsizetype n = t.size();
    for (qsizetype p = t.indexOf(u"</", from); p >= 0; p = t.indexOf(u"</", p + 2)) {
        const qsizetype after = p + 2 + name.size();
        if (after >= n) return -1;
        if (t.mid(p + 2, name.size()).compare(name, Qt::CaseInsensitive) != 0) continue;
        if (IsSpace(t[after]) || t[after] == u'/' || t[after] == u'>') return p;
    }
    return -1;
}

struct TNamed {
    const char* name;
    char16_t value;
};
// The references this reader decodes (with their ";"): those the editor
// writes and those that spell the parts of a script address.
const TNamed kNamed[] = {{"amp", u'&'},   {"lt", u'<'},     {"gt", u'>'},       {"quot", u'"'},   {"apos", u'\''},
                         {"nbsp", 0xA0},  {"colon", u':'},  {"Tab", u'\t'},     {"NewLine", u'\n'}, {"sol", u'/'},
                         {"period", u'.'}, {"num", u'#'},   {"quest", u'?'},    {"equals", u'='}, {"percnt", u'%'},
                         {"plus", u'+'},  {"comma", u','},  {"semi", u';'},     {"excl", u'!'},   {"lpar", u'('},
                         {"rpar", u')'}};

// The character references that stand without their ";".
bool IsLegacyName(QStringView name) {
    static const char* const names[] = {
        "AElig", "AMP", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml", "COPY", "Ccedil", "ETH", "Eacute",
        "Ecirc", "Egrave", "Euml", "GT", "Iacute", "Icirc", "Igrave", "Iuml", "LT", "Ntilde", "Oacute", "Ocirc",
        "Ograve", "Oslash", "Otilde", "Ouml", "QUOT", "REG", "THORN", "Uacute", "Ucirc", "Ugrave", "Uuml", "Yacute",
        "aacute", "acirc", "acute", "aelig", "agrave", "amp", "aring", "atilde", "auml", "brvbar", "ccedil", "cedil",
        "cent", "copy", "curren", "deg", "divide", "eacute", "ecirc", "egrave", "eth", "euml", "frac12", "frac14",
        "frac34", "gt", "iacute", "icirc", "iexcl", "igrave", "iquest", "iuml", "laquo", "lt", "macr", "micro",
        "middot", "nbsp", "not", "ntilde", "oacute", "ocirc", "ograve", "ordf", "ordm", "oslash", "otilde", "ouml",
        "para", "plusmn", "pound", "quot", "raquo", "reg", "sect", "shy", "sup1", "sup2", "sup3", "szlig", "thorn",
        "times", "uacute", "ucirc", "ugrave", "uml", "uuml", "yacute", "yen", "yuml"};
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

} // namespace

bool NameIs(QStringView html, qsizetype from, qsizetype to, QLatin1String name) {
    return to - from == name.size() && WordAt(html, from, name);
}

std::optional<QString> Value(QStringView html, const TAttribute& a) {
    if (a.valueFrom < 0) return QString();
    const QStringView v = html.mid(a.valueFrom, a.valueTo - a.valueFrom);
    if (!v.contains(u'&') && !v.contains(u'\r') && !v.contains(QChar(0))) return v.toString();
    QString out;
    out.reserve(v.size());
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = v[i];
        if (c == QChar(0)) {
            out += QChar(0xFFFD);
            continue;
        }
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < n && v[i + 1] == u'\n') ++i;
            continue;
        }
        if (c != u'&') {
            out += c;
            continue;
        }
        if (i + 1 < n && v[i + 1] == u'#') {
            qsizetype k = i + 2;
            const bool hex = k < n && (v[k] == u'x' || v[k] == u'X');
            if (hex) ++k;
            const qsizetype digits = k;
            char32_t code = 0;
            while (k < n && (hex ? QChar(v[k]).isDigit() || (Lower(v[k].unicode()) >= 'a' && Lower(v[k].unicode()) <= 'f')
                                 : v[k] >= u'0' && v[k] <= u'9')) {
                const char16_t d = Lower(v[k].unicode());
                const char32_t digit = d <= '9' ? d - '0' : d - 'a' + 10;
                code = std::min<char32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
                ++k;
            }
            if (k == digits) { // no digits: the "&" is text
                out += c;
                continue;
            }
            if (k < n && v[k] == u';') ++k;
            // The old Windows range maps to other characters: beyond this reader.
            if (code >= 0x80 && code < 0xA0) return std::nullopt;
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) code = 0xFFFD;
            out += QString::fromUcs4(&code, 1);
            i = k - 1;
            continue;
        }
        qsizetype k = i + 1;
        while (k < n && IsAsciiAlnum(v[k]))
            ++k;
        if (k == i + 1) { // "&" before anything but a name: text
            out += c;
            continue;
        }
        const QStringView name = v.mid(i + 1, k - i - 1);
        if (k >= n || v[k] != u';') {
            // Without ";" only the old names stand for a character, and in a
            // value not before "=": any other "&" is text ("?a=1&b=2").
            if (!IsLegacyName(name) || (k < n && v[k] == u'=')) {
                out += c;
                continue;
            }
            k -= 1; // read as with its ";", which it lacks
        }
        bool known = false;
        for (const TNamed& e : kNamed)
            if (name == QLatin1String(e.name)) {
                out += QChar(e.value);
                known = true;
                break;
            }
        if (!known) return std::nullopt;
        i = k;
    }
    return out;
}

bool ReadStartTags(QStringView t, const std::function<void(const TStartTag&)>& fn) {
    const qsizetype n = t.size();
    // Elements that change how the text after them is read, by the tree:
    // inside SVG and MathML raw-text names are ordinary and CDATA is read;
    // inside a select or a frame set raw-text elements may be dropped.
    int svg = 0, math = 0, select = 0;
    bool frameset = false;
    TStartTag tag;
    qsizetype i = 0;
    while (true) {
        const qsizetype lt = t.indexOf(u'<', i);
        if (lt < 0 || lt + 1 >= n) return true;
        const QChar c = t[lt + 1];
        if (IsAsciiLetter(c)) {
            bool selfClosing = false;
            if (!ReadTag(t, lt + 1, tag, selfClosing)) return true;
            tag.from = lt;
            tag.maybeForeign = svg > 0 || math > 0;
            const TText text = TextAfter(t, tag);
            if (text != TText::Markup && (tag.maybeForeign || select > 0 || frameset)) return false;
            fn(tag);
            i = tag.to;
            if (NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("svg"))) {
                if (!selfClosing) ++svg;
            } else if (NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("math"))) {
                if (!selfClosing) ++math;
            } else if (NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("select"))) {
                ++select;
            } else if (NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("frameset"))) {
                frameset = true;
            }
            if (text == TText::Markup) continue;
            if (text == TText::Plain) return true;
            const qsizetype end = RawTextEnd(t, i, t.mid(tag.nameFrom, tag.nameTo - tag.nameFrom));
            // Comment markup in script text may hide its end tag (escaped script text).
            if (text == TText::Script && t.mid(i, (end < 0 ? n : end) - i).contains(u"<!--")) return false;
            if (end < 0) return true;
            i = end;
            continue;
        }
        if (c == u'/') {
            if (lt + 2 < n && IsAsciiLetter(t[lt + 2])) {
                // An end tag: its attributes, meaningless, are read all the same (a ">" may stand in them).
                bool selfClosing = false;
                if (!ReadTag(t, lt + 2, tag, selfClosing)) return true;
                int* open = NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("svg"))      ? &svg
                            : NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("math"))   ? &math
                            : NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("select")) ? &select
                                                                                           : nullptr;
                if (open && *open > 0) --*open;
                i = tag.to;
                continue;
            }
            if (lt + 2 < n && t[lt + 2] == u'>') {
                i = lt + 3;
                continue;
            }
            const qsizetype gt = t.indexOf(u'>', lt + 2); // a bogus comment
            if (gt < 0) return true;
            i = gt + 1;
            continue;
        }
        if (c == u'!') {
            if (t.mid(lt, 4) == u"<!--") {
                i = CommentEnd(t, lt);
                continue;
            }
            if (t.mid(lt, 9) == u"<![CDATA[" && (svg > 0 || math > 0)) return false;
            const qsizetype gt = t.indexOf(u'>', lt + 2); // a declaration or a bogus comment
            if (gt < 0) return true;
            i = gt + 1;
            continue;
        }
        if (c == u'?') {
            const qsizetype gt = t.indexOf(u'>', lt + 2);
            if (gt < 0) return true;
            i = gt + 1;
            continue;
        }
        i = lt + 1;
    }
}

bool IsEventHandler(QStringView name) {
    return name.size() > 2 && Lower(name[0].unicode()) == 'o' && Lower(name[1].unicode()) == 'n';
}

bool IsAddressAttribute(QStringView name) {
    static const QLatin1String names[] = {
        QLatin1String("href"),     QLatin1String("src"),      QLatin1String("xlink:href"), QLatin1String("action"),
        QLatin1String("formaction"), QLatin1String("data"),   QLatin1String("background"), QLatin1String("poster"),
        QLatin1String("cite"),     QLatin1String("longdesc"), QLatin1String("lowsrc"),     QLatin1String("dynsrc"),
        QLatin1String("codebase"), QLatin1String("archive"),  QLatin1String("classid"),    QLatin1String("usemap"),
        QLatin1String("ping"),     QLatin1String("manifest"), QLatin1String("profile"),
        // SVG animations set other attributes (a link's address) to these values.
        QLatin1String("to"), QLatin1String("from"), QLatin1String("by"), QLatin1String("values")};
    for (const QLatin1String& w : names)
        if (name.size() == w.size() && WordAt(name, 0, w)) return true;
    return false;
}

bool IsScriptAddress(const QString& value, bool picture) {
    // A list of values (SVG animations) runs script when any of them does.
    if (value.contains(u';'))
        for (const QString& part : value.split(u';'))
            if (part.size() < value.size() && IsScriptAddress(part, picture)) return true;
    // As the browser reads an address: controls and blanks around it dropped,
    // tabs and line ends inside it ignored.
    qsizetype from = 0, to = value.size();
    while (from < to && value[from].unicode() <= 0x20)
        ++from;
    while (to > from && value[to - 1].unicode() <= 0x20)
        --to;
    QString a;
    a.reserve(to - from);
    for (qsizetype i = from; i < to && a.size() < 48; ++i) {
        const char16_t c = value[i].unicode();
        if (c == '\t' || c == '\n' || c == '\r') continue;
        a += QChar(Lower(c));
    }
    const qsizetype colon = a.indexOf(u':');
    if (colon <= 0) return false;
    const QStringView scheme = QStringView(a).left(colon);
    if (scheme == u"javascript" || scheme == u"vbscript") return true;
    if (scheme != u"data") return false;
    const QStringView type = QStringView(a).mid(colon + 1).trimmed();
    if (!type.startsWith(u"image/")) return true;
    return !picture && type.startsWith(u"image/svg");
}

QString Spliced(const QString& html, const std::vector<TEdit>& edits) {
    if (edits.empty()) return html;
    QString out;
    qsizetype size = html.size();
    for (const TEdit& e : edits)
        size += e.with.size() - (e.to - e.from);
    out.reserve(size);
    qsizetype copied = 0;
    for (const TEdit& e : edits) {
        out += QStringView(html).mid(copied, e.from - copied);
        out += e.with;
        copied = e.to;
    }
    out += QStringView(html).mid(copied);
    return out;
}

} // namespace ExportMarkup
