#pragma once
// Headless syntax highlighting of the 21 code languages: a text is split into
// runs, each tagged with one attribute of its language. The attribute names are
// the keys of the CSS classes of code listings ("<prefix>-<name>"), so the
// same runs feed the code editor, listing HTML and the exports.
//
// Tokenizing works line by line: every line starts in the state the previous
// line ended in (open block comments, multi-line strings, markup, ...).
#include <QString>
#include <QStringView>
#include <vector>

namespace Highlight {

constexpr int kLanguageCount = 21;

// One run: [start, start + length) of the text, with an attribute index into
// Attributes(lng).
struct Run {
    int start = 0;
    int length = 0;
    int attr = 0;
    bool operator==(const Run&) const = default;
};

// How an attribute looks where the code settings have no key for it.
struct FixedLook {
    qint64 fcolor;
    qint64 bcolor;
    bool bold;
    bool italic;
};

struct Attribute {
    const char* name;        // CSS key, e.g. "reservedword"
    const char* settingsKey; // key of its object in the code settings; nullptr: fixed look
    FixedLook look;          // used when settingsKey is nullptr
};

// The attributes of a language, in the order of its CSS keys. Empty for an
// index outside 0..20.
const std::vector<Attribute>& Attributes(int lng);
// Index of a named attribute of a language, -1 when it has none of that name.
int AttributeIndex(int lng, const char* name);
// The attribute used for blanks and line ends ("space" or "whitespace").
int SpaceAttribute(int lng);
// The CSS keys of a language joined by ";".
QString CssKeys(int lng);

// Moves every run boundary that falls between the two halves of a surrogate
// pair (an emoji, say) after the pair, for the runs of line from out[first] on.
void KeepSurrogatePairs(QStringView line, std::vector<Run>& out, size_t first);

class Tokenizer {
public:
    virtual ~Tokenizer() = default;
    // Appends the runs of one line (without its line end), starting in `state`;
    // returns the state at its end. Runs cover the whole line in order, and
    // no run ends inside a surrogate pair.
    int Line(QStringView line, int state, std::vector<Run>& out) const {
        const size_t first = out.size();
        const int next = LineRuns(line, state, out);
        KeepSurrogatePairs(line, out, first);
        return next;
    }

protected:
    // The language's own splitting of a line (see Line).
    virtual int LineRuns(QStringView line, int state, std::vector<Run>& out) const = 0;
};

// The tokenizer of a language; nullptr for an index outside 0..20.
const Tokenizer* TokenizerFor(int lng);

// Runs of a whole text (any of "\n", "\r\n", "\r" as line ends). Line ends are
// runs of the space attribute; neighbouring runs of one attribute are joined.
std::vector<Run> Tokenize(int lng, QStringView text);

// "attr:text|attr:text|..." of the runs (for diagnostics and tests).
QString Describe(int lng, QStringView text, const std::vector<Run>& runs);

// Helper of the tokenizers: appends a run, joining it to the previous one
// when both have the same attribute and touch.
void AddRun(std::vector<Run>& out, int start, int length, int attr);

} // namespace Highlight
