// Tokenizers of COBOL (fixed column areas), CSS, INI files, JSON and TeX.
#include "platform/highlight/Generic.h"
#include "platform/highlight/Languages.h"

#include <QSet>
#include <QStringList>

namespace Highlight {

namespace {

// Splits a space-separated list into a set. SkipEmptyParts ensures that doubled or trailing spaces
// add no empty word.
QSet<QString> WordSet(const char* list) {
    QSet<QString> set;
    for (const QString& w : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        set.insert(w);
    return set;
}

// Emits the run of spaces from i with the given attribute and returns the index after it.
int SpaceRun(QStringView line, int i, int attr, std::vector<Run>& out) {
    const int j = SkipSpaces(line, i);
    AddRun(out, i, j - i, attr);
    return j;
}

// ---------------------------------------------------------------- COBOL
// Columns 1-6 sequence numbers, 7 the indicator, 8-11 area A, 12-72 area B,
// 73-80 the tag area. A literal left open at column 72 goes on in the next
// line after a "-" indicator.
class Cobol : public Tokenizer {
public:
    // The word sets are lowercase; Code lowercases each word before the lookup, so matching
    // ignores case.
    Cobol()
        : m_reserved(WordSet(
              "accept access add advancing after all alphabetic alphanumeric also alter and any are area "
              "areas "
              "ascending assign at author before binary blank block bottom by call cancel character "
              "characters "
              "class close code-set collating comma comp comp-3 computational compute configuration contains "
              "content continue control converting copy corresponding count currency data date date-compiled "
              "date-written day debugging decimal-point declaratives delete delimited delimiter depending "
              "descending display divide division down duplicates dynamic else end end-add end-call "
              "end-compute "
              "end-delete end-divide end-evaluate end-if end-multiply end-perform end-read end-return "
              "end-rewrite "
              "end-search end-start end-string end-subtract end-unstring end-write environment equal error "
              "evaluate exception exit extend fd file file-control filler first for from giving global go "
              "goback "
              "greater high-value high-values i-o i-o-control identification if in index indexed initial "
              "initialize input input-output inspect installation into invalid is just justified key label "
              "leading "
              "left length less linkage lock low-value low-values memory merge mode move multiply native "
              "negative "
              "next no not number numeric object-computer occurs of off on open optional or organization "
              "output "
              "packed-decimal padding perform pic picture pointer positive procedure program program-id "
              "quote "
              "quotes random read record records redefines relative release remainder replacing reserve "
              "return "
              "rewind rewrite right rounded run same sd search section security select sentence separate "
              "sequence "
              "sequential set sign size sort source source-computer space spaces special-names standard "
              "start "
              "status stop string subtract sync synchronized tallying than then through thru time times to "
              "top "
              "trailing type until up upon usage use using value values varying when with working-storage "
              "write "
              "zero zeroes zeros")),
          m_bool(WordSet("true false")), m_pre(WordSet("copy replace exec end-exec")) {}

    // Works by fixed columns. On an 80-character line with "*" in column 7, columns 1-6 become the
    // sequence run, column 7 the indicator, columns 8-72 comment and columns 73-80 the tag area.
    // State 1 or 2 means a literal opened with '"' or "'" is still open. A line of 6 characters or
    // fewer returns the state unchanged, so it does not close that literal.
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override {
        const int n = static_cast<int>(line.size());
        auto attr = [](const char* name) { return AttributeIndex(3, name); };
        const int space = attr("space");
        // Sequence number area.
        const int seqEnd = std::min(n, 6);
        AddRun(out, 0, seqEnd, attr("sequencenumberarea"));
        if (n <= 6) return state;
        const QChar ind = line[6];
        // Code stops at index 72 (column 72 inclusive), and anything past it goes to the tag area
        // at the end.
        const int codeEnd = std::min(n, 72);
        if (ind == QLatin1Char(' '))
            AddRun(out, 6, 1, space);
        else
            AddRun(out, 6, 1, attr("indicatorarea"));
        int i = 7;
        // Comment and debugging lines leave state as it is, so a literal left open before them can
        // still be continued after them.
        if (ind == QLatin1Char('*') || ind == QLatin1Char('/')) {
            AddRun(out, 7, codeEnd - 7, attr("comment"));
            i = codeEnd;
        } else if (ind.toLower() == QLatin1Char('d')) {
            AddRun(out, 7, codeEnd - 7, attr("debugginglines"));
            i = codeEnd;
        } else {
            if (state != 0 && ind != QLatin1Char('-')) state = 0; // a literal not continued ends at its line
            i = Code(line, 7, codeEnd, state, out);
        }
        if (n > 72) AddRun(out, 72, n - 72, attr("tagarea"));
        Q_UNUSED(i);
        return state;
    }

private:
    // Tokenizes from i to end, which is capped at column 72, and sets state when a literal stays
    // open at end. The spaces are measured on line.left(end), so a space run never crosses into
    // the tag area.
    int Code(QStringView line, int i, int end, int& state, std::vector<Run>& out) const {
        auto attr = [](const char* name) { return AttributeIndex(3, name); };
        const int space = attr("space");
        const int str = attr("string");
        // After leading spaces, the next quote reopens the literal with the quote kind stored in
        // state (1 for '"', 2 for "'"), whichever quote character appears. If something else comes
        // first, the continuation is dropped and state becomes 0.
        if (state != 0) {
            // Continued literal: it resumes at the next quote.
            i = SpaceRun(line.left(end), i, space, out);
            if (i < end && (line[i] == QLatin1Char('"') || line[i] == QLatin1Char('\''))) {
                const QChar q = state == 1 ? QLatin1Char('"') : QLatin1Char('\'');
                i = Literal(line, i, i + 1, end, q, state, out);
            } else {
                state = 0;
            }
        }
        while (i < end) {
            const QChar c = line[i];
            if (IsSpace(c)) {
                i = SpaceRun(line.left(end), i, space, out);
                continue;
            }
            // "*>" starts an inline comment that runs to the end of the code area.
            if (c == QLatin1Char('*') && i + 1 < end && line[i + 1] == QLatin1Char('>')) {
                AddRun(out, i, end - i, attr("comment"));
                return end;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                i = Literal(line, i, i + 1, end, c, state, out);
                continue;
            }
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                AddRun(out, i, 1, attr("brackets"));
                ++i;
                continue;
            }
            // A word is made of letters, digits, "-" and "_". Trailing hyphens are given back, but
            // the first character is always kept. "ABC--" gives "ABC", and each hyphen then
            // becomes its own one-character identifier run.
            if (c.isLetterOrNumber()) {
                const int start = i;
                while (i < end && (line[i].isLetterOrNumber() || line[i] == QLatin1Char('-') ||
                                   line[i] == QLatin1Char('_')))
                    ++i;
                while (i > start + 1 && line[i - 1] == QLatin1Char('-'))
                    --i;
                // Decimals: 12.50 (a final period ends the sentence instead).
                bool digits = true;
                // The word counts as a number only if every character in it is a digit.
                for (int k = start; k < i; ++k)
                    digits = digits && line[k].isDigit();
                // "12.50" grows into one number because a digit follows the "."; in "12." at the
                // end of a sentence, the period stays outside.
                if (digits && i + 1 < end && line[i] == QLatin1Char('.') && line[i + 1].isDigit()) {
                    i += 1;
                    while (i < end && line[i].isDigit())
                        ++i;
                }
                // Priority is number, preprocessor, boolean, reserved, then area A. "copy" is in
                // both m_pre and m_reserved and is shown as preprocessor. Indexes 7-10 are columns
                // 8-11, so a word that is not reserved and starts in area A, such as a paragraph
                // name, gets "area-a-identifier".
                const QString w = line.mid(start, i - start).toString().toLower();
                int a = attr("identifier");
                if (digits)
                    a = attr("number");
                else if (m_pre.contains(w))
                    a = attr("preprocessor");
                else if (m_bool.contains(w))
                    a = attr("booleanvalue");
                else if (m_reserved.contains(w))
                    a = attr("reservedword");
                else if (start < 11)
                    a = attr("area-a-identifier");
                AddRun(out, start, i - start, a);
                continue;
            }
            // Any other character, such as "." or "=", is a one-character identifier run.
            AddRun(out, i, 1, attr("identifier"));
            ++i;
        }
        Q_UNUSED(str);
        return i;
    }

    // A literal from `start` (its quote) with text from `from`; sets state when left open.
    int Literal(QStringView line, int start, int from, int end, QChar q, int& state,
                std::vector<Run>& out) const {
        int i = from;
        state = 0;
        while (i < end) {
            if (line[i] == q) {
                if (i + 1 < end && line[i + 1] == q) {
                    i += 2;
                    continue;
                }
                ++i;
                AddRun(out, start, i - start, AttributeIndex(3, "string"));
                return i;
            }
            ++i;
        }
        AddRun(out, start, end - start, AttributeIndex(3, "string"));
        state = q == QLatin1Char('"') ? 1 : 2;
        return end;
    }

    // Lowercase word sets filled by the constructor and only read afterwards.
    QSet<QString> m_reserved, m_bool, m_pre;
};

// ---------------------------------------------------------------- CSS
// State: bit 0 comment; bits 1-4 block depth; bit 5 value part of a
// declaration; bit 6 an at-rule waits for its block; bit 7 inside "[...]" of a
// selector; bits 8.. one bit per depth whose block belongs to an at-rule.
class Css : public Tokenizer {
public:
    // Property names are lowercase; a name not in this set is shown as "undefinedproperty".
    Css()
        : m_props(WordSet(
              "align-content align-items align-self all animation animation-delay animation-direction "
              "animation-duration animation-name background background-attachment background-clip "
              "background-color background-image background-origin background-position background-repeat "
              "background-size border border-bottom border-bottom-color border-bottom-style "
              "border-bottom-width "
              "border-collapse border-color border-left border-left-color border-left-style "
              "border-left-width "
              "border-radius border-right border-right-color border-right-style border-right-width "
              "border-spacing "
              "border-style border-top border-top-color border-top-style border-top-width border-width "
              "bottom "
              "box-shadow box-sizing caption-side clear clip color column-count column-gap columns content "
              "counter-increment counter-reset cursor direction display empty-cells filter flex flex-basis "
              "flex-direction flex-flow flex-grow flex-shrink flex-wrap float font font-family font-size "
              "font-style font-variant font-weight gap grid grid-area grid-column grid-row "
              "grid-template-areas "
              "grid-template-columns grid-template-rows height justify-content left letter-spacing "
              "line-height "
              "list-style list-style-image list-style-position list-style-type margin margin-bottom "
              "margin-left "
              "margin-right margin-top max-height max-width min-height min-width opacity order orphans "
              "outline "
              "outline-color outline-style outline-width overflow overflow-x overflow-y padding "
              "padding-bottom "
              "padding-left padding-right padding-top page-break-after page-break-before page-break-inside "
              "position quotes right src table-layout text-align text-decoration text-indent text-overflow "
              "text-shadow text-transform top transform transition vertical-align visibility white-space "
              "widows "
              "width word-break word-spacing word-wrap z-index")) {}

