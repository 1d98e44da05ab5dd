// The attributes of every language: their CSS keys and the key of their
// object in the code settings.
#include "platform/highlight/Highlight.h"

#include <QStringList>
#include <cstring>

namespace Highlight {

namespace {
// Filler for the look fields that a fixed look leaves unset; each look here uses it for its second
// field, and kPlain and kBold also for the first.
constexpr qint64 kNone = 536870911;
constexpr FixedLook kPlain{kNone, kNone, false, false};
constexpr FixedLook kBold{kNone, kNone, true, false};
constexpr FixedLook kNavy{8388608, kNone, false, false};
constexpr FixedLook kBlue{16711680, kNone, false, false};
constexpr FixedLook kMaroon{128, kNone, false, false};
constexpr FixedLook kGreen{32768, kNone, false, false};
constexpr FixedLook kTeal{8421376, kNone, false, false};
constexpr FixedLook kRed{255, kNone, false, false};

// Attribute whose settings key is its own name.
constexpr Attribute S(const char* name) {
    // The name pointer doubles as the settings key, so both always hold the same string.
    return {name, name, kPlain};
}
// Attribute stored under another settings key.
constexpr Attribute K(const char* name, const char* key) {
    return {name, key, kPlain};
}
// Attribute without settings key.
constexpr Attribute F(const char* name, FixedLook look) {
    // A null key means there is no settings object for this attribute; the look given here is what
    // styles it.
    return {name, nullptr, look};
}

// "key" and "reservedword" both style the reserved words; "reservedword" is
// applied last, so its object is the one that counts.
const std::vector<Attribute> kBasic = {S("comment"), S("identifier"), S("number"), S("reservedword"),
                                       S("space"),   S("string"),     S("symbol")};

// Builds one table per language index. A token's attribute number is its position in its
// language's table, so inserting or reordering entries changes the number of every later entry.
// Indices not set below keep an empty table.
std::vector<std::vector<Attribute>> buildTables() {
    std::vector<std::vector<Attribute>> t(kLanguageCount);
    // Languages 0, 6, 7 and 19 each get their own copy of the same seven basic attributes.
    t[0] = kBasic;
    t[1] = {S("assembler"),
            S("comment"),
            F("datatype", kBold),
            S("identifier"),
            K("illegalchar", "Invalid"),
            S("number"),
            K("preprocessor", "Direc"),
            S("reservedword"),
            S("space"),
            S("string"),
            S("symbol")};
    t[2] = {S("assembler"),
            S("brackets"),
            S("character"),
            S("comment"),
            S("float"),
            S("hexadecimal"),
            S("identifier"),
            K("illegalchar", "Invalid"),
            S("number"),
            S("octal"),
            K("preprocessor", "Direc"),
            S("reservedword"),
            S("space"),
            S("string"),
            S("symbol")};
    t[3] = {S("area-a-identifier"),
            S("booleanvalue"),
            S("brackets"),
            S("comment"),
            S("debugginglines"),
            S("identifier"),
            K("indicatorarea", "Indicator"),
            S("number"),
            S("preprocessor"),
            S("reservedword"),
            S("sequencenumberarea"),
            S("space"),
            S("string"),
            S("tagarea")};
    t[4] = {S("atrules"),
            K("attribute", "AttributeName"),
            S("colorvalue"),
            S("comment"),
            S("important"),
            S("number"),
            S("property"),
            K("reservedword", "Selector"),
            S("space"),
            S("string"),
            S("symbol"),
            S("text"),
            S("undefinedproperty"),
            S("value")};
    t[5] = {S("basictypes"), S("comment"),      S("identifier"),  S("lace"),  S("operatorandsymbols"),
            S("predefined"), S("reservedword"), S("resultvalue"), S("space"), S("string")};
    t[6] = kBasic;
    t[7] = kBasic;
    t[8] = {S("comment"),    K("escapeampersand", "And"),
            S("identifier"), S("reservedword"),
            S("space"),      S("symbol"),
            S("text"),       K("unknownword", "UndefKey"),
            S("value")};
    // Here "key" is stored under the "reservedword" settings key, so both names share one object.
    t[9] = {S("comment"), K("key", "reservedword"),
            S("number"),  S("section"),
            S("space"),   S("string"),
            S("symbol"),  S("text")};
    t[10] = {S("comment"),    K("documentation", "Document"),
             S("identifier"), K("invalidsymbol", "Invalid"),
             S("number"),     S("reservedword"),
             S("space"),      S("string"),
             S("symbol")};
    t[11] = {S("comment"), S("event"),        S("identifier"), S("nonreservedkeyword"),
             S("number"),  S("reservedword"), S("space"),      K("specialvariable", "SpecVar"),
             S("string"),  S("symbol"),       S("template")};
    // Every attribute of this language has a fixed look and no settings key, so settings never
    // change how it is styled.
    t[12] = {F("attribute", kNavy), F("number", kBlue),  F("reservedword", kBold),
             F("space", kPlain),    F("symbol", kPlain), F("value", kGreen)};
    t[13] = {S("assembler"),   S("character"),  S("comment"), F("datatype", kBold),     S("float"),
             S("hexadecimal"), S("identifier"), S("number"),  F("preprocessor", kTeal), S("reservedword"),
             S("space"),       S("string"),     S("symbol")};
    t[14] = {S("comment"),
             S("identifier"),
             K("illegalchar", "Invalid"),
             S("number"),
             K("operator", "Operator"),
             S("pragma"),
             S("reservedword"),
             S("space"),
             S("string"),
             S("symbol"),
             S("variable")};
    t[15] = {S("comment"), K("documentation", "Document"), S("identifier"), S("number"),  S("reservedword"),
             S("space"),   F("string", kMaroon),           S("symbol"),     S("variable")};
    t[16] = {S("comment"),
             K("documentation", "DocString"),
             S("float"),
             F("hexadecimal", kBlue),
             S("identifier"),
             K("nonreservedkeyword", "NonKey"),
             S("number"),
             F("octal", kBlue),
             S("reservedword"),
             S("space"),
             S("string"),
             S("symbol"),
             F("syntaxerror", kRed),
             K("systemfunctionsandvariables", "system")};
    t[17] = {S("comment"),
             K("conditionalcomment", "ConditionalComment"),
             K("consoleoutput", "ConsoleOutput"),
             S("datatype"),
             K("defaultpackages", "DefaultPackage"),
             K("delimitedidentifier", "DelimitedIdentifier"),
             K("exception", "Exception"),
             S("function"),
             S("identifier"),
             K("key", "reservedword"),
             S("number"),
             K("plsql-reservedword", "PLSQL"),
             S("procname"),
             S("space"),
             S("sqlplus-command"),
             S("string"),
             S("symbol"),
             S("tablename"),
             S("variable")};
    t[18] = {S("comment"),
             S("mathmode"),
             K("roundbracket", "Brace"),
             S("space"),
             K("squarebracket", "brackets"),
             K("tex-command", "ControlSequence"),
             S("text")};
    t[19] = kBasic;
    // This table has no "space" entry; SpaceAttribute falls back to "whitespace", which is index
    // 12 here and keyed "space".
    t[20] = {K("attributename", "AttributeName"),
             K("attributevalue", "AttributeValue"),
             S("cdata-section"),
             S("comment"),
             K("doctype-section", "DocType"),
             K("elementname", "Element"),
             K("entityreference", "EntityRef"),
             S("namespaceattributename"),
             S("namespaceattributevalue"),
             K("processinginstruction", "ProcessingInstruction"),
             S("symbol"),
             S("text"),
             K("whitespace", "space")};
    return t;
}
} // namespace

// The tables are built once, on the first call, as a function-local static. An index out of range
// yields a shared empty table, so callers see size 0.
const std::vector<Attribute>& Attributes(int lng) {
    static const std::vector<std::vector<Attribute>> tables = buildTables();
    static const std::vector<Attribute> none;
    // AttributeIndex, SpaceAttribute and CssKeys all rely on this range check, so a bad language
    // gives them -1 or an empty string.
    if (lng < 0 || lng >= kLanguageCount) return none;
    return tables[lng];
}

// Linear search with strcmp that returns the first match; -1 when the name is absent or the
// language is out of range. name must not be null.
int AttributeIndex(int lng, const char* name) {
    const auto& attrs = Attributes(lng);
    for (size_t i = 0; i < attrs.size(); ++i)
        if (std::strcmp(attrs[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

// For the basic table this gives 4. It returns -1 when neither name exists, and Tokenize then tags
// line breaks with -1.
int SpaceAttribute(int lng) {
    const int i = AttributeIndex(lng, "space");
    return i >= 0 ? i : AttributeIndex(lng, "whitespace");
}

// Names are joined with ';' in table order. The basic table gives
// "comment;identifier;number;reservedword;space;string;symbol".
QString CssKeys(int lng) {
    QStringList keys;
    for (const Attribute& a : Attributes(lng))
        keys << QString::fromLatin1(a.name);
    return keys.join(QLatin1Char(';'));
}

// Runs of zero or negative length are dropped. A run that touches the last run and has the same
// attribute extends it: last {0,3,a} plus (3,4,a) becomes {0,7,a}, while (8,1,a) starts a new run
// because of the gap.
void AddRun(std::vector<Run>& out, int start, int length, int attr) {
    if (length <= 0) return;
    if (!out.empty()) {
        Run& last = out.back();
        if (last.attr == attr && last.start + last.length == start) {
            last.length += length;
            return;
        }
    }
    out.push_back({start, length, attr});
}

// Compacts the runs from index first onward in place, with w as the write index. A surrogate pair
// split between two runs goes wholly to the earlier run. Runs before first are never touched or
// merged into.
void KeepSurrogatePairs(QStringView line, std::vector<Run>& out, size_t first) {
    const int n = static_cast<int>(line.size());
    size_t w = first;
    for (size_t r = first; r < out.size(); ++r) {
        Run run = out[r];
        // A run that begins on a low surrogate gives it to the run before.
        if (w > first && run.length > 0 && run.start > 0 && run.start < n && line[run.start].isLowSurrogate() &&
            line[run.start - 1].isHighSurrogate()) {
            Run& prev = out[w - 1];
            if (prev.start + prev.length == run.start) {
                // For a pair at 1..2 with runs {0,2,a},{2,1,b}, this gives {0,3,a} and an empty b
                // run, which is then dropped.
                ++prev.length;
                ++run.start;
                --run.length;
            }
        }
        if (run.length <= 0) continue;
        // Once a low surrogate has moved, two touching runs with the same attribute can merge.
        if (w > first && out[w - 1].attr == run.attr && out[w - 1].start + out[w - 1].length == run.start)
            out[w - 1].length += run.length;
        else
            out[w++] = run;
    }
    out.resize(w);
}

// Splits the text at "\n", "\r" and "\r\n" and passes each line's end state into the next line's
// call. Line offsets are shifted to text positions, and with no tokenizer the result is empty.
std::vector<Run> Tokenize(int lng, QStringView text) {
    std::vector<Run> out;
    const Tokenizer* tk = TokenizerFor(lng);
    if (!tk) return out;
    const int space = SpaceAttribute(lng);
    int state = 0;
    int pos = 0;
    const int n = static_cast<int>(text.size());
    std::vector<Run> line;
    // The <= condition makes text ending in a line break, and empty text, still get a final
    // empty-line call.
    while (pos <= n) {
        int end = pos;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        line.clear();
        state = tk->Line(text.mid(pos, end - pos), state, line);
        for (const Run& r : line)
            AddRun(out, pos + r.start, r.length, r.attr);
        if (end >= n) break;
        int eol = 1;
        // "\r\n" is one two-character break; a lone '\r' or '\n' is one character.
        if (text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) eol = 2;
        // The break gets the space attribute, so it merges with a trailing space run: in "ab
        // \ncd", a space run {2,1} and the break become {2,2}.
        AddRun(out, end, eol, space);
        pos = end + eol;
    }
    return out;
}

// Gives "name:text" for each run, joined with '|', for example "reservedword:if|space: "; an
// attribute outside the table shows as "?".
QString Describe(int lng, QStringView text, const std::vector<Run>& runs) {
    const auto& attrs = Attributes(lng);
    QStringList parts;
    for (const Run& r : runs) {
        const QString name = r.attr >= 0 && r.attr < static_cast<int>(attrs.size())
                                 ? QString::fromLatin1(attrs[r.attr].name)
                                 : QStringLiteral("?");
        parts << name + QLatin1Char(':') + text.mid(r.start, r.length).toString();
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace Highlight
