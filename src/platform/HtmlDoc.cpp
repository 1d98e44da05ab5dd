#include "platform/HtmlDoc.h"

#include "platform/HtmlDoc.Foreign.h"

#include <gumbo.h>

#include <QHash>
#include <QSet>

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

const QSet<QString>& voidElements() {
    static const QSet<QString> s = {"area",   "base",  "br",     "col",      "embed",   "hr",
                                    "img",    "input", "keygen", "link",     "meta",    "param",
                                    "source", "track", "wbr",    "basefont", "bgsound", "frame"};
    return s;
}

bool isRawTextParent(const HtmlNode* n) {
    if (!n || !n->isElement() || n->ns() != HtmlNode::Html) return false;
    static const QSet<QString> s = {"style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext"};
    return s.contains(n->tag());
}

QString fromPiece(const GumboStringPiece& p) {
    return QString::fromUtf8(p.data, qsizetype(p.length));
}

QString startTagText(const QString& orig);

// White space as the HTML tokenizer knows it (not U+00A0).
bool isHtmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') ||
           c == QLatin1Char('\r');
}

// Lower case as the HTML tokenizer makes it: ASCII letters only ("É" stays).
QString asciiLower(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return s;
}

QString elementName(const GumboElement& e) {
    QString name;
    if (e.tag != GUMBO_TAG_UNKNOWN) {
        name = QString::fromUtf8(gumbo_normalized_tagname(e.tag));
    } else if (e.original_tag.length > 0) {
        const QString orig = startTagText(fromPiece(e.original_tag));
        qsizetype cut = 1;
        while (cut < orig.size() && !isHtmlSpace(orig[cut]) && orig[cut] != QLatin1Char('/') &&
               orig[cut] != QLatin1Char('>'))
            ++cut;
        name = asciiLower(orig.mid(1, cut - 1));
    }
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
        const QByteArray lower = asciiLower(name).toUtf8();
        const GumboStringPiece piece{lower.constData(), size_t(lower.size())};
        if (const char* svg = gumbo_normalize_svg_tagname(&piece)) name = QString::fromUtf8(svg);
    }
    return name;
}

QString attrName(const GumboAttribute* a) {
    const QString n = QString::fromUtf8(a->name);
    switch (a->attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
        return QStringLiteral("xlink:") + n;
    case GUMBO_ATTR_NAMESPACE_XML:
        return QStringLiteral("xml:") + n;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
        return n == QLatin1String("xmlns") ? n : QStringLiteral("xmlns:") + n;
    default:
        return n;
    }
}

// True when tag text written as it was read opens an element of this name.
bool startTagNames(const QString& text, const QString& tag) {
    if (text.size() < tag.size() + 2 || text[0] != QLatin1Char('<')) return false;
    if (QStringView(text).mid(1, tag.size()).compare(tag, Qt::CaseInsensitive) != 0) return false;
    const QChar after = text[tag.size() + 1];
    return after == QLatin1Char('>') || after == QLatin1Char('/') || isHtmlSpace(after);
}

// The start tag inside the text the parser kept for it: a stray "</>" before
// it is dropped by the parser but left in that text.
QString startTagText(const QString& orig) {
    qsizetype lt = orig.indexOf(QLatin1Char('<'));
    while (lt >= 0 && lt + 1 < orig.size()) {
        const QChar c = orig[lt + 1];
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return lt == 0 ? orig : orig.mid(lt);
        lt = orig.indexOf(QLatin1Char('<'), lt + 1);
    }
    return orig;
}

// True when "</script>" after this script text would not end the script: the
// text ends inside "<!--<script>", where the parser takes an end tag for text.
bool scriptEndTagIgnored(const QString& t) {
    if (!t.contains(QLatin1String("<!--"))) return false;
    enum { Data, Escaped, DoubleEscaped } state = Data;
    auto tagAt = [&](qsizetype i, QLatin1String open) {
        if (QStringView(t).mid(i, open.size()).compare(open, Qt::CaseInsensitive) != 0) return false;
        const qsizetype after = i + open.size();
        return after < t.size() && (isHtmlSpace(t[after]) || t[after] == QLatin1Char('/') || t[after] == QLatin1Char('>'));
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (state == Data) {
            if (t.mid(i, 4) == QLatin1String("<!--")) {
                state = Escaped;
                i += 3;
            }
        } else if (t.mid(i, 3) == QLatin1String("-->")) {
            state = Data;
            i += 2;
        } else if (state == Escaped && tagAt(i, QLatin1String("<script"))) {
            state = DoubleEscaped;
        } else if (state == DoubleEscaped && tagAt(i, QLatin1String("</script"))) {
            state = Escaped;
        }
    }
    return state == DoubleEscaped;
}

// The name of an end tag as the tokenizer reads it: up to HTML white space,
// "/" or ">", ASCII letters in lower case.
QString endTagName(const GumboStringPiece& endTag) {
    const QString t = fromPiece(endTag);
    if (!t.startsWith(QLatin1String("</")) || !t.endsWith(QLatin1Char('>'))) return QString();
    qsizetype cut = 2;
    while (cut < t.size() && !isHtmlSpace(t[cut]) && t[cut] != QLatin1Char('/') && t[cut] != QLatin1Char('>'))
        ++cut;
    return asciiLower(t.mid(2, cut - 2));
}

bool endsTablePart(const QString& name) {
    static const QSet<QString> s = {"table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption"};
    return s.contains(name);
}

