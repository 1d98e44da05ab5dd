#pragma once
// Pieces of CSS written from the stored JSON of a paragraph style or a font:
// the project's style sheet and the style settings' preview write them alike.
#include "platform/Json.h"

#include <QString>

namespace CssRules {

// A text placed inside a CSS string: backslashes, quotes and line breaks
// escaped, and "<" too, so the text cannot end the document's style element.
QString CssString(const QString& s);

// "font-weight: bold;", "font-style: italic;", "text-decoration: underline;"
// for the "bold", "cursive" and "underline" members that are true.
QString FontDecorations(const JsonValue& o);

// The declarations of a paragraph style, without braces: colours, font,
// decorations, alignment (0-3), line height, indent, margins, paddings and,
// when any side has a border style, the borders.
QString StyleDeclarations(const JsonValue& s);

} // namespace CssRules