    // Each turn decodes the depth (at most 15) and whether the block at that depth belongs to an
    // at-rule. Declarations are read only inside a block that is not an at-rule's. In "@media x {
    // a { color: red } }", "@media" sets 0x40, the first "{" makes depth 1 with its bit set so "a"
    // is read as a selector, and the second "{" makes depth 2 without the bit, so "color: red" is
    // a declaration. Bit 8, for depth 0, is never set.
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override {
        auto attr = [](const char* name) { return AttributeIndex(4, name); };
        const int n = static_cast<int>(line.size());
        int i = 0;
        while (i < n) {
            if (state & 1) {
                const int at = static_cast<int>(line.indexOf(u"*/", i));
                const int end = at < 0 ? n : at + 2;
                AddRun(out, i, end - i, attr("comment"));
                i = end;
                if (at >= 0) state &= ~1;
                continue;
            }
            const QChar c = line[i];
            const int depth = (state >> 1) & 0xF;
            const bool atBlock = (state >> (8 + depth)) & 1;
            const bool decl = depth > 0 && !atBlock;
            const bool value = state & 0x20;
            if (IsSpace(c)) {
                i = SpaceRun(line, i, attr("space"), out);
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < n && line[i + 1] == QLatin1Char('*')) {
                state |= 1;
                continue;
            }
            // A backslash skips the next character. A string with no closing quote ends at the
            // line end, since no state bit carries strings, and the min clamps j when a final
            // backslash jumped past n.
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                int j = i + 1;
                while (j < n && line[j] != c)
                    j += line[j] == QLatin1Char('\\') ? 2 : 1;
                j = std::min(j + 1, n);
                AddRun(out, i, j - i, attr("string"));
                i = j;
                continue;
            }
            // Depth is capped at 15 so the 4-bit field never overflows, and blocks nested deeper
            // share the bit of depth 15. The new depth's at-rule bit is cleared first, so a bit
            // left by an earlier block at the same depth is not reused, and set again only if an
            // at-rule was waiting.
            if (c == QLatin1Char('{')) {
                AddRun(out, i, 1, attr("symbol"));
                ++i;
                const int d = std::min(depth + 1, 15);
                state = (state & ~(0xF << 1)) | (d << 1);
                state &= ~(1 << (8 + d));
                if (state & 0x40) state |= 1 << (8 + d);
                state &= ~(0x40 | 0x20 | 0x80);
                continue;
            }
            // "}" clears its own depth's at-rule bit, lowers the depth without going below 0, and
            // ends any value or bracket part.
            if (c == QLatin1Char('}')) {
                AddRun(out, i, 1, attr("symbol"));
                ++i;
                state &= ~(1 << (8 + depth));
                const int d = std::max(depth - 1, 0);
                state = (state & ~(0xF << 1)) | (d << 1);
                state &= ~(0x20 | 0x80);
                continue;
            }
            // 0x40 makes the following prelude be read by the at-rule branch until "{" or ";".
            // Inside a declaration block, the decl branch is tested first, so there 0x40 only
            // marks the next "{".
            if (c == QLatin1Char('@')) {
                int j = i + 1;
                while (j < n && (line[j].isLetterOrNumber() || line[j] == QLatin1Char('-')))
                    ++j;
                AddRun(out, i, j - i, attr("atrules"));
                i = j;
                state |= 0x40;
                continue;
            }
            // ";" ends a declaration's value and also a block-less at-rule such as "@import
            // url(x);".
            if (c == QLatin1Char(';')) {
                AddRun(out, i, 1, attr("symbol"));
                ++i;
                state &= ~(0x20 | 0x40);
                continue;
            }
            if (decl) {
                // Before ":", words are property names; ":" switches to the value part until ";"
                // or "}".
                if (!value) {
                    if (c == QLatin1Char(':')) {
                        AddRun(out, i, 1, attr("symbol"));
                        ++i;
                        state |= 0x20;
                        continue;
                    }
                    if (IsNameChar(c)) {
                        int j = i;
                        while (j < n && IsNameChar(line[j]))
                            ++j;
                        const QString w = line.mid(i, j - i).toString().toLower();
                        AddRun(out, i, j - i,
                               m_props.contains(w) ? attr("property") : attr("undefinedproperty"));
                        i = j;
                        continue;
                    }
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                    continue;
                }
                // "!important" is matched case-insensitively and may have spaces after "!". Any
                // other "!" falls through to the one-character symbol at the end.
                if (c == QLatin1Char('!')) {
                    int j = i + 1;
                    while (j < n && IsSpace(line[j]))
                        ++j;
                    int k = j;
                    while (k < n && line[k].isLetter())
                        ++k;
                    if (line.mid(j, k - j).compare(u"important", Qt::CaseInsensitive) == 0) {
                        AddRun(out, i, k - i, attr("important"));
                        i = k;
                        continue;
                    }
                }
                if (c == QLatin1Char('#')) {
                    int j = i + 1;
                    while (j < n && line[j].isLetterOrNumber())
                        ++j;
                    AddRun(out, i, j - i, attr("colorvalue"));
                    i = j;
                    continue;
                }
                // Units and percent stay in the number, so "-1.5em", "50%" and ".5s" are each one
                // run.
                if (c.isDigit() || ((c == QLatin1Char('.') || c == QLatin1Char('-')) && i + 1 < n &&
                                    line[i + 1].isDigit())) {
                    int j = i + 1;
                    while (j < n && (line[j].isLetterOrNumber() || line[j] == QLatin1Char('.') ||
                                     line[j] == QLatin1Char('%')))
                        ++j;
                    AddRun(out, i, j - i, attr("number"));
                    i = j;
                    continue;
                }
                if (IsNameChar(c)) {
                    int j = i;
                    while (j < n && IsNameChar(line[j]))
                        ++j;
                    // In url(...), everything up to ")" is one text run, including quotes or
                    // slashes, and the ")" is left for the next turn. Without a ")", the rest of
                    // the line is text.
                    const bool url = line.mid(i, j - i).compare(u"url", Qt::CaseInsensitive) == 0 && j < n &&
                                     line[j] == QLatin1Char('(');
                    AddRun(out, i, j - i, attr("value"));
                    i = j;
                    if (url) {
                        AddRun(out, i, 1, attr("symbol"));
                        ++i;
                        int k = i;
                        while (k < n && line[k] != QLatin1Char(')'))
                            ++k;
                        AddRun(out, i, k - i, attr("text"));
                        i = k;
                    }
                    continue;
                }
                AddRun(out, i, 1, attr("symbol"));
                ++i;
                continue;
            }
            // Selectors and at-rule preludes.
            if (state & 0x40) {
                if (c.isDigit()) {
                    int j = i;
                    while (j < n && (line[j].isLetterOrNumber() || line[j] == QLatin1Char('.')))
                        ++j;
                    AddRun(out, i, j - i, attr("number"));
                    i = j;
                } else if (IsNameChar(c)) {
                    int j = i;
                    while (j < n && IsNameChar(line[j]))
                        ++j;
                    AddRun(out, i, j - i, attr("text"));
                    i = j;
                } else {
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                }
                continue;
            }
            // Inside "[...]" of a selector, names are attributes and quotes have already been
            // taken as strings; "]" ends the bracket part.
            if (state & 0x80) {
                if (c == QLatin1Char(']')) {
                    state &= ~0x80;
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                } else if (IsNameChar(c)) {
                    int j = i;
                    while (j < n && IsNameChar(line[j]))
                        ++j;
                    AddRun(out, i, j - i, attr("attribute"));
                    i = j;
                } else {
                    AddRun(out, i, 1, attr("symbol"));
                    ++i;
                }
                continue;
            }
            if (c == QLatin1Char('[')) {
                state |= 0x80;
                AddRun(out, i, 1, attr("symbol"));
                ++i;
                continue;
            }
            // Selector parts include "(" and ")", so "li:nth-child(2)" is one reserved-word run.
            if (IsNameChar(c) || c == QLatin1Char('.') || c == QLatin1Char('#') || c == QLatin1Char(':') ||
                c == QLatin1Char('*')) {
                int j = i + 1;
                while (j < n &&
                       (IsNameChar(line[j]) || line[j] == QLatin1Char('.') || line[j] == QLatin1Char('#') ||
                        line[j] == QLatin1Char(':') || line[j] == QLatin1Char('*') ||
                        line[j] == QLatin1Char('(') || line[j] == QLatin1Char(')')))
                    ++j;
                AddRun(out, i, j - i, attr("reservedword"));
                i = j;
                continue;
            }
            AddRun(out, i, 1, attr("symbol"));
            ++i;
        }
        return state;
    }

private:
    // Narrower than the file-level IsNameChar and hides it within Css: without ":" and ".",
    // "color:red" splits at ":", and ".5" is not read as a name.
    static bool IsNameChar(QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
    }
    QSet<QString> m_props;
};

// ---------------------------------------------------------------- INI
class Ini : public Tokenizer {
public:
    // State is passed back unchanged, so every line stands alone. After the indent, ";" or "#"
    // makes the whole line a comment, "[" starts a section up to "]", and otherwise the first "="
    // splits a key from a value. For "name = 42 ", the key is "name", the space before "=" and the
    // "=" are separate runs, the value "42" is a number, and the trailing space is its own run.
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override {
        auto attr = [](const char* name) { return AttributeIndex(9, name); };
        const int n = static_cast<int>(line.size());
        int i = SpaceRun(line, 0, attr("space"), out);
        if (i >= n) return state;
        const QChar c = line[i];
        if (c == QLatin1Char(';') || c == QLatin1Char('#')) {
            AddRun(out, i, n - i, attr("comment"));
            return state;
        }
        if (c == QLatin1Char('[')) {
            const int close = static_cast<int>(line.indexOf(QLatin1Char(']'), i));
            const int end = close < 0 ? n : close + 1;
            AddRun(out, i, end - i, attr("section"));
            Rest(line, end, out, attr("text"));
            return state;
        }
        const int eq = static_cast<int>(line.indexOf(QLatin1Char('='), i));
        if (eq < 0) {
            Rest(line, i, out, attr("text"));
            return state;
        }
        int keyEnd = eq;
        while (keyEnd > i && IsSpace(line[keyEnd - 1]))
            --keyEnd;
        AddRun(out, i, keyEnd - i, attr("key"));
        AddRun(out, keyEnd, eq - keyEnd, attr("space"));
        AddRun(out, eq, 1, attr("symbol"));
        int v = SpaceRun(line, eq + 1, attr("space"), out);
        int vEnd = n;
        while (vEnd > v && IsSpace(line[vEnd - 1]))
            --vEnd;
        const QStringView value = line.mid(v, vEnd - v);
        int a = attr("text");
        // A value that parses fully as a double, such as "3.5" or "1e3", is a number. An empty
        // value is excluded, and a value wrapped in matching quotes is a string.
        bool ok = false;
        (void)value.toDouble(&ok);
        if (ok && !value.isEmpty())
            a = attr("number");
        else if (value.size() >= 2 &&
                 ((value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"')) ||
                  (value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\''))))
            a = attr("string");
        AddRun(out, v, vEnd - v, a);
        AddRun(out, vEnd, n - vEnd, attr("space"));
        return state;
    }

private:
    // Splits the rest of the line into alternating runs of spaces and non-spaces, with the
    // non-spaces given the attribute passed in.
    static void Rest(QStringView line, int i, std::vector<Run>& out, int text) {
        const int n = static_cast<int>(line.size());
        while (i < n) {
            int j = i;
            const bool sp = IsSpace(line[i]);
            while (j < n && IsSpace(line[j]) == sp)
                ++j;
            AddRun(out, i, j - i, sp ? AttributeIndex(9, "space") : text);
            i = j;
        }
    }
};

// ---------------------------------------------------------------- JSON
class Json : public Tokenizer {
public:
    // Stateless: strings never span lines and the state comes back as it came in. A string
    // followed by ":" on the same line, after optional spaces, is a key; otherwise it is a value,
    // so a key whose colon is on the next line shows as a value.
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override {
        auto attr = [](const char* name) { return AttributeIndex(12, name); };
        const int n = static_cast<int>(line.size());
        int i = 0;
        while (i < n) {
            const QChar c = line[i];
            if (IsSpace(c)) {
                i = SpaceRun(line, i, attr("space"), out);
                continue;
            }
            if (c == QLatin1Char('"')) {
                int j = i + 1;
                while (j < n && line[j] != QLatin1Char('"'))
                    j += line[j] == QLatin1Char('\\') ? 2 : 1;
                j = std::min(j + 1, n);
                const int k = SkipSpaces(line, j);
                const bool isKey = k < n && line[k] == QLatin1Char(':');
                AddRun(out, i, j - i, isKey ? attr("attribute") : attr("value"));
                i = j;
                continue;
            }
            // A number takes digits, ".", "e" or "E", and a sign only right after "e", so
            // "-1.5e+3" is one run.
            if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && line[i + 1].isDigit())) {
                int j = i + 1;
                while (j < n && (line[j].isDigit() || line[j] == QLatin1Char('.') ||
                                 line[j].toLower() == QLatin1Char('e') ||
                                 ((line[j] == QLatin1Char('+') || line[j] == QLatin1Char('-')) &&
                                  line[j - 1].toLower() == QLatin1Char('e'))))
                    ++j;
                AddRun(out, i, j - i, attr("number"));
                i = j;
                continue;
            }
            // Only true, false and null are reserved words; any other bare word is shown as a
            // symbol.
            if (c.isLetter()) {
                int j = i;
                while (j < n && line[j].isLetterOrNumber())
                    ++j;
                const QStringView w = line.mid(i, j - i);
                const bool reserved = w == u"true" || w == u"false" || w == u"null";
                AddRun(out, i, j - i, reserved ? attr("reservedword") : attr("symbol"));
                i = j;
                continue;
            }
            AddRun(out, i, 1, attr("symbol"));
            ++i;
        }
        return state;
    }
};