// True when the end tag text is the plain end tag of an element of this name
// (HTML white space around the name allowed, ASCII letters in any case). The
// parser hands every element it closes the end tag being read, also the ones
// it closes only on the way to an outer element: an end tag such as
// "</i\v>", which names another element, is not the element's own.
bool endTagMatches(const GumboStringPiece& endTag, const QString& tag) {
    const QString t = fromPiece(endTag);
    if (!t.startsWith(QLatin1String("</")) || !t.endsWith(QLatin1Char('>'))) return false;
    qsizetype from = 2, to = t.size() - 1;
    while (from < to && isHtmlSpace(t[from])) ++from;
    while (to > from && isHtmlSpace(t[to - 1])) --to;
    return asciiLower(t.mid(from, to - from)) == asciiLower(tag);
}

GumboTag contextTag(const HtmlNode* n) {
    if (!n || !n->isElement()) return GUMBO_TAG_BODY;
    const QByteArray t = n->tag().toUtf8();
    GumboTag tag = gumbo_tag_enum(t.constData());
    if (tag == GUMBO_TAG_UNKNOWN || tag == GUMBO_TAG_HTML) return GUMBO_TAG_BODY;
    return tag;
}

GumboNamespaceEnum contextNs(const HtmlNode* n) {
    if (!n || !n->isElement()) return GUMBO_NAMESPACE_HTML;
    return n->ns() == HtmlNode::Svg      ? GUMBO_NAMESPACE_SVG
           : n->ns() == HtmlNode::MathMl ? GUMBO_NAMESPACE_MATHML
                                         : GUMBO_NAMESPACE_HTML;
}

// Limits of the pre-scan below: deeper markup, or markup that would make the
// parser rebuild that many formatting elements, is refused before parsing.
constexpr int kMaxOpenDepth = 10000;
constexpr qint64 kMaxRebuiltFormatting = 2000000;

bool isFormattingTag(const QByteArray& t) {
    static const QSet<QByteArray> s = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                       "nobr", "s", "small", "strike", "strong", "tt",   "u"};
    return s.contains(t);
}

// Elements whose end tag may be left out: the parser closes them itself, so
// they never pile up.
bool hasOptionalEnd(const QByteArray& t) {
    static const QSet<QByteArray> s = {"p",     "li",    "dt",    "dd",       "td",       "th", "tr",
                                       "thead", "tbody", "tfoot", "option",   "optgroup", "rp", "rt",
                                       "html",  "head",  "body",  "colgroup", "caption"};
    return s.contains(t);
}

// Elements that bound the formatting elements open around them.
bool boundsFormatting(GumboTag t) {
    return t == GUMBO_TAG_APPLET || t == GUMBO_TAG_OBJECT || t == GUMBO_TAG_MARQUEE || t == GUMBO_TAG_TEMPLATE ||
           t == GUMBO_TAG_TD || t == GUMBO_TAG_TH || t == GUMBO_TAG_CAPTION;
}

