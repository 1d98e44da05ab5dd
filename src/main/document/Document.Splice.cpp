/*
 * Reads and edits elements of a section's HTML by id, splicing the string instead of parsing it.
 * On the first lookup, index scans every id=" and keeps those that begin the first id attribute of
 * a start tag. For each of these it records the tag's '<', the end of its name and its '>', and,
 * when the content is bare text up to the matching end tag, that end tag's '<'. setText, text and
 * setAttribute queue TEdit ranges against the unchanged text. result applies the edits that are
 * not reads, in order of start position, and ok, together with overlapping, decides whether those
 * ranges hold. Any doubt sets m_ok false, after which find returns null.
 */
#include "main/document/Document.Splice.h"

#include "platform/HtmlDoc.h"

#include <QStringView>
#include <algorithm>

namespace ProjectDoc {

namespace {

// HTML's whitespace set; vertical tab is not part of it.
bool IsSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') ||
           c == QLatin1Char('\r');
}

bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// True when text at i starts with the lower-case ASCII word w, in any case.
bool WordAt(QStringView text, qsizetype i, QLatin1String w) {
    // This check also keeps the loop below from reading past the end of the text.
    if (i + w.size() > text.size()) return false;
    for (qsizetype k = 0; k < w.size(); ++k) {
        const char16_t c = text[i + k].unicode();
        // Only ASCII capital letters are folded, so w must be written in lower case.
        const char16_t l = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        if (l != static_cast<char16_t>(w[k].unicode())) return false;
    }
    return true;
}

// Markup whose text is not what it looks like to a reader of tags: comments,
// declarations and processing instructions, and the elements whose content
// is raw text.
bool HasOpaqueMarkup(const QString& html) {
    static const QLatin1String raw[] = {QLatin1String("script"),  QLatin1String("style"),   QLatin1String("textarea"),
                                        QLatin1String("title"),   QLatin1String("xmp"),     QLatin1String("iframe"),
                                        QLatin1String("noembed"), QLatin1String("noframes"), QLatin1String("noscript"),
                                        QLatin1String("plaintext"), QLatin1String("template"), QLatin1String("svg"),
                                        QLatin1String("math")};
    const QStringView t(html);
    for (qsizetype i = t.indexOf(QLatin1Char('<')); i >= 0; i = t.indexOf(QLatin1Char('<'), i + 1)) {
        // A '<' as the last character cannot open anything, and no '<' follows it.
        if (i + 1 >= t.size()) return false;
        const QChar c = t[i + 1];
        // A "<!" (comment, doctype, CDATA) or a "<?" anywhere makes the whole text unsuitable for
        // splicing.
        if (c == QLatin1Char('!') || c == QLatin1Char('?')) return true;
        if (!IsAsciiLetter(c)) continue;
        // The name must be followed by whitespace, '>', '/' or the end of the text. So "<title>"
        // and "<svg/" count, but "<titles" and "<scripted" do not. End tags never reach this point
        // because '/' is not a letter.
        for (const QLatin1String& w : raw)
            if (WordAt(t, i + 1, w)) {
                const qsizetype after = i + 1 + w.size();
                if (after >= t.size() || IsSpace(t[after]) || t[after] == QLatin1Char('>') ||
                    t[after] == QLatin1Char('/'))
                    return true;
            }
    }
    return false;
}

// One attribute of a start tag: its name and value ranges (value -1 when bare).
struct TAttr {
    // nameTo and valueTo are exclusive ends. end is the first position after the whole attribute,
    // and for a bare attribute it equals nameTo.
    int nameFrom = 0, nameTo = 0, valueFrom = -1, valueTo = -1, end = 0;
    QChar quote;
};

// Reads the attribute at i of a start tag; i moves past it. False at the end
// of the tag (i on '>') or of the text.
bool NextAttr(QStringView t, int& i, TAttr& a, bool& broken) {
    const int n = static_cast<int>(t.size());
    // Slashes between attributes, and the slash of "/>", are skipped like whitespace.
    while (i < n && (IsSpace(t[i]) || t[i] == QLatin1Char('/')))
        ++i;
    if (i >= n) {
        broken = true;
        return false;
    }
    if (t[i] == QLatin1Char('>')) return false;
    a = TAttr{};
    a.nameFrom = i;
    // The first character is taken before the scan so that a name beginning with '=' keeps it.
    ++i; // a name may start with '='
    while (i < n && !IsSpace(t[i]) && t[i] != QLatin1Char('/') && t[i] != QLatin1Char('>') && t[i] != QLatin1Char('='))
        ++i;
    a.nameTo = i;
    int j = i;
    while (j < n && IsSpace(t[j]))
        ++j;
    // Whitespace is allowed on both sides of '='. If no '=' follows, i stays at nameTo and the
    // attribute is bare.
    if (j < n && t[j] == QLatin1Char('=')) {
        ++j;
        while (j < n && IsSpace(t[j]))
            ++j;
        if (j >= n) {
            broken = true;
            return false;
        }
        // A quoted value runs to the next matching quote, so a '>' inside it belongs to the value.
        // An unclosed quote marks the tag as broken.
        if (t[j] == QLatin1Char('"') || t[j] == QLatin1Char('\'')) {
            a.quote = t[j];
            const int close = static_cast<int>(t.indexOf(a.quote, j + 1));
            if (close < 0) {
                broken = true;
                return false;
            }
            a.valueFrom = j + 1;
            a.valueTo = close;
            i = close + 1;
        } else {
            a.valueFrom = j;
            // An unquoted value ends only at whitespace or '>', so a '/' stays in it, as in
            // href=a/b>.
            while (j < n && !IsSpace(t[j]) && t[j] != QLatin1Char('>'))
                ++j;
            a.valueTo = j;
            i = j;
        }
    }
    a.end = i;
    return true;
}

bool NameIs(QStringView t, const TAttr& a, QLatin1String name) {
    // The length test stops "ids" or "identity" from matching "id"; WordAt then compares
    // case-insensitively.
    return a.nameTo - a.nameFrom == name.size() && WordAt(t, a.nameFrom, name);
}

// The text of plain element content (no markup in it): the character
// references the editor writes decoded; nullopt for any other.
std::optional<QString> PlainText(QStringView content) {
    // CR and NUL would be changed by the parser, so content holding them cannot be read exactly.
    if (content.contains(QLatin1Char('\r')) || content.contains(QChar(0))) return std::nullopt;
    // Content without '&' is returned as it stands.
    if (!content.contains(QLatin1Char('&'))) return content.toString();
    QString out;
    out.reserve(content.size());
    const int n = static_cast<int>(content.size());
    for (int i = 0; i < n; ++i) {
        if (content[i] != QLatin1Char('&')) {
            out += content[i];
            continue;
        }
        const int semi = static_cast<int>(content.indexOf(QLatin1Char(';'), i + 1));
        // The ';' must come within 10 characters of the '&'; "&amp;" has it at distance 4.
        if (semi < 0 || semi - i > 10) return std::nullopt;
        const QStringView ref = content.mid(i + 1, semi - i - 1);
        if (ref == QLatin1String("amp")) out += QLatin1Char('&');
        else if (ref == QLatin1String("lt")) out += QLatin1Char('<');
        else if (ref == QLatin1String("gt")) out += QLatin1Char('>');
        else if (ref == QLatin1String("quot")) out += QLatin1Char('"');
        else if (ref == QLatin1String("apos")) out += QLatin1Char('\'');
        else if (ref == QLatin1String("nbsp")) out += QChar(0xA0);
        else if (ref.size() >= 2 && ref[0] == QLatin1Char('#')) {
            bool okNumber = false;
            const bool hex = ref[1] == QLatin1Char('x') || ref[1] == QLatin1Char('X');
            // "&#65;" is read as decimal 65 and "&#x41;" as hex 0x41; both give the same
            // character.
            const uint code = hex ? ref.mid(2).toUInt(&okNumber, 16) : ref.mid(1).toUInt(&okNumber, 10);
            // Only the plain range: the parser maps controls, surrogates and
            // the old Windows range to other characters.
            if (!okNumber || code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code < 0xE000) ||
                code > 0x10FFFF)
                return std::nullopt;
            // One code point. A code above 0xFFFF becomes a surrogate pair in the QString.
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            return std::nullopt;
        }
        i = semi;
    }
    return out;
}

} // namespace

