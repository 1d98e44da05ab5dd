// Tokenizers of HTML and XML: text, tags with their attributes, comments,
// entities; XML also CDATA sections, document types and processing
// instructions. Comments, quoted values and the inside of a tag may run over
// line ends.
#include "platform/highlight/Generic.h"
#include "platform/highlight/Languages.h"

#include <QSet>
#include <QStringList>

namespace Highlight {

namespace {

// Letters, digits and "-", "_", ":", "." all count, so prefixed or dotted names such as "xml:lang"
// or "svg:rect" stay one run. HTML uses this for tag names, and XML uses it for element and
// attribute names.
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':') ||
           c == QLatin1Char('.');
}

// Returns the index just past an entity that starts at the "&" at i. For "&amp;x", j runs over the
// letters to 4, then ";" moves it to 5, so the run is "&amp;". A bare "&" followed by a space
// gives i + 1, a one-character run, so the caller still moves forward.
int Entity(QStringView line, int i) {
    // "&name;" or "&#123;"; without the semicolon only the name is taken.
    const int n = static_cast<int>(line.size());
    int j = i + 1;
    // A leading "#" is taken for numeric references. A hex "x" then counts as a letter in the loop
    // below, so "&#x41;" is matched whole.
    if (j < n && line[j] == QLatin1Char('#')) ++j;
    while (j < n && line[j].isLetterOrNumber())
        ++j;
    if (j < n && line[j] == QLatin1Char(';')) ++j;
    return j;
}

// ---------------------------------------------------------------- HTML
// States: 0 text, 1 comment, 2 inside a tag, 3 after "=" in a tag,
// 4 double-quoted value, 5 single-quoted value.
class Html : public Tokenizer {
public:
    // The constructor fills the set of known tag names once. The names are lowercase, and
    // "!doctype" keeps its "!" because LineRuns keeps that character in the name it looks up.
    Html()
        : m_tags([] {
              QSet<QString> set;
              const char* list =
                  "!doctype a abbr address area article aside audio b base bdi bdo blockquote body br button "
                  "canvas "
                  "caption cite code col colgroup data datalist dd del details dfn dialog div dl dt em embed "
                  "fieldset figcaption figure footer form h1 h2 h3 h4 h5 h6 head header hr html i iframe img "
                  "input "
                  "ins kbd label legend li link main map mark meta meter nav noscript object ol optgroup "
                  "option "
                  "output p param picture pre progress q rp rt ruby s samp script section select small "
                  "source span "
                  "strong style sub summary sup table tbody td template textarea tfoot th thead time title "
                  "tr track "
                  "u ul var video wbr center font";
              for (const QString& w : QString::fromLatin1(list).split(QLatin1Char(' ')))
                  set.insert(w);
              return set;
          }()) {}