bool isRawTextTag(const QByteArray& t) {
    static const QSet<QByteArray> s = {"script", "style",   "textarea", "title",    "xmp",
                                       "iframe", "noembed", "noframes", "noscript", "plaintext"};
    return s.contains(t);
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One linear pass over the markup that follows the open tags as a parser
// would, roughly: how deep they go, and how many formatting elements the
// parser would have to open again at later tags (it reopens every formatting
// element still open when a block closed it, so a long run of unclosed <b>
// before paragraphs costs the square of its length). Both only estimate; the
// estimate errs on the high side for unusual markup and on the low side never
// by much for the patterns that blow up.
void checkNesting(const QByteArray& html) {
    struct Open {
        QByteArray tag;
        bool formatting;
        QByteArray startTag; // formatting elements: the start tag as written
    };
    std::vector<Open> stack;
    QHash<QByteArray, int> openByName;
    QHash<QByteArray, int> openByStartTag; // open formatting elements by their start tag
    int formatting = 0;
    qint64 rebuilt = 0;
    const char* p = html.constData();
    const char* end = p + html.size();
    auto tagName = [&](const char*& q) {
        QByteArray name;
        while (q < end && *q != '>' && *q != '/' && *q != ' ' && *q != '\t' && *q != '\n' && *q != '\r' &&
               *q != '\f')
            name += char(*q >= 'A' && *q <= 'Z' ? *q + 32 : *q), ++q;
        return name;
    };
    // Past the ">" of a tag, quotes respected; true when it ended with "/>".
    auto skipTag = [&](const char*& q) {
        char quote = 0;
        char last = 0;
        while (q < end) {
            const char c = *q++;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return last == '/';
            }
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') last = c;
        }
        return false;
    };
    // Closes the nearest open element of the name with all above it.
    auto popTo = [&](const QByteArray& name) {
        for (size_t i = stack.size(); i-- > 0;)
            if (stack[i].tag == name) {
                while (stack.size() > i) {
                    if (stack.back().formatting) {
                        --formatting;
                        --openByStartTag[stack.back().startTag];
                    }
                    --openByName[stack.back().tag];
                    stack.pop_back();
                }
                return;
            }
    };
    while (p < end) {
        p = static_cast<const char*>(memchr(p, '<', size_t(end - p)));
        if (!p) break;
        if (end - p >= 4 && memcmp(p, "<!--", 4) == 0) {
            const QByteArrayView rest(p + 4, end - p - 4);
            const qsizetype close = rest.indexOf("-->");
            if (close < 0) break;
            p += 4 + close + 3;
            continue;
        }
        if (end - p >= 2 && (p[1] == '!' || p[1] == '?')) {
            p += 2;
            skipTag(p);
            continue;
        }
        if (end - p >= 3 && p[1] == '/' && isAsciiLetter(p[2])) {
            const char* q = p + 2;
            const QByteArray name = tagName(q);
            skipTag(q);
            p = q;
            // The nearest open element of that name closes with all above it
            // (looked for only when one is open, so each search costs what it pops).
            if (openByName.value(name) > 0) popTo(name);
            continue;
        }
        if (end - p < 2 || !isAsciiLetter(p[1])) {
            ++p;
            continue;
        }
        const char* q = p + 1;
        const QByteArray name = tagName(q);
        const bool selfClosed = skipTag(q);
        const char* tagStart = p;
        p = q;
        if (isRawTextTag(name)) {
            // Its content is text up to its end tag.
            const QByteArray close = "</" + name;
            const char* r = p;
            bool found = false;
            while (end - r >= close.size()) {
                r = static_cast<const char*>(memchr(r, '<', size_t(end - r)));
                if (!r || end - r < close.size()) break;
                if (QByteArrayView(r, close.size()).compare(close, Qt::CaseInsensitive) == 0) {
                    found = true;
                    break;
                }
                ++r;
            }
            if (!found) break;
            p = r;
            continue;
        }
        // Formatting elements do not reach across table cells.
        if (name == "td" || name == "th" || name == "tr" || name == "caption" || name == "table")
            while (!stack.empty() && stack.back().formatting) {
                --formatting;
                --openByStartTag[stack.back().startTag];
                --openByName[stack.back().tag];
                stack.pop_back();
            }
        // A link or nobr closes the one still open (links are often left open
        // as anchors).
        if ((name == "a" || name == "nobr") && openByName.value(name) > 0) popTo(name);
        const bool isFormatting = isFormattingTag(name);
        if (!isFormatting) rebuilt += formatting;
        if (rebuilt > kMaxRebuiltFormatting)
            throw HtmlTooDeepError(QStringLiteral("El HTML tiene demasiados elementos de formato sin cerrar "
                                                  "para leerlo."));
        if (selfClosed || HtmlIsVoidElement(QString::fromLatin1(name)) || hasOptionalEnd(name)) continue;
        QByteArray startTag;
        if (isFormatting) {
            // Like the parser, keep no more than three equal formatting
            // elements: a <font> opened anew in every paragraph stays cheap.
            startTag = QByteArray(tagStart, q - tagStart);
            if (openByStartTag.value(startTag) >= 3) continue;
            ++openByStartTag[startTag];
            ++formatting;
        }
        stack.push_back({name, isFormatting, startTag});
        ++openByName[name];
        if (int(stack.size()) > kMaxOpenDepth)
            throw HtmlTooDeepError(QStringLiteral("El HTML tiene más de %1 elementos anidados; no se puede "
                                                  "leer.")
                                       .arg(kMaxOpenDepth));
    }
}

// The installed gumbo is built with its assertions on, and some misnested
// foreign content (an svg or math element holding markup named like the
// table or head elements) trips one of them in the middle of a parse: the
// process would abort. A parse runs under a guard: an abort raised inside it
// comes back here, the parse counts as failed (what gumbo had built is left
// behind) and the text is refused like markup nested too deep. Any other
// abort goes on to the handler that was there before.
thread_local sigjmp_buf* t_parseGuard = nullptr;
struct sigaction g_previousAbort;

extern "C" void onAbortDuringParse(int sig) {
    if (sigjmp_buf* guard = t_parseGuard) {
        t_parseGuard = nullptr;
        siglongjmp(*guard, 1);
    }
    if (g_previousAbort.sa_handler != SIG_IGN && g_previousAbort.sa_handler != SIG_DFL) {
        g_previousAbort.sa_handler(sig);
        return;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

GumboOutput* guardedParse(const GumboOptions* opts, const QByteArray& utf8) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction sa = {};
        sa.sa_handler = onAbortDuringParse;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGABRT, &sa, &g_previousAbort);
    });
    sigjmp_buf guard;
    if (sigsetjmp(guard, 1) != 0)
        throw HtmlTooDeepError(QStringLiteral("El HTML tiene elementos mal anidados que no se pueden leer."));
    t_parseGuard = &guard;
    GumboOutput* out = gumbo_parse_with_options(opts, utf8.constData(), size_t(utf8.size()));
    t_parseGuard = nullptr;
    return out;
}

GumboOptions parseOptions() {
    GumboOptions opts = kGumboDefaultOptions;
    // Each recorded parse error keeps a copy of the open elements: with deep
    // unclosed markup that alone grows with the square of the depth.
    opts.max_errors = 0;
    return opts;
}

} // namespace

// Turns gumbo's tree into ours.
struct HtmlBuilder {
    bool keepPositions = true;
    const char* buffer = nullptr; // the parsed text, for text runs that began with CR LF
    size_t length = 0;            // its length in bytes

    // Elements nested deeper than this are laid out flat at this depth, as the
    // browser's own parser does, so no walk of the tree can exhaust the stack.
    static constexpr int kMaxDepth = 512;
    int depth = 0;
    bool rearranged = false; // the parser moved, cloned or foster-parented nodes
    static void setRearranged(HtmlNode* document) { document->m_rearranged = true; }

