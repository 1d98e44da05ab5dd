/*
 * Turns one line of source text into attribute runs, driven by a GenericSpec table, and returns a
 * state that carries unfinished constructs to the next line. The state's Base picks what is still
 * open at the start of a line: a derived construct from kCustom, a directive from kDirective,
 * string k from kString + k, or block k from kBlock + k. Flags keeps the rest of the state
 * whenever an open construct is cleared. LineRuns first continues any open construct. Otherwise it
 * tries spaces, the Special hook, a leading '#', block openers, line comments, strings, numbers,
 * variables and words, in that order, and falls back to a single symbol character. Derived
 * tokenizers extend it through Special, Custom and WordAttr.
 */
#include "platform/highlight/Generic.h"

namespace Highlight {

// Returns the first index at or after i that is not a space, or the line length when only spaces
// remain.
int SkipSpaces(QStringView line, int i) {
    while (i < line.size() && IsSpace(line[i]))
        ++i;
    return i;
}

// A negative float, hex or octal attribute means "style as a plain number", so ScanNumber can
// assign these attributes without checking them again.
GenericTokenizer::GenericTokenizer(GenericSpec spec) : s(std::move(spec)) {
    if (s.floatNum < 0) s.floatNum = s.number;
    if (s.hex < 0) s.hex = s.number;
    if (s.octal < 0) s.octal = s.number;
}

// An empty pattern never matches, and neither does one that would run past the line's end; case
// follows the spec.
bool GenericTokenizer::StartsAt(QStringView line, int i, QStringView what) const {
    if (what.isEmpty() || i + what.size() > line.size()) return false;
    return line.mid(i, what.size())
               .compare(what, s.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool GenericTokenizer::IsIdentStart(QChar c) const {
    return c.isLetter() || s.identStart.contains(c);
}
bool GenericTokenizer::IsIdentPart(QChar c) const {
    return c.isLetterOrNumber() || s.identPart.contains(c);
}

// Lowercasing for case-insensitive languages means their words map must hold lowercase keys.
QString GenericTokenizer::Key(QStringView word) const {
    return s.caseSensitive ? word.toString() : word.toString().toLower();
}

bool GenericTokenizer::Special(QStringView, int&, int&, std::vector<Run>&) const {
    return false;
}

void GenericTokenizer::Custom(QStringView line, int& i, int& state, std::vector<Run>& out) const {
    // A derived tokenizer left a state it does not handle: fall back to normal.
    Q_UNUSED(line);
    Q_UNUSED(out);
    Q_UNUSED(i);
    // Only the base part is cleared, so LineRuns's next pass treats the rest of the line as normal
    // text.
    state = Flags(state);
}

// The default looks the word up in the words map and falls back to the identifier attribute;
// derived versions may also change the state.
int GenericTokenizer::WordAttr(QStringView line, int start, int end, int&) const {
    const auto it = s.words.constFind(Key(line.mid(start, end - start)));
    return it != s.words.constEnd() ? it.value() : s.ident;
}

// Brackets are checked before illegal characters, and any code below 32 counts as illegal; a
// negative attribute switches that check off.
int GenericTokenizer::SymbolAttr(QChar c) const {
    if (s.brackets >= 0 && s.bracketChars.contains(c)) return s.brackets;
    if (s.illegal >= 0 && (s.illegalChars.contains(c) || c.unicode() < 32)) return s.illegal;
    return s.symbol;
}

// Returns the index just past the number and sets attr to its kind; tail also takes trailing
// letters, digits and '_', so "10uL" stays one run.
int GenericTokenizer::ScanNumber(QStringView line, int i, int& attr) const {
    const int n = static_cast<int>(line.size());
    auto isHex = [](QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    };
    auto tail = [&](int j) {
        while (j < n && (line[j].isLetterOrNumber() || line[j] == QLatin1Char('_')))
            ++j;
        return j;
    };
    if (s.hex0x && line[i] == QLatin1Char('0') && i + 1 < n && line[i + 1].toLower() == QLatin1Char('x')) {
        attr = s.hex;
        return tail(i + 2);
    }
    if (s.octal0o && line[i] == QLatin1Char('0') && i + 1 < n && line[i + 1].toLower() == QLatin1Char('o')) {
        attr = s.octal;
        return tail(i + 2);
    }
    if (s.hexDollar && line[i] == QLatin1Char('$')) {
        int j = i + 1;
        while (j < n && isHex(line[j]))
            ++j;
        attr = s.hex;
        return j;
    }
    if (s.hexAmpH && line[i] == QLatin1Char('&')) {
        // The i + 2 skips both '&' and the 'h', since LineRuns only comes here for "&h" when
        // hexAmpH is set.
        attr = s.hex;
        return tail(i + 2);
    }
    int j = i;
    while (j < n && line[j].isDigit())
        ++j;
    bool isFloat = false;
    // A point counts only when a digit follows it, so in "1..5" the scan stops after "1" and the
    // range dots stay symbols.
    if (j < n && line[j] == QLatin1Char('.') && j + 1 < n && line[j + 1].isDigit()) {
        isFloat = true;
        j += 1;
        while (j < n && line[j].isDigit())
            ++j;
    }
    // An exponent needs a digit before it (j > i) and after it: "1e5" is a float, while in "1ex"
    // the tail takes "ex" and the number stays plain.
    if (j < n && line[j].toLower() == QLatin1Char('e') && j > i) {
        int k = j + 1;
        if (k < n && (line[k] == QLatin1Char('+') || line[k] == QLatin1Char('-'))) ++k;
        if (k < n && line[k].isDigit()) {
            isFloat = true;
            j = k;
            while (j < n && line[j].isDigit())
                ++j;
        }
    }
    const bool allDigits = !isFloat;
    const int digitsEnd = j;
    j = tail(j);
    // For "017" the attribute is octal; "0" alone and "017L" (the tail moved j past digitsEnd) are
    // plain numbers; ".5" is a float.
    if (isFloat)
        attr = s.floatNum;
    else if (s.octalLeadingZero && allDigits && digitsEnd - i > 1 && line[i] == QLatin1Char('0') &&
             j == digitsEnd)
        attr = s.octal;
    else
        attr = s.number;
    return j;
}

// Continues string Base(state) - kString from i: a backslash skips the next character, and a
// doubled closer stays inside the string.
void GenericTokenizer::ContinueString(QStringView line, int& i, int& state, std::vector<Run>& out) const {
    const StringDef& d = s.strings[Base(state) - kString];
    const int n = static_cast<int>(line.size());
    const int start = i;
    while (i < n) {
        if (d.backslash && line[i] == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (StartsAt(line, i, d.close)) {
            if (d.doubled && StartsAt(line, i + d.close.size(), d.close)) {
                i += 2 * d.close.size();
                continue;
            }
            i += d.close.size();
            AddRun(out, start, i - start, d.attr);
            state = Flags(state);
            return;
        }
        ++i;
    }
    // A backslash as the last character makes i jump past n, so i is set back to n here.
    i = n;
    AddRun(out, start, n - start, d.attr);
    // A backslash at the end of a line continues the string in C-like languages.
    const bool continued = d.backslash && n > start && line[n - 1] == QLatin1Char('\\');
    // An unclosed string that is neither multiline nor continued ends with the line, so the next
    // line starts in normal text.
    if (!d.multiline && !continued) state = Flags(state);
}

void GenericTokenizer::ContinueBlock(QStringView line, int& i, int& state, std::vector<Run>& out) const {
    const BlockDef& b = s.blocks[Base(state) - kBlock];
    const int start = i;
    const int at =
        static_cast<int>(line.indexOf(b.close, i, s.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive));
    if (at < 0) {
        i = static_cast<int>(line.size());
        AddRun(out, start, i - start, b.attr);
        return;
    }
    i = at + static_cast<int>(b.close.size());
    AddRun(out, start, i - start, b.attr);
    state = Flags(state);
}

// Every branch either moves i forward or changes the state, so each pass makes progress.
int GenericTokenizer::LineRuns(QStringView line, int state, std::vector<Run>& out) const {
    const int n = static_cast<int>(line.size());
    int i = 0;
    bool firstToken = true;
    while (i < n) {
        const int base = Base(state);
        if (base >= kCustom) {
            const int before = i;
            Custom(line, i, state, out);
            if (i == before && Base(state) >= kCustom) break; // line ended inside the derived state
            continue;
        }
        // A directive runs up to the first line comment or block opener. Its trailing spaces go to
        // the space attribute, and these searches are always case-sensitive.
        if (base >= kDirective) {
            const int start = i;
            int end = n;
            for (const QString& lc : s.lineComments) {
                const int at = static_cast<int>(line.indexOf(lc, i));
                if (at >= 0 && at < end) end = at;
            }
            for (const BlockDef& b : s.blocks) {
                const int at = static_cast<int>(line.indexOf(b.open, i));
                if (at >= 0 && at < end) end = at;
            }
            int textEnd = end;
            while (textEnd > start && IsSpace(line[textEnd - 1]))
                --textEnd;
            AddRun(out, start, textEnd - start, s.directive);
            AddRun(out, textEnd, end - textEnd, s.space);
            i = end;
            state = Flags(state);
            // A backslash at the very end keeps the next line inside the directive.
            if (end == n && n > 0 && line[n - 1] == QLatin1Char('\\')) state |= kDirective;
            continue;
        }
        if (base >= kString) {
            ContinueString(line, i, state, out);
            continue;
        }
        if (base >= kBlock) {
            ContinueBlock(line, i, state, out);
            continue;
        }
        const QChar c = line[i];
        if (IsSpace(c)) {
            const int j = SkipSpaces(line, i);
            AddRun(out, i, j - i, s.space);
            i = j;
            continue;
        }
        if (Special(line, i, state, out)) {
            firstToken = false;
            continue;
        }
        // A '#' counts only as the first token. i is not moved, so on the next pass the directive
        // branch takes the '#' into its run.
        if (firstToken && s.hashDirective && c == QLatin1Char('#')) {
            state = Flags(state) | kDirective;
            firstToken = false;
            continue;
        }
        firstToken = false;
        bool matched = false;
        // Block openers are tried in spec order and the first one wins, ahead of line comments. An
        // opener directly followed by notFollowedBy is skipped. The opener run and the body run
        // that ContinueBlock adds on the next pass share an attribute and touch, so AddRun merges
        // them.
        for (size_t b = 0; b < s.blocks.size() && !matched; ++b) {
            const BlockDef& d = s.blocks[b];
            if (!StartsAt(line, i, d.open)) continue;
            const int after = i + static_cast<int>(d.open.size());
            if (!d.notFollowedBy.isNull() && after < n && line[after] == d.notFollowedBy) continue;
            AddRun(out, i, after - i, d.attr);
            i = after;
            state = Flags(state) | (kBlock + static_cast<int>(b));
            matched = true;
        }
        if (matched) continue;
        for (const QString& lc : s.lineComments) {
            if (StartsAt(line, i, lc)) {
                AddRun(out, i, n - i, s.comment);
                i = n;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        // The runs ContinueString writes into tmp are thrown away; one run from the opener to
        // where the string stopped replaces them, and an open multiline string keeps its state.
        for (size_t k = 0; k < s.strings.size() && !matched; ++k) {
            const StringDef& d = s.strings[k];
            if (!StartsAt(line, i, d.open)) continue;
            const int start = i;
            i += static_cast<int>(d.open.size());
            state = Flags(state) | (kString + static_cast<int>(k));
            std::vector<Run> tmp;
            ContinueString(line, i, state, tmp);
            AddRun(out, start, i - start, d.attr);
            matched = true;
        }
        if (matched) continue;
        if (c.isDigit() ||
            // ".5" is a number, but not the "." that ends a range "0..9".
            (c == QLatin1Char('.') && i + 1 < n && line[i + 1].isDigit() && s.floatNum != s.symbol &&
             (i == 0 || line[i - 1] != QLatin1Char('.'))) ||
            (s.hexDollar && c == QLatin1Char('$') && i + 1 < n && line[i + 1].isLetterOrNumber()) ||
            (s.hexAmpH && c == QLatin1Char('&') && i + 1 < n && line[i + 1].toLower() == QLatin1Char('h'))) {
            // The condition above lets ScanNumber's '$' and '&' branches run only where the prefix
            // was checked; when floats share the symbol attribute, a leading '.' stays a symbol.
            int attr = s.number;
            const int j = ScanNumber(line, i, attr);
            AddRun(out, i, j - i, attr);
            i = j;
            continue;
        }
        // A prefix character followed by an identifier or '{' starts a variable.
        if (s.variable >= 0 && s.variablePrefixes.contains(c) && i + 1 < n &&
            (IsIdentStart(line[i + 1]) || line[i + 1] == QLatin1Char('{'))) {
            int j = i + 1;
            while (j < n && IsIdentPart(line[j]))
                ++j;
            // If the '{' is not an identifier part, it is taken so the run is never just the
            // prefix; "${x}" yields "${" as the variable run.
            if (j == i + 1) ++j;
            AddRun(out, i, j - i, s.variable);
            i = j;
            continue;
        }
        if (IsIdentStart(c)) {
            int j = i + 1;
            while (j < n && IsIdentPart(line[j]))
                ++j;
            // A short run of prefix letters directly before a quote leads a string.
            if (!s.stringPrefixes.isEmpty() && j - i <= 2 && j < n) {
                // If, say, stringPrefixes held 'r' and 'b', "rb'x'" would become a single string
                // run instead of a word and a string.
                bool allPrefix = true;
                for (int k = i; k < j; ++k)
                    allPrefix = allPrefix && s.stringPrefixes.contains(line[k]);
                if (allPrefix) {
                    for (size_t k = 0; k < s.strings.size(); ++k) {
                        if (!StartsAt(line, j, s.strings[k].open)) continue;
                        const int start = i;
                        i = j + static_cast<int>(s.strings[k].open.size());
                        state = Flags(state) | (kString + static_cast<int>(k));
                        std::vector<Run> tmp;
                        ContinueString(line, i, state, tmp);
                        AddRun(out, start, i - start, s.strings[k].attr);
                        matched = true;
                        break;
                    }
                }
            }
            if (matched) continue;
            const int attr = WordAttr(line, i, j, state);
            AddRun(out, i, j - i, attr);
            i = j;
            continue;
        }
        // Consecutive characters with the same symbol attribute merge into one run through AddRun.
        AddRun(out, i, 1, SymbolAttr(c));
        ++i;
    }
    // Tokenize passes this state into the next line's call.
    return state;
}

} // namespace Highlight