    // Cuts one line into runs and returns the state for the next line. Because state is one of the
    // six values above, an open comment, an unfinished tag or an unclosed quoted value carries
    // over the line end. Every branch emits runs starting at i and moves i past them before the
    // next turn.
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override {
        auto attr = [](const char* name) { return AttributeIndex(8, name); };
        const int n = static_cast<int>(line.size());
        int i = 0;
        while (i < n) {
            const QChar c = line[i];
            // Inside a comment, everything up to and including "-->" is comment. Without "-->" the
            // rest of the line is comment and state stays 1 for the next line.
            if (state == 1) {
                const int at = static_cast<int>(line.indexOf(u"-->", i));
                const int end = at < 0 ? n : at + 3;
                AddRun(out, i, end - i, attr("comment"));
                i = end;
                if (at >= 0) state = 0;
                continue;
            }
            // A quoted value runs to its matching quote, inclusive, and then returns to state 2.
            // The other kind of quote is ordinary text here, so 'a"b' stays one value.
            if (state == 4 || state == 5) {
                const QChar q = state == 4 ? QLatin1Char('"') : QLatin1Char('\'');
                const int at = static_cast<int>(line.indexOf(q, i));
                const int end = at < 0 ? n : at + 1;
                AddRun(out, i, end - i, attr("value"));
                i = end;
                if (at >= 0) state = 2;
                continue;
            }
            // Spaces are checked only after the comment and quote states, so spaces inside those
            // stay part of their run. In tag and text states spaces become separate runs and leave
            // the state alone, so a value after "= " is still read in state 3.
            if (IsSpace(c)) {
                i = SkipRun(line, i, out, attr("space"));
                continue;
            }
            if (state == 2 || state == 3) {
                // Both ">" and "/>" close the tag and return to text.
                if (c == QLatin1Char('>')) {
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                    state = 0;
                    continue;
                }
                if (c == QLatin1Char('/') && i + 1 < n && line[i + 1] == QLatin1Char('>')) {
                    AddRun(out, i, 2, attr("symbol"));
                    i += 2;
                    state = 0;
                    continue;
                }
                // "=" moves to state 3, so the next word or quote is highlighted as a value rather
                // than an attribute name.
                if (c == QLatin1Char('=')) {
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                    state = 3;
                    continue;
                }
                // A quote opens a value only after "="; a quote elsewhere in a tag is taken into
                // the word scan below.
                if (state == 3 && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
                    AddRun(out, i, 1, attr("value"));
                    ++i;
                    state = c == QLatin1Char('"') ? 4 : 5;
                    continue;
                }
                // The word scan stops at a space, ">", "=" or the start of "/>", so "href=x"
                // splits into "href", "=" and "x".
                int j = i;
                while (j < n && !IsSpace(line[j]) && line[j] != QLatin1Char('>') &&
                       line[j] != QLatin1Char('=') &&
                       !(line[j] == QLatin1Char('/') && j + 1 < n && line[j + 1] == QLatin1Char('>')))
                    ++j;
                if (j == i) ++j;
                // After "=", an unquoted word is a value; otherwise it is an attribute name.
                // Either way state returns to 2, so "a=b c" gives value "b" and then name "c".
                AddRun(out, i, j - i, state == 3 ? attr("value") : attr("identifier"));
                i = j;
                state = 2;
                continue;
            }
            // Text.
            if (line.mid(i).startsWith(u"<!--")) {
                AddRun(out, i, 4, attr("comment"));
                i += 4;
                state = 1;
                continue;
            }
            // "<" opens a tag only when a letter, "/" or "!" follows. In "a < b" the "<" falls
            // through to the plain-text branch as a one-character run.
            if (c == QLatin1Char('<') && i + 1 < n &&
                (line[i + 1].isLetter() || line[i + 1] == QLatin1Char('/') ||
                 line[i + 1] == QLatin1Char('!'))) {
                // The symbol run covers "<" or "</". The name is lowercased before the lookup, so
                // "<!DOCTYPE" and "<DIV" match, and names missing from the set get "unknownword".
                const int open = line[i + 1] == QLatin1Char('/') ? 2 : 1;
                AddRun(out, i, open, attr("symbol"));
                i += open;
                int j = i;
                if (j < n && line[j] == QLatin1Char('!')) ++j;
                while (j < n && IsNameChar(line[j]))
                    ++j;
                const QString name = line.mid(i, j - i).toString().toLower();
                AddRun(out, i, j - i, m_tags.contains(name) ? attr("reservedword") : attr("unknownword"));
                i = j;
                state = 2;
                continue;
            }
            // In text, an entity reference becomes its own run, with its end found by Entity.
            if (c == QLatin1Char('&')) {
                const int j = Entity(line, i);
                AddRun(out, i, j - i, attr("escapeampersand"));
                i = j;
                continue;
            }
            // Plain text runs to the next space, "<" or "&". The scan starts one past i, so a "<"
            // that does not open a tag still moves the loop forward.
            int j = i + 1;
            while (j < n && !IsSpace(line[j]) && line[j] != QLatin1Char('<') && line[j] != QLatin1Char('&'))
                ++j;
            AddRun(out, i, j - i, attr("text"));
            i = j;
        }
        return state;
    }

private:
    // Emits the run of spaces that starts at i with the given attribute and returns the index
    // after it.
    static int SkipRun(QStringView line, int i, std::vector<Run>& out, int attr) {
        const int j = SkipSpaces(line, i);
        AddRun(out, i, j - i, attr);
        return j;
    }
    // Lowercase tag names; the constructor fills them and const LineRuns only reads them.
    QSet<QString> m_tags;
};

