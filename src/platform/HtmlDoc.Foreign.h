#pragma once
// SVG and MathML inside HTML as the installed HTML parser reads them: which
// foreign elements hold HTML, and how the writer writes foreign elements so
// that the text reads back into the same tree.
#include <gumbo.h>

#include <QString>

class HtmlNode;

namespace HtmlForeign {

// Whether HTML elements may stand in this element: HTML ones, and the places
// of SVG and MathML that hold HTML.
bool TakesHtml(const GumboElement& e);

// A foreign element the parser mistakes for the HTML element of its name
// while it holds HTML that makes the parser work out its mode again: markup
// cannot say it, and it is written as its content.
bool WrittenAsContent(const HtmlNode* n);

// The end tag written for a foreign element whose end the text does not
// give; empty when none is to be written.
QString EndTag(const HtmlNode* n);

} // namespace HtmlForeign