    std::unique_ptr<HtmlNode> convert(const GumboNode* g, bool withChildren = true) {
        auto n = std::make_unique<HtmlNode>();
        switch (g->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            if (g->parse_flags & GUMBO_INSERTION_FOSTER_PARENTED) rearranged = true;
            n->m_type = HtmlNode::Text;
            n->m_text = QString::fromUtf8(g->v.text.text);
            if (keepPositions && g->parse_flags == GUMBO_INSERTION_NORMAL) {
                GumboStringPiece piece = g->v.text.original_text;
                // The parser reports a CR LF run from its LF.
                if (buffer && piece.length > 0 && piece.data > buffer && piece.data[0] == '\n' &&
                    piece.data[-1] == '\r') {
                    --piece.data;
                    ++piece.length;
                }
                QString orig = fromPiece(piece);
                // A text run that ends the content of a form also holds the end tag.
                if (g->parse_flags == GUMBO_INSERTION_NORMAL && orig.contains(QLatin1Char('<'))) {
                    const qsizetype end = orig.indexOf(QLatin1String("</form"), 0, Qt::CaseInsensitive);
                    if (end > 0) orig.truncate(end);
                }
                if (!orig.isEmpty() && !orig.contains(QLatin1Char('<'))) n->m_origText = orig;
            }
            return n;
        case GUMBO_NODE_CDATA:
            rearranged = true;
            n->m_type = HtmlNode::CData;
            n->m_text = QString::fromUtf8(g->v.text.text);
            return n;
        case GUMBO_NODE_COMMENT:
            n->m_type = HtmlNode::Comment;
            n->m_text = QString::fromUtf8(g->v.text.text);
            return n;
        case GUMBO_NODE_DOCUMENT:
            n->m_type = HtmlNode::Document;
            if (withChildren) addChildren(n.get(), &g->v.document.children);
            return n;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            break;
        }
        const GumboElement& e = g->v.element;
        if (g->parse_flags & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
                              GUMBO_INSERTION_ADOPTION_AGENCY_MOVED | GUMBO_INSERTION_FOSTER_PARENTED))
            rearranged = true;
        // An HTML element the parser put straight into SVG or MathML where
        // markup cannot put one (a stray "</br>" there is read as a line
        // break): written out, it reads back as a foreign element.
        if (e.tag_namespace == GUMBO_NAMESPACE_HTML && g->parent && g->parent->type == GUMBO_NODE_ELEMENT &&
            !HtmlForeign::TakesHtml(g->parent->v.element))
            rearranged = true;
        // An element whose end tag may not be left out, ended before the end
        // of the text by a later tag: written with its end tag, the markup
        // after it may read back elsewhere.
        if (!rearranged && (g->parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) && e.end_pos.offset < length &&
            e.tag_namespace == GUMBO_NAMESPACE_HTML && e.original_end_tag.length == 0) {
            const char* name = gumbo_normalized_tagname(e.tag);
            if (!hasOptionalEnd(name) && !voidElements().contains(QString::fromLatin1(name))) {
                rearranged = true;
            }
        }
        // An element that bounds the formatting elements open around it
        // (object, marquee, template, a cell...) ended by the end tag of an
        // outer element other than a table's (or a table's in a template): its
        // bound stays behind, and a link or nobr after it nests where, written
        // out, it would not.
        if (!rearranged && e.tag_namespace == GUMBO_NAMESPACE_HTML && boundsFormatting(e.tag) &&
            e.original_end_tag.length > 0) {
            const QString closer = endTagName(e.original_end_tag);
            if (closer != QLatin1String(gumbo_normalized_tagname(e.tag)) &&
                (!endsTablePart(closer) || !inAncestor(g, GUMBO_TAG_TABLE)))
                rearranged = true;
        }
        n->m_type = HtmlNode::Element;
        n->m_ns = e.tag_namespace == GUMBO_NAMESPACE_SVG      ? HtmlNode::Svg
                  : e.tag_namespace == GUMBO_NAMESPACE_MATHML ? HtmlNode::MathMl
                                                              : HtmlNode::Html;
        n->m_tag = elementName(e);
        n->m_implied = (g->parse_flags & GUMBO_INSERTION_IMPLIED) && e.original_tag.length == 0;
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            HtmlAttr attr;
            attr.name = attrName(a);
            attr.value = QString::fromUtf8(a->value);
            attr.bare = a->original_value.length == 0 && attr.value.isEmpty();
            n->m_attrs.append(attr);
        }
        const QString orig = startTagText(fromPiece(e.original_tag));
        if (keepPositions && !n->m_implied && orig.startsWith(QLatin1Char('<'))) {
            n->m_origStart = orig;
            if (endTagMatches(e.original_end_tag, n->m_tag)) n->m_origEnd = fromPiece(e.original_end_tag);
        }
        if (orig.endsWith(QLatin1String("/>")))
            n->m_closing = orig.endsWith(QLatin1String(" />")) ? QStringLiteral(" />") : QStringLiteral("/>");
        if (keepPositions && e.original_tag.length > 0) {
            const unsigned badFlags = GUMBO_INSERTION_IMPLICIT_END_TAG |
                                      GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                                      GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
                                      GUMBO_INSERTION_ADOPTION_AGENCY_MOVED | GUMBO_INSERTION_FOSTER_PARENTED;
            const bool selfEnded = (n->m_ns == HtmlNode::Html && HtmlIsVoidElement(n->m_tag)) ||
                                   (n->m_ns != HtmlNode::Html && !n->m_closing.isEmpty());
            if (selfEnded && e.children.length == 0) {
                n->m_srcStart = qsizetype(e.start_pos.offset);
                n->m_srcEnd = n->m_srcStart + qsizetype(e.original_tag.length);
            } else if (endTagMatches(e.original_end_tag, n->m_tag) && !(g->parse_flags & badFlags)) {
                n->m_srcStart = qsizetype(e.start_pos.offset);
                n->m_srcEnd = qsizetype(e.end_pos.offset + e.original_end_tag.length);
            }
        }
        if (withChildren) addChildren(n.get(), &e.children);
        // Trees whose written text reads back otherwise: a form in a form and
        // a foreign element the parser takes for an HTML one are written as
        // their content (see HtmlNode::writeTo); an implied table part in a
        // template is written without tags, and what stands beside it may join it.
        if (n->m_ns != HtmlNode::Html ? HtmlForeign::WrittenAsContent(n.get())
                                      : (e.tag == GUMBO_TAG_FORM && inAncestor(g, GUMBO_TAG_FORM)) ||
                                            (n->m_implied && inAncestor(g, GUMBO_TAG_TEMPLATE)))
            rearranged = true;
        return n;
    }

    void addChildren(HtmlNode* parent, const GumboVector* v) {
        if (depth >= kMaxDepth) {
            addFlat(parent, v);
            return;
        }
        ++depth;
        // The parser puts text that stood right before "</form>" after the
        // form (and keeps no end tag for it): such text, found by its place in
        // the source, goes back into the form.
        HtmlNode* form = nullptr;
        const char* formStart = nullptr;
        const char* last = nullptr; // where the previous child was in the source
        for (unsigned i = 0; i < v->length; ++i) {
            const auto* g = static_cast<const GumboNode*>(v->data[i]);
            // A child placed before one that came earlier in the source was
            // moved by the parser (out of a table, for one).
            if (const char* at = sourceOf(g)) {
                if (last && at < last) rearranged = true;
                last = at;
            }
            if (form && (g->type == GUMBO_NODE_TEXT || g->type == GUMBO_NODE_WHITESPACE) &&
                g->parse_flags == GUMBO_INSERTION_NORMAL && textInside(formStart, g->v.text.original_text.data)) {
                HtmlNode* t = form->appendChild(convert(g));
                // Its source text runs on over the end tag.
                const qsizetype end = t->m_origText.indexOf(QLatin1String("</"));
                if (end >= 0) t->m_origText.truncate(end);
                if (t->m_origText.contains(QLatin1Char('<')) || t->m_origText.isEmpty()) t->m_origText.clear();
                continue;
            }
            HtmlNode* n = parent->appendChild(convert(g));
            form = nullptr;
            if (buffer && g->type == GUMBO_NODE_ELEMENT && g->v.element.tag == GUMBO_TAG_FORM &&
                g->v.element.original_tag.length > 0) {
                form = n;
                formStart = buffer + g->v.element.start_pos.offset;
            }
        }
        --depth;
    }

    // Whether an HTML element of the tag is around g, with no template between
    // (a template is around g when the tag is that of a template).
    static bool inAncestor(const GumboNode* g, GumboTag tag) {
        for (const GumboNode* p = g->parent;
             p && (p->type == GUMBO_NODE_ELEMENT || p->type == GUMBO_NODE_TEMPLATE); p = p->parent) {
            if (p->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
            if (p->v.element.tag == tag) return true;
            if (p->v.element.tag == GUMBO_TAG_TEMPLATE) return false;
        }
        return false;
    }

    // Where a node starts in the parsed text (null when not known).
    const char* sourceOf(const GumboNode* g) const {
        const unsigned made = GUMBO_INSERTION_BY_PARSER | GUMBO_INSERTION_IMPLIED |
                              GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;
        if (!buffer || (g->parse_flags & made)) return nullptr;
        switch (g->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            return g->v.text.original_text.data;
        case GUMBO_NODE_ELEMENT:
            return g->v.element.original_tag.length > 0 ? buffer + g->v.element.start_pos.offset : nullptr;
        default:
            return nullptr;
        }
    }

    // True when text at textAt follows the form start tag at formStart and
    // that form is not ended in between: every "</form" between them ends a
    // form begun after it (one of SVG or MathML, say).
    static bool textInside(const char* formStart, const char* textAt) {
        if (!textAt || textAt <= formStart) return false;
        const QByteArrayView between(formStart, textAt - formStart);
        auto tagAt = [&between](qsizetype at, QByteArrayView tag) {
            const qsizetype after = at + tag.size();
            if (after >= between.size() || between.sliced(at, tag.size()).compare(tag, Qt::CaseInsensitive) != 0)
                return false;
            const char c = between[after];
            return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        };
        int open = 0;
        for (qsizetype at = between.indexOf('<'); at >= 0; at = between.indexOf('<', at + 1)) {
            if (tagAt(at, "<form")) ++open;
            else if (tagAt(at, "</form") && --open <= 0) return false;
        }
        return true;
    }

    // Every node below v, in document order, as a child of parent.
    void addFlat(HtmlNode* parent, const GumboVector* v) {
        std::vector<std::pair<const GumboVector*, unsigned>> stack{{v, 0}};
        while (!stack.empty()) {
            auto& [vec, i] = stack.back();
            if (i >= vec->length) {
                stack.pop_back();
                continue;
            }
            const auto* g = static_cast<const GumboNode*>(vec->data[i++]);
            HtmlNode* n = parent->appendChild(convert(g, false));
            n->m_srcStart = n->m_srcEnd = -1;
            if (g->type == GUMBO_NODE_ELEMENT || g->type == GUMBO_NODE_TEMPLATE)
                stack.push_back({&g->v.element.children, 0});
        }
    }

    // Parses html as the content of an element with the given context.
    std::vector<std::unique_ptr<HtmlNode>> parseNodes(const QByteArray& utf8, GumboTag ctx,
                                                      GumboNamespaceEnum ns) {
        checkNesting(utf8);
        GumboOptions opts = parseOptions();
        opts.fragment_context = ctx;
        opts.fragment_namespace = ns;
        GumboOutput* out = guardedParse(&opts, utf8);
        std::vector<std::unique_ptr<HtmlNode>> nodes;
        // For a fragment the root is an html element holding the parsed nodes.
        if (!buffer) {
            buffer = utf8.constData();
            length = size_t(utf8.size());
        }
        HtmlNode holder;
        --depth; // the parsed nodes are the top level
        addChildren(&holder, &out->root->v.element.children);
        ++depth;
        gumbo_destroy_output(&opts, out);
        nodes.reserve(holder.m_children.size());
        for (auto& n : holder.m_children) {
            n->m_parent = nullptr;
            nodes.push_back(std::move(n));
        }
        return nodes;
    }
};