// ---------------------------------------------------------------- XML
// States (low byte): 0 text, 1 comment, 2 CDATA, 3 document type, 4
// document type inside "[...]", 5 processing instruction, 6 inside a tag,
// 7 after "=", 8 double-quoted value, 9 single-quoted value. Bit 8: the
// attribute is a namespace declaration.
class Xml : public Tokenizer {
public:
    // The low byte is the state named above, and bit 8 (0x100) marks a namespace declaration. The
    // bit is set by an "xmlns" name, kept through "=" and the quotes, and cleared by any other
    // attribute name or by closing the tag, so only the value of "xmlns:x='...'" is colored as a
    // namespace value.
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override {
        auto attr = [](const char* name) { return AttributeIndex(20, name); };
        const int n = static_cast<int>(line.size());
        int i = 0;
        // Emits from i to the end of the closing text, inclusive, or to the end of the line. State
        // moves to next only when the close was found. For example, in state 1 with "a -->b", at
        // is 2 and end is 5, so "a -->" is comment, state becomes 0, and "b" is read as text.
        auto until = [&](const char16_t* close, int len, const char* a, int next) {
            const int at = static_cast<int>(line.indexOf(QStringView(close), i));
            const int end = at < 0 ? n : at + len;
            AddRun(out, i, end - i, attr(a));
            i = end;
            if (at >= 0) state = next;
        };
        while (i < n) {
            const int st = state & 0xFF;
            const bool ns = state & 0x100;
            const QChar c = line[i];
            if (st == 1) {
                until(u"-->", 3, "comment", 0);
                continue;
            }
            if (st == 2) {
                until(u"]]>", 3, "cdata-section", 0);
                continue;
            }
            if (st == 5) {
                until(u"?>", 2, "processinginstruction", 0);
                continue;
            }
            // In a document type, "[" switches to state 4, where ">" does not end it, and "]"
            // returns to state 3. In "<!DOCTYPE x [<!ENTITY e 'v'>]>", the ">" after 'v' lies
            // inside the brackets and is passed over, and the last ">" ends the doctype. The whole
            // stretch is one run, and it can go on over lines.
            if (st == 3 || st == 4) {
                const int start = i;
                while (i < n) {
                    const QChar d = line[i++];
                    if (d == QLatin1Char('['))
                        state = 4;
                    else if (d == QLatin1Char(']'))
                        state = 3;
                    else if (d == QLatin1Char('>') && (state & 0xFF) == 3) {
                        state = 0;
                        break;
                    }
                }
                AddRun(out, start, i - start, attr("doctype-section"));
                continue;
            }
            // A quoted attribute value ends at its matching quote and returns to state 6, keeping
            // the namespace bit so the rest of the value on later lines keeps its color.
            if (st == 8 || st == 9) {
                const QChar q = st == 8 ? QLatin1Char('"') : QLatin1Char('\'');
                const int at = static_cast<int>(line.indexOf(q, i));
                const int end = at < 0 ? n : at + 1;
                AddRun(out, i, end - i, ns ? attr("namespaceattributevalue") : attr("attributevalue"));
                i = end;
                if (at >= 0) state = 6;
                continue;
            }
            if (IsSpace(c)) {
                const int j = SkipSpaces(line, i);
                AddRun(out, i, j - i, attr("whitespace"));
                i = j;
                continue;
            }
            if (st == 6 || st == 7) {
                if (c == QLatin1Char('>')) {
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                    state = 0;
                } else if ((c == QLatin1Char('/') || c == QLatin1Char('?')) && i + 1 < n &&
                           line[i + 1] == QLatin1Char('>')) {
                    AddRun(out, i, 2, attr("symbol"));
                    i += 2;
                    state = 0;
                } else if (c == QLatin1Char('=')) {
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                    // "=" keeps the namespace bit so the value that follows gets the namespace
                    // color.
                    state = (state & 0x100) | 7;
                } else if (st == 7 && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
                    AddRun(out, i, 1, ns ? attr("namespaceattributevalue") : attr("attributevalue"));
                    ++i;
                    state = (state & 0x100) | (c == QLatin1Char('"') ? 8 : 9);
                } else {
                    // A character that is not a name character, such as a stray "/" or a quote
                    // outside state 7, becomes a one-character symbol and leaves the state
                    // unchanged. An unquoted word after "=" is scanned here as an attribute name
                    // and returns to state 6.
                    int j = i;
                    while (j < n && IsNameChar(line[j]))
                        ++j;
                    if (j == i) {
                        AddRun(out, i, 1, attr("symbol"));
                        ++i;
                        continue;
                    }
                    const QStringView name = line.mid(i, j - i);
                    // "xmlns" and "xmlns:prefix" are namespace declarations. Any other name clears
                    // bit 8, so a declaration's color does not leak into the next attribute.
                    const bool isNs = name == u"xmlns" || name.startsWith(u"xmlns:");
                    AddRun(out, i, j - i, isNs ? attr("namespaceattributename") : attr("attributename"));
                    i = j;
                    state = isNs ? (0x100 | 6) : 6;
                }
                continue;
            }
            // Text.
            const QStringView rest = line.mid(i);
            if (rest.startsWith(u"<!--")) {
                AddRun(out, i, 4, attr("comment"));
                i += 4;
                state = 1;
                continue;
            }
            if (rest.startsWith(u"<![CDATA[")) {
                AddRun(out, i, 9, attr("cdata-section"));
                i += 9;
                state = 2;
                continue;
            }
            // No run is emitted here and i stays put. On the next turn, state 3 takes "<!" itself
            // into the doctype run.
            if (rest.startsWith(u"<!")) {
                state = 3;
                continue;
            }
            if (rest.startsWith(u"<?")) {
                AddRun(out, i, 2, attr("processinginstruction"));
                i += 2;
                state = 5;
                continue;
            }
            // An element opens with "<" or "</" followed by its name. The name may be empty, as in
            // "<>", and the state moves into the tag either way.
            if (c == QLatin1Char('<')) {
                const int open = i + 1 < n && line[i + 1] == QLatin1Char('/') ? 2 : 1;
                AddRun(out, i, open, attr("symbol"));
                i += open;
                int j = i;
                while (j < n && IsNameChar(line[j]))
                    ++j;
                AddRun(out, i, j - i, attr("elementname"));
                i = j;
                state = 6;
                continue;
            }
            if (c == QLatin1Char('&')) {
                const int j = Entity(line, i);
                AddRun(out, i, j - i, attr("entityreference"));
                i = j;
                continue;
            }
            // Plain text stops at a space, "<" or "&", and always takes at least the character at
            // i.
            int j = i + 1;
            while (j < n && !IsSpace(line[j]) && line[j] != QLatin1Char('<') && line[j] != QLatin1Char('&'))
                ++j;
            AddRun(out, i, j - i, attr("text"));
            i = j;
        }
        return state;
    }
};

} // namespace

// Both factories return one shared instance, constructed on the first call; C++ runs that
// initialization once even when the first calls happen at the same time.
const Tokenizer* HtmlTokenizer() {
    static const Html t;
    return &t;
}
const Tokenizer* XmlTokenizer() {
    static const Xml t;
    return &t;
}

} // namespace Highlight