// Looks only where the first of '=', '[', '<' and '"' found in the needle occurs in the text, at
// offset k. For the needle id=", '=' sits at k = 2, so each '=' found at j gives a candidate start
// of j - 2.
qsizetype IndexOfText(QStringView text, QStringView needle, qsizetype from) {
    if (from < 0) from = 0;
    qsizetype k = -1;
    for (QChar rare : {QLatin1Char('='), QLatin1Char('['), QLatin1Char('<'), QLatin1Char('"')})
        if ((k = needle.indexOf(rare)) >= 0) break;
    // A one-character needle, or one with none of these characters, falls back to a plain search.
    if (k < 0 || needle.size() < 2) return text.indexOf(needle, from);
    const QChar c = needle[k];
    // Starting the search at from + k keeps every candidate start at or after from.
    for (qsizetype j = text.indexOf(c, from + k); j >= 0; j = text.indexOf(c, j + 1)) {
        const qsizetype start = j - k;
        // Later candidates start even further on, so once one runs past the end of the text none
        // can fit.
        if (start + needle.size() > text.size()) return -1;
        if (text.mid(start, needle.size()) == needle) return start;
    }
    return -1;
}

// Only a reference to html is kept, so that string must outlive this object and stay unchanged
// while it is used.
TIdSplice::TIdSplice(const QString& html) : m_html(html) {}

