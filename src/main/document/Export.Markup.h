#pragma once
// The start tags of an HTML document read as a browser's tokenizer reads
// them, in one pass and without building the document's tree: for the exports,
// which change only a few tags (the pictures' addresses, the attributes that
// would run script) and write the rest of the text as it is.
//
// Comments, declarations, raw-text elements (style, script, textarea, ...)
// and attribute values hold no tags, as in a browser. Where the reading of
// the text depends on the tree (a raw-text element or CDATA where SVG, MathML
// or a select may be open, script text holding comment markup, a character
// reference this reader does not know in a value it needs) the reading says
// it is not certain, and the caller parses the document instead.
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace ExportMarkup {

struct TAttribute {
    qsizetype from = 0, to = 0;             // the attribute's text, from its name to the end of its value
    qsizetype nameFrom = 0, nameTo = 0;     // its name as written
    qsizetype valueFrom = -1, valueTo = -1; // its value as written, quotes left out (-1: no value)
};

struct TStartTag {
    qsizetype from = 0, to = 0; // from its "<" to just past its ">"
    qsizetype nameFrom = 0, nameTo = 0;
    bool maybeForeign = false; // SVG or MathML may be open around it
    std::vector<TAttribute> attributes;
};

// True when the tag's or attribute's name (as written) is name, letter case aside.
bool NameIs(QStringView html, qsizetype from, qsizetype to, QLatin1String name);

// The value of an attribute as the browser reads it (character references
// decoded; empty when it has none); nothing when it holds a reference this
// reader does not know.
std::optional<QString> Value(QStringView html, const TAttribute& a);

// Calls tag for every start tag of html in text order. False when the
// reading is not certain (see above): what was called is then not to be used.
bool ReadStartTags(QStringView html, const std::function<void(const TStartTag&)>& tag);

// An attribute that runs script: an event handler (on...).
bool IsEventHandler(QStringView name);

// An address that runs script when followed or loaded: javascript:,
// vbscript:, and data: other than a picture (read as a browser reads the
// address: blanks around it and tabs and line ends inside it ignored,
// letter case aside). picture: the address is a picture's own (img src),
// where an SVG picture cannot run script either.
bool IsScriptAddress(const QString& value, bool picture = false);

// The attributes whose value a browser follows or loads as an address.
bool IsAddressAttribute(QStringView name);

struct TEdit {
    qsizetype from = 0, to = 0;
    QString with;
};
// html with each range of edits (in text order, not overlapping) replaced.
QString Spliced(const QString& html, const std::vector<TEdit>& edits);

} // namespace ExportMarkup
