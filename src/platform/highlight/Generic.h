#pragma once
// A configurable tokenizer for the languages built of words, numbers,
// strings, comments and symbols. Languages with constructs of their own
// derive from it and use its hooks.
#include "platform/highlight/Highlight.h"

#include <QHash>
#include <QString>
#include <vector>

namespace Highlight {

struct BlockDef {
    QString open;
    QString close;
    int attr = 0;
    QChar notFollowedBy = QChar(); // the opening does not count when followed by this character
};

struct StringDef {
    QString open;
    QString close;
    int attr = 0;
    bool backslash = false; // a backslash escapes the next character
    bool doubled = false;   // the closing quote written twice stands for itself
    bool multiline = false; // may run on over line ends
};

struct GenericSpec {
    int lng = 0;
    bool caseSensitive = true;
    std::vector<QString> lineComments;
    std::vector<BlockDef> blocks;   // tried in order, before line comments
    std::vector<StringDef> strings; // tried in order
    QString stringPrefixes;         // letters that may lead a string (r"..", b'..')
    QHash<QString, int> words;      // word (lower case when not case-sensitive) -> attribute
    int comment = -1, ident = -1, number = -1, floatNum = -1, hex = -1, octal = -1, symbol = -1, space = -1;
    int brackets = -1, illegal = -1, directive = -1, variable = -1;
    QString bracketChars = QStringLiteral("()[]{}");
    QString illegalChars;
    QString identStart = QStringLiteral("_"); // besides letters
    QString identPart = QStringLiteral("_");  // besides letters and digits
    QString variablePrefixes;                 // "$@%": a variable name follows
    bool hex0x = false;                       // 0x1F
    bool hexDollar = false;                   // $1F
    bool hexAmpH = false;                     // &H1F
    bool octalLeadingZero = false;            // 017
    bool octal0o = false;                     // 0o17
    bool hashDirective = false;               // '#' first on a line starts a directive
};

class GenericTokenizer : public Tokenizer {
public:
    explicit GenericTokenizer(GenericSpec spec);
    int LineRuns(QStringView line, int state, std::vector<Run>& out) const override;

    static constexpr int kNormal = 0;
    static constexpr int kBlock = 0x100;     // + block index
    static constexpr int kString = 0x200;    // + string index
    static constexpr int kDirective = 0x300; // directive continued with a backslash
    static constexpr int kCustom = 0x400;    // states of derived tokenizers
    static int Base(int state) { return state & 0xFFFF; }
    static int Flags(int state) { return state & ~0xFFFF; }

protected:
    // Called at position i in the normal state before the default scanning;
    // returns true when it consumed text (i advanced).
    virtual bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const;
    // Continues a derived state (Base(state) >= kCustom) from i.
    virtual void Custom(QStringView line, int& i, int& state, std::vector<Run>& out) const;
    // The attribute of a word [start, end); may set flags of the state.
    virtual int WordAttr(QStringView line, int start, int end, int& state) const;
    // The attribute of a symbol character.
    virtual int SymbolAttr(QChar c) const;

    bool StartsAt(QStringView line, int i, QStringView what) const;
    // Scans a number at i; returns its end and sets its attribute.
    int ScanNumber(QStringView line, int i, int& attr) const;
    bool IsIdentStart(QChar c) const;
    bool IsIdentPart(QChar c) const;
    QString Key(QStringView word) const;
    // Continues an open string or block from i; false when the line ended inside it.
    void ContinueString(QStringView line, int& i, int& state, std::vector<Run>& out) const;
    void ContinueBlock(QStringView line, int& i, int& state, std::vector<Run>& out) const;

    GenericSpec s;
};

inline bool IsSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xA0) || c == QLatin1Char('\f');
}
int SkipSpaces(QStringView line, int i);

} // namespace Highlight