QString HtmlEscapeText(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case 0xA0:
            out += QLatin1String("&nbsp;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString HtmlEscapeAttr(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case 0xA0:
            out += QLatin1String("&nbsp;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool HtmlIsVoidElement(const QString& tag) {
    return voidElements().contains(tag);
}

// ---- HtmlNode ----

int HtmlNode::indexInParent() const {
    if (!m_parent) return -1;
    for (size_t i = 0; i < m_parent->m_children.size(); ++i)
        if (m_parent->m_children[i].get() == this) return int(i);
    return -1;
}

void HtmlNode::setTag(const QString& tag) {
    if (m_type != Element) return;
    m_tag = m_ns == Html ? tag.toLower() : tag;
    m_origStart.clear();
    m_origEnd.clear();
    m_implied = false;
}

bool HtmlNode::hasAttribute(const QString& name) const {
    for (const auto& a : m_attrs)
        if (a.name == name) return true;
    return false;
}

QString HtmlNode::attribute(const QString& name) const {
    for (const auto& a : m_attrs)
        if (a.name == name) return a.value;
    return {};
}

void HtmlNode::setAttribute(const QString& name, const QString& value) {
    m_implied = false;
    m_origStart.clear();
    for (auto& a : m_attrs)
        if (a.name == name) {
            a.value = value;
            a.bare = false;
            return;
        }
    m_attrs.append(HtmlAttr{name, value, false});
}

bool HtmlNode::removeAttribute(const QString& name) {
    for (qsizetype i = 0; i < m_attrs.size(); ++i)
        if (m_attrs[i].name == name) {
            m_attrs.removeAt(i);
            m_origStart.clear();
            return true;
        }
    return false;
}

bool HtmlNode::hasClass(const QString& cls) const {
    const QStringList parts = attribute(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.contains(cls);
}

void HtmlNode::collectText(QString& out) const {
    if (m_type == Text || m_type == CData) {
        out += m_text;
        return;
    }
    if (m_type == Comment) return;
    for (const auto& c : m_children)
        c->collectText(out);
}

QString HtmlNode::text() const {
    if (m_type == Comment) return m_text;
    QString out;
    collectText(out);
    return out;
}

void HtmlNode::setText(const QString& text) {
    if (m_type != Element && m_type != Document) {
        m_text = text;
        m_origText.clear();
        return;
    }
    m_children.clear();
    if (!text.isEmpty()) appendChild(makeText(text));
}

void HtmlNode::writeChildren(QString& out) const {
    bool sealed = false;
    writeChildren(out, sealed);
}

void HtmlNode::writeTo(QString& out) const {
    bool sealed = false;
    writeTo(out, sealed);
}

void HtmlNode::writeChildren(QString& out, bool& sealed) const {
    for (const auto& c : m_children) {
        if (sealed) return;
        c->writeTo(out, sealed);
    }
}

namespace {
// A form inside another form, with no template between them. The parser
// leaves one so when a form's end tag comes while elements inside it are
// still open; markup cannot say it: read back, the inner start tag is dropped
// and its end tag ends the outer form. Such a form is written as its content.
bool isFormInForm(const HtmlNode* n) {
    if (n->ns() != HtmlNode::Html || n->tag() != QLatin1String("form")) return false;
    for (const HtmlNode* p = n->parent(); p && p->isElement(); p = p->parent()) {
        if (p->ns() != HtmlNode::Html) continue;
        if (p->tag() == QLatin1String("template")) return false;
        if (p->tag() == QLatin1String("form")) return true;
    }
    return false;
}
} // namespace

// sealed: a plaintext element was written. Everything after its start tag
// reads back as its text, so nothing more is written (not even end tags,
// which the parser implies again at the end).
void HtmlNode::writeTo(QString& out, bool& sealed) const {
    switch (m_type) {
    case Document:
        writeChildren(out, sealed);
        return;
    case Text:
        if (!m_origText.isEmpty())
            out += m_origText;
        else
            out += isRawTextParent(m_parent) ? m_text : HtmlEscapeText(m_text);
        return;
    case CData:
        out += QLatin1String("<![CDATA[") + m_text + QLatin1String("]]>");
        return;
    case Comment:
        out += QLatin1String("<!--") + m_text + QLatin1String("-->");
        return;
    case Element:
        break;
    }
    if (m_implied || isFormInForm(this) || HtmlForeign::WrittenAsContent(this)) {
        writeChildren(out, sealed);
        return;
    }
    const bool isVoid = m_ns == Html && HtmlIsVoidElement(m_tag);
    // Only foreign (SVG, MathML) elements may close themselves.
    const bool selfClosed = isVoid || (m_ns != Html && !m_closing.isEmpty() && m_children.empty());
    if (!m_origStart.isEmpty() && (selfClosed || !m_origStart.endsWith(QLatin1String("/>"))) &&
        startTagNames(m_origStart, m_tag)) {
        out += m_origStart;
    } else {
        out += QLatin1Char('<') + m_tag;
        for (const auto& a : m_attrs) {
            out += QLatin1Char(' ') + a.name;
            if (!a.bare) out += QLatin1String("=\"") + HtmlEscapeAttr(a.value) + QLatin1Char('"');
        }
        out += selfClosed && !m_closing.isEmpty() ? m_closing : QStringLiteral(">");
    }
    if (selfClosed) return;
    // The parser drops a line end right after these start tags: one that
    // belongs to the text is written twice.
    if (m_ns == Html && !m_children.empty() && m_children.front()->m_type == Text &&
        m_children.front()->m_text.startsWith(QLatin1Char('\n')) &&
        (m_tag == QLatin1String("pre") || m_tag == QLatin1String("textarea") || m_tag == QLatin1String("listing")))
        out += QLatin1Char('\n');
    writeChildren(out, sealed);
    if (m_ns == Html && (m_tag == QLatin1String("plaintext") ||
                         (m_tag == QLatin1String("script") && scriptEndTagIgnored(text()))))
        sealed = true;
    if (sealed) return;
    if (!m_origEnd.isEmpty()) {
        out += m_origEnd;
        return;
    }
    if (m_ns != Html) {
        out += HtmlForeign::EndTag(this);
        return;
    }
    out += QLatin1String("</") + m_tag + QLatin1Char('>');
}

QString HtmlNode::innerHtml() const {
    QString out;
    writeChildren(out);
    return out;
}

QString HtmlNode::outerHtml() const {
    QString out;
    writeTo(out);
    return out;
}

namespace {
void markRearranged(HtmlNode* n) {
    while (n->parent())
        n = n->parent();
    if (n->type() == HtmlNode::Document) HtmlBuilder::setRearranged(n);
}
} // namespace

void HtmlNode::setInnerHtml(const QString& html) {
    HtmlBuilder b;
    b.keepPositions = false;
    auto nodes = b.parseNodes(html.toUtf8(), contextTag(this), contextNs(this));
    m_children.clear();
    for (auto& n : nodes)
        appendChild(std::move(n));
    if (b.rearranged) markRearranged(this);
}

HtmlNode* HtmlNode::replaceWith(const QString& html) {
    if (!m_parent) return nullptr;
    HtmlNode* parent = m_parent;
    int idx = indexInParent();
    HtmlBuilder b;
    b.keepPositions = false;
    auto nodes = b.parseNodes(html.toUtf8(), contextTag(parent), contextNs(parent));
    if (b.rearranged) markRearranged(parent);
    auto self = parent->takeChild(idx); // destroyed at the end of this scope
    HtmlNode* first = nullptr;
    for (auto& n : nodes) {
        HtmlNode* p = parent->insertChild(idx++, std::move(n));
        if (!first) first = p;
    }
    return first;
}

void HtmlNode::remove() {
    if (m_parent) m_parent->takeChild(indexInParent());
}

void HtmlNode::unwrap() {
    if (!m_parent) return;
    HtmlNode* parent = m_parent;
    int idx = indexInParent();
    std::vector<std::unique_ptr<HtmlNode>> kids = std::move(m_children);
    m_children.clear();
    auto self = parent->takeChild(idx);
    for (auto& k : kids)
        parent->insertChild(idx++, std::move(k));
}

bool HtmlNode::walk(const std::function<bool(HtmlNode*)>& fn) {
    for (const auto& c : m_children) {
        if (c->m_type != Element) continue;
        if (!fn(c.get())) return false;
        if (!c->walk(fn)) return false;
    }
    return true;
}

void HtmlNode::forEachElement(const std::function<bool(HtmlNode*)>& fn) {
    walk(fn);
}

QList<HtmlNode*> HtmlNode::elements() {
    QList<HtmlNode*> list;
    walk([&](HtmlNode* n) {
        list.append(n);
        return true;
    });
    return list;
}

QList<HtmlNode*> HtmlNode::elementsByTag(const QString& tag) {
    QList<HtmlNode*> list;
    walk([&](HtmlNode* n) {
        if (n->m_tag == tag) list.append(n);
        return true;
    });
    return list;
}

HtmlNode* HtmlNode::firstElementById(const QString& id) {
    HtmlNode* found = nullptr;
    if (id.isEmpty()) return nullptr;
    walk([&](HtmlNode* n) {
        for (const auto& a : n->m_attrs)
            if (a.name == QLatin1String("id") && a.value == id) {
                found = n;
                return false;
            }
        return true;
    });
    return found;
}

std::unique_ptr<HtmlNode> HtmlNode::makeElement(const QString& tag) {
    auto n = std::make_unique<HtmlNode>();
    n->m_type = Element;
    n->m_tag = tag.toLower();
    return n;
}

std::unique_ptr<HtmlNode> HtmlNode::makeText(const QString& text) {
    auto n = std::make_unique<HtmlNode>();
    n->m_type = Text;
    n->m_text = text;
    return n;
}

HtmlNode* HtmlNode::appendChild(std::unique_ptr<HtmlNode> node) {
    node->m_parent = this;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

HtmlNode* HtmlNode::insertChild(int index, std::unique_ptr<HtmlNode> node) {
    node->m_parent = this;
    index = std::clamp(index, 0, int(m_children.size()));
    auto it = m_children.insert(m_children.begin() + index, std::move(node));
    return it->get();
}

std::unique_ptr<HtmlNode> HtmlNode::takeChild(int index) {
    if (index < 0 || index >= int(m_children.size())) return {};
    auto n = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    n->m_parent = nullptr;
    return n;
}

// ---- HtmlDoc ----

HtmlDoc::HtmlDoc() : m_root(std::make_unique<HtmlNode>()) {
    m_root->m_type = HtmlNode::Document;
}
HtmlDoc::HtmlDoc(HtmlDoc&&) noexcept = default;
HtmlDoc& HtmlDoc::operator=(HtmlDoc&&) noexcept = default;
HtmlDoc::~HtmlDoc() = default;

HtmlDoc HtmlDoc::parse(const QString& html) {
    HtmlDoc d;
    d.m_original = html;
    d.m_originalUtf8 = html.toUtf8();
    checkNesting(d.m_originalUtf8);
    const GumboOptions opts = parseOptions();
    GumboOutput* out = guardedParse(&opts, d.m_originalUtf8);
    HtmlBuilder b;
    b.buffer = d.m_originalUtf8.constData();
    b.length = size_t(d.m_originalUtf8.size());
    d.m_root = b.convert(out->document);
    d.m_root->m_rearranged = b.rearranged;
    const GumboDocument& gd = out->document->v.document;
    const GumboElement& htmlEl = out->root->v.element;
    const QByteArray before = d.m_originalUtf8.left(qsizetype(htmlEl.start_pos.offset));
    if (gd.has_doctype && htmlEl.original_tag.length > 0 && !before.contains("<!--") &&
        before.trimmed().startsWith("<!")) {
        // The doctype as written, with the line end after it.
        d.m_doctype = QString::fromUtf8(before);
    } else if (gd.has_doctype) {
        QString dt = QStringLiteral("<!DOCTYPE ") + QString::fromUtf8(gd.name);
        const QString pub = QString::fromUtf8(gd.public_identifier);
        const QString sys = QString::fromUtf8(gd.system_identifier);
        if (!pub.isEmpty()) {
            dt += QStringLiteral(" PUBLIC \"") + pub + QLatin1Char('"');
            if (!sys.isEmpty()) dt += QStringLiteral(" \"") + sys + QLatin1Char('"');
        } else if (!sys.isEmpty()) {
            dt += QStringLiteral(" SYSTEM \"") + sys + QLatin1Char('"');
        }
        d.m_doctype = dt + QLatin1Char('>');
    }
    gumbo_destroy_output(&opts, out);
    return d;
}

HtmlDoc HtmlDoc::parseFragment(const QString& html) {
    HtmlDoc d;
    d.m_fragment = true;
    d.m_original = html;
    d.m_originalUtf8 = html.toUtf8();
    HtmlBuilder b;
    b.buffer = d.m_originalUtf8.constData();
    b.length = size_t(d.m_originalUtf8.size());
    for (auto& n : b.parseNodes(d.m_originalUtf8, GUMBO_TAG_BODY, GUMBO_NAMESPACE_HTML))
        d.m_root->appendChild(std::move(n));
    d.m_root->m_rearranged = b.rearranged;
    return d;
}

HtmlNode* HtmlDoc::body() const {
    const auto bodies = m_root->elementsByTag(QStringLiteral("body"));
    return bodies.isEmpty() ? nullptr : bodies.first();
}

QString HtmlDoc::writeOnce() const {
    QString out = m_doctype;
    m_root->writeTo(out);
    return out;
}

QString HtmlDoc::toHtml() const {
    QString out = writeOnce();
    // Each round reads the text as the next reader will; a few rounds settle
    // any tree the parser can give.
    for (int round = 0; m_root->m_rearranged && round < 4; ++round) {
        const HtmlDoc again = m_fragment ? parseFragment(out) : parse(out);
        QString next = again.writeOnce();
        if (next == out) break;
        out = std::move(next);
    }
    return out;
}

QString HtmlDoc::spliceOuterHtml(const HtmlNode* el, const QString& newOuterHtml, bool* ok) const {
    if (ok) *ok = false;
    if (!el || el->m_srcStart < 0 || el->m_srcEnd < el->m_srcStart || el->m_srcEnd > m_originalUtf8.size())
        return {};
    // The node must belong to this document.
    const HtmlNode* top = el;
    while (top->m_parent)
        top = top->m_parent;
    if (top != m_root.get()) return {};
    QByteArray out = m_originalUtf8.left(el->m_srcStart);
    out += newOuterHtml.toUtf8();
    out += m_originalUtf8.mid(el->m_srcEnd);
    if (ok) *ok = true;
    return QString::fromUtf8(out);
}