bool TIdSplice::placeElement(int idAt, TElement& e) const {
    const QStringView t(m_html);
    // id=" must begin an attribute of a start tag.
    if (idAt == 0) return false;
    const QChar before = t[idAt - 1];
    if (!IsSpace(before) && before != QLatin1Char('"') && before != QLatin1Char('\'')) return false;
    const int lt = static_cast<int>(t.lastIndexOf(QLatin1Char('<'), idAt));
    // The nearest '<' before the id must not be closed by a '>' before it. A '>' inside an earlier
    // quoted value in the same tag therefore also leaves the id unplaced.
    if (lt < 0 || t.lastIndexOf(QLatin1Char('>'), idAt) > lt) return false;
    // A letter after '<' means a start tag, not an end tag or other markup.
    if (lt + 1 >= t.size() || !IsAsciiLetter(t[lt + 1])) return false;
    int i = lt + 1;
    while (i < t.size() && !IsSpace(t[i]) && t[i] != QLatin1Char('/') && t[i] != QLatin1Char('>'))
        ++i;
    e.lt = lt;
    e.nameEnd = i;
    // Lower-cased so that it matches HtmlIsVoidElement and the end-tag search below.
    e.name = t.mid(lt + 1, i - lt - 1).toString().toLower();
    // Its first id attribute is this one (the parser keeps the first of twins).
    bool broken = false, seen = false;
    TAttr a;
    // Walks every attribute up to the '>', both to find the tag's end and to make sure the first
    // id attribute is the one at idAt. Later ids in the same tag are ignored.
    while (NextAttr(t, i, a, broken)) {
        if (NameIs(t, a, QLatin1String("id")) && !seen) {
            if (a.nameFrom != idAt) return false;
            seen = true;
        }
    }
    // broken means an unclosed quote or the text ending inside the tag; in either case the tag's
    // extent is not certain.
    if (broken || !seen) return false;
    // NextAttr stopped on the '>', so i is the position of the start tag's '>'.
    e.gt = i;
    // Plain text content up to its own end tag.
    e.contentEnd = -1;
    // A self-closing or void element is still placed, so setAttribute works on it, but contentEnd
    // stays -1 and setText and text reject it.
    if (t[i - 1] == QLatin1Char('/') || HtmlIsVoidElement(e.name)) return true;
    // The next '<' must begin exactly "</name>". In <p id="a">Hi</p>, gt is 9, next is 12,
    // positions 13 to 15 hold "/p>", so contentEnd is 12 and the content is "Hi". Any markup first
    // leaves contentEnd at -1.
    const int next = static_cast<int>(t.indexOf(QLatin1Char('<'), i + 1));
    if (next >= 0 && next + 2 + e.name.size() < t.size() && t[next + 1] == QLatin1Char('/') &&
        WordAt(t, next + 2, QLatin1String(e.name.toLatin1())) && t[next + 2 + e.name.size()] == QLatin1Char('>'))
        e.contentEnd = next;
    return true;
}

void TIdSplice::index() {
    m_indexed = true;
    // Opaque markup anywhere disables every lookup, because id=" inside a comment or script could
    // look like a tag.
    if (HasOpaqueMarkup(m_html)) {
        m_ok = false;
        return;
    }
    // Only the double-quoted form the editor writes is indexed; other forms are caught by the
    // contains test in find.
    static const QString idAttr = QStringLiteral("id=\"");
    for (qsizetype at = IndexOfText(m_html, idAttr); at >= 0; at = IndexOfText(m_html, idAttr, at + 4)) {
        const int close = static_cast<int>(m_html.indexOf(QLatin1Char('"'), at + 4));
        // Without a closing quote, no later id can be read either.
        if (close < 0) break;
        const QString id = m_html.mid(at + 4, close - at - 4);
        // An id that is already placed keeps the element found earlier in the text.
        if (m_elements.contains(id)) continue;
        TElement e;
        if (placeElement(static_cast<int>(at), e)) m_elements.insert(id, e);
    }
}

