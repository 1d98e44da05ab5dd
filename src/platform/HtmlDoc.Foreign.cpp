#include "platform/HtmlDoc.Foreign.h"

#include "platform/HtmlDoc.h"

#include <QSet>

#include <vector>

namespace HtmlForeign {

bool TakesHtml(const GumboElement& e) {
    switch (e.tag_namespace) {
    case GUMBO_NAMESPACE_HTML:
        return true;
    case GUMBO_NAMESPACE_SVG:
        return e.tag == GUMBO_TAG_FOREIGNOBJECT || e.tag == GUMBO_TAG_DESC || e.tag == GUMBO_TAG_TITLE;
    case GUMBO_NAMESPACE_MATHML:
        return e.tag == GUMBO_TAG_MI || e.tag == GUMBO_TAG_MO || e.tag == GUMBO_TAG_MN ||
               e.tag == GUMBO_TAG_MS || e.tag == GUMBO_TAG_MTEXT;
    }
    return true;
}

// When a template, table or select ends (or a select opens inside a select)
// the parser works out its mode again from the open elements, looking at
// their names only: an SVG or MathML element named "head", "td", "template"
// and the like sets the mode of that HTML element (a head's, a cell's, a
// template's with no template open). What follows is then read in the wrong
// mode: it nests elsewhere, grows each time it is read, or trips an assertion
// of the installed parser. Such an element is written as its content (its
// name means nothing in SVG or MathML; its attributes go with it); the rest
// reads back the same.
bool WrittenAsContent(const HtmlNode* n) {
    static const QSet<QString> modeNames = {"html",  "head",  "body",    "frameset", "template",
                                            "table", "tbody", "thead",   "tfoot",    "tr",
                                            "td",    "th",    "caption", "colgroup", "select"};
    if (n->ns() == HtmlNode::Html || !modeNames.contains(n->tag())) return false;
    std::vector<const HtmlNode*> below{n};
    while (!below.empty()) {
        const HtmlNode* e = below.back();
        below.pop_back();
        for (int i = 0; i < e->childCount(); ++i) {
            const HtmlNode* c = e->child(i);
            if (!c->isElement()) continue;
            if (c->ns() == HtmlNode::Html &&
                (c->tag() == QLatin1String("template") || c->tag() == QLatin1String("table") ||
                 c->tag() == QLatin1String("select")))
                return true;
            below.push_back(c);
        }
    }
    return false;
}

QString EndTag(const HtmlNode* n) {
    // An element named "head" whose end the parser implied: an end tag
    // written for it makes the installed parser fail an assertion, and the
    // text would be refused. As the last child it is left to the end tag of
    // its parent, which ends it the same.
    const HtmlNode* parent = n->parent();
    if (n->tag() == QLatin1String("head") && parent && parent->isElement() &&
        parent->child(parent->childCount() - 1) == n)
        return QString();
    // The parser matches an end tag against the start tag's text up to its
    // first white space in the C library's sense, which takes in the
    // vertical tab that a tag name may hold: the end tag is written so, or it
    // would close an element further out.
    QString name = n->tag();
    const qsizetype tab = name.indexOf(QChar(0x0B));
    if (tab > 0) name.truncate(tab);
    return QLatin1String("</") + name + QLatin1Char('>');
}

} // namespace HtmlForeign