// ---------------------------------------------------------------- TeX
// State: 0 text, 1 inside $...$, 2 inside $$...$$.
class Tex : public Tokenizer {
public:
    // State 1 is $...$ and state 2 is $$...$$; both carry over line ends. In math, a backslash
    // skips the next character, so "\$" does not close it. In state 2 a single "$" does not close;
    // only "$$" does. A backslash at the end of the line pushes i past n, which the min clamps.
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override {
        auto attr = [](const char* name) { return AttributeIndex(18, name); };
        const int n = static_cast<int>(line.size());
        int i = 0;
        while (i < n) {
            const QChar c = line[i];
            if (state != 0) {
                const int start = i;
                while (i < n) {
                    if (line[i] == QLatin1Char('\\')) {
                        i += 2;
                        continue;
                    }
                    if (line[i] == QLatin1Char('$')) {
                        const int len = state == 2 ? 2 : 1;
                        if (state == 1 || (i + 1 < n && line[i + 1] == QLatin1Char('$'))) {
                            i += len;
                            state = 0;
                            break;
                        }
                    }
                    ++i;
                }
                i = std::min(i, n);
                AddRun(out, start, i - start, attr("mathmode"));
                continue;
            }
            // Only an unescaped "%" starts a comment, because "\%" is consumed first as a
            // two-character command.
            if (c == QLatin1Char('%')) {
                AddRun(out, i, n - i, attr("comment"));
                break;
            }
            // A command is a backslash with its letters, as in "\section", or a backslash with any
            // one character, as in "\\" or "\{". A lone backslash at the line end is a
            // one-character run.
            if (c == QLatin1Char('\\')) {
                int j = i + 1;
                if (j < n && line[j].isLetter()) {
                    while (j < n && line[j].isLetter())
                        ++j;
                } else if (j < n) {
                    ++j;
                }
                AddRun(out, i, j - i, attr("tex-command"));
                i = j;
                continue;
            }
            // "$$" opens display math (state 2) and a single "$" opens inline math (state 1).
            if (c == QLatin1Char('$')) {
                const bool display = i + 1 < n && line[i + 1] == QLatin1Char('$');
                state = display ? 2 : 1;
                AddRun(out, i, display ? 2 : 1, attr("mathmode"));
                i += display ? 2 : 1;
                continue;
            }
            if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
                AddRun(out, i, 1, attr("roundbracket"));
                ++i;
                continue;
            }
            if (c == QLatin1Char('[') || c == QLatin1Char(']')) {
                AddRun(out, i, 1, attr("squarebracket"));
                ++i;
                continue;
            }
            if (IsSpace(c)) {
                i = SpaceRun(line, i, attr("space"), out);
                continue;
            }
            AddRun(out, i, 1, attr("text"));
            ++i;
        }
        return state;
    }
};

} // namespace

const Tokenizer* CobolTokenizer() {
    static const Cobol t;
    return &t;
}
const Tokenizer* CssTokenizer() {
    static const Css t;
    return &t;
}
const Tokenizer* IniTokenizer() {
    static const Ini t;
    return &t;
}
const Tokenizer* JsonTokenizer() {
    static const Json t;
    return &t;
}
const Tokenizer* TexTokenizer() {
    static const Tex t;
    return &t;
}

// Each case number matches the first argument that tokenizer passes to AttributeIndex, for example
// 3 for COBOL and 20 for XML. Numbers without a case go to GenericTokenizerFor.
const Tokenizer* TokenizerFor(int lng) {
    switch (lng) {
    case 3:
        return CobolTokenizer();
    case 4:
        return CssTokenizer();
    case 8:
        return HtmlTokenizer();
    case 9:
        return IniTokenizer();
    case 12:
        return JsonTokenizer();
    case 17:
        return SqlTokenizer();
    case 18:
        return TexTokenizer();
    case 20:
        return XmlTokenizer();
    default:
        return GenericTokenizerFor(lng);
    }
}

} // namespace Highlight