const TIdSplice::TElement* TIdSplice::find(const QString& id) {
    if (!m_indexed) index();
    if (!m_ok) return nullptr;
    const auto it = m_elements.constFind(id);
    if (it != m_elements.cend()) return &*it;
    // Absent as the editor writes it; present in some other form is beyond this reader.
    if (m_html.contains(id)) m_ok = false;
    return nullptr;
}

void TIdSplice::setText(const QString& id, const QString& text) {
    const TElement* e = find(id);
    if (!e) return;
    // Markup inside the element, or no content at all, cannot be replaced by splicing.
    if (e->contentEnd < 0) {
        m_ok = false;
        return;
    }
    // Replaces everything between the '>' and the end tag's '<'. Empty content works too, because
    // then gt + 1 equals contentEnd.
    m_edits.push_back({e->gt + 1, e->contentEnd, HtmlEscapeText(text), false});
}

std::optional<QString> TIdSplice::text(const QString& id) {
    const TElement* e = find(id);
    if (!e) return std::nullopt;
    if (e->contentEnd < 0) {
        m_ok = false;
        return std::nullopt;
    }
    std::optional<QString> s = PlainText(QStringView(m_html).mid(e->gt + 1, e->contentEnd - e->gt - 1));
    if (!s) {
        m_ok = false;
        return std::nullopt;
    }
    // The read is recorded over the whole element, from '<' to the end tag's '<'. Any edit inside
    // it, including an attribute change, is then reported by overlapping, because the value just
    // returned would no longer match.
    m_edits.push_back({e->lt, e->contentEnd, QString(), true});
    return s;
}

void TIdSplice::setAttribute(const QString& id, const QString& name, const QString& value) {
    const TElement* e = find(id);
    if (!e) return;
    const QStringView t(m_html);
    // The full attribute text, used when the attribute is rewritten or added.
    const QString written = name + QStringLiteral("=\"") + HtmlEscapeAttr(value) + QLatin1Char('"');
    int i = e->nameEnd;
    bool broken = false;
    TAttr a;
    const QLatin1String lname(name.toLatin1());
    int lastEnd = e->nameEnd;
    // Only the first attribute with that name is changed. A double-quoted value is replaced in
    // place; a single-quoted, unquoted or bare attribute is rewritten whole in double quotes.
    while (NextAttr(t, i, a, broken)) {
        lastEnd = a.end;
        if (!NameIs(t, a, lname)) continue;
        if (a.quote == QLatin1Char('"'))
            m_edits.push_back({a.valueFrom, a.valueTo, HtmlEscapeAttr(value), false});
        else
            m_edits.push_back({a.nameFrom, a.end, written, false});
        return;
    }
    if (broken) {
        m_ok = false;
        return;
    }
    // A new attribute goes last, as the parsed document writes it.
    m_edits.push_back({lastEnd, lastEnd, QLatin1Char(' ') + written, false});
}

// Edits that overlap each other, or an element read that an edit changes,
// would not give what the parsed document gives.
bool TIdSplice::overlapping() const {
    // Sorted by start position. The stable sort keeps call order among edits that start at the
    // same place.
    std::vector<const TEdit*> order;
    order.reserve(m_edits.size());
    for (const TEdit& e : m_edits)
        order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const TEdit* a, const TEdit* b) { return a->from < b->from; });
    int editEnd = -1, anyEnd = -1;
    for (const TEdit* e : order) {
        // A read conflicts only with an earlier-starting change that reaches past its start. A
        // change conflicts with any earlier-starting range, read or change. Ranges that only
        // touch, such as two inserts at one position, do not count.
        if (e->from < (e->read ? editEnd : anyEnd)) return true;
        anyEnd = std::max(anyEnd, e->to);
        if (!e->read) editEnd = std::max(editEnd, e->to);
    }
    return false;
}

QString TIdSplice::result() const {
    // Without edits the original string is returned unchanged.
    if (m_edits.empty()) return m_html;
    std::vector<const TEdit*> order;
    order.reserve(m_edits.size());
    for (const TEdit& e : m_edits)
        order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const TEdit* a, const TEdit* b) { return a->from < b->from; });
    QString out;
    // A little extra room, since escaped text and new attributes usually make the result longer.
    out.reserve(m_html.size() + m_html.size() / 64 + 64);
    int copied = 0;
    for (const TEdit* e : order) {
        // Read ranges produce no output; they only guard against overlap.
        if (e->read) continue;
        out += QStringView(m_html).mid(copied, e->from - copied);
        out += e->with;
        // The replaced range is skipped; this relies on overlapping having ruled out ranges that
        // cross.
        copied = e->to;
    }
    out += QStringView(m_html).mid(copied);
    return out;
}

} // namespace ProjectDoc
