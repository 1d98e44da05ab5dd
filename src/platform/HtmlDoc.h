#pragma once
// The HTML document model: a document or a fragment parsed by an HTML5 parser
// into a small mutable tree, walked in document order, searched by id, read and
// changed through attributes, text and inner/outer HTML, and written back.
//
// An unchanged document is written back as it was read, except for end tags
// that the parser had to imply. Changed parts keep what the program itself
// writes: attribute order and values
// (paths with spaces or accents are never re-encoded), "&nbsp;" for U+00A0,
// void elements, the case of inline SVG, the "/>" of self-closed tags, and no
// tags for elements the parser only implied (html, head, body, tbody).
// Text escapes "&", "<" and ">"; attribute values "&" and '"'.
//
// Where only one element changes, spliceOuterHtml() puts its new markup into
// the original text by the parser's source positions, leaving the rest byte for byte.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct HtmlAttr {
    QString name;
    QString value;
    bool bare = false; // written without "=..." (it had no value and still has none)
};

class HtmlNode {
public:
    enum Type { Document, Element, Text, Comment, CData };
    enum Ns { Html, Svg, MathMl };

    Type type() const { return m_type; }
    bool isElement() const { return m_type == Element; }
    // Tag name: lower case for HTML, the SVG spelling for SVG ("foreignObject").
    const QString& tag() const { return m_tag; }
    Ns ns() const { return m_ns; }
    // Renames an element, keeping its attributes and children.
    void setTag(const QString& tag);
    HtmlNode* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    HtmlNode* child(int i) const { return m_children[size_t(i)].get(); }
    int indexInParent() const;

    // Attributes (elements). Names compared exactly.
    const QList<HtmlAttr>& attributes() const { return m_attrs; }
    bool hasAttribute(const QString& name) const;
    QString attribute(const QString& name) const;
    // Sets a value, keeping the attribute's place; a new attribute goes last.
    void setAttribute(const QString& name, const QString& value);
    bool removeAttribute(const QString& name);
    QString id() const { return attribute(QStringLiteral("id")); }
    bool hasClass(const QString& cls) const;

    // Text of a text or comment node; for elements the text of all descendants.
    QString text() const;
    // Replaces the children of an element by one text node (or sets a text node's text).
    void setText(const QString& text);

    QString innerHtml() const;
    QString outerHtml() const;
    // Parses html in this element's context and makes it the element's children.
    void setInnerHtml(const QString& html);
    // Replaces this node by the nodes parsed from html (in the parent's context);
    // returns the first new node or null. This node is destroyed.
    HtmlNode* replaceWith(const QString& html);
    // Removes this node from its parent and destroys it.
    void remove();
    // Replaces an element by its children.
    void unwrap();

    // Elements below this node, in document order (not including this node).
    void forEachElement(const std::function<bool(HtmlNode*)>& fn); // stop when fn returns false
    QList<HtmlNode*> elements();
    QList<HtmlNode*> elementsByTag(const QString& tag);
    HtmlNode* firstElementById(const QString& id);

    // Byte range of the element's markup in the original text (-1 when unknown:
    // made or changed after parsing where it matters, or only implied by the parser).
    qsizetype sourceStart() const { return m_srcStart; }
    qsizetype sourceEnd() const { return m_srcEnd; }

    static std::unique_ptr<HtmlNode> makeElement(const QString& tag);
    static std::unique_ptr<HtmlNode> makeText(const QString& text);
    HtmlNode* appendChild(std::unique_ptr<HtmlNode> node);
    HtmlNode* insertChild(int index, std::unique_ptr<HtmlNode> node);
    std::unique_ptr<HtmlNode> takeChild(int index);

private:
    friend class HtmlDoc;
    friend struct HtmlBuilder;
    void writeTo(QString& out) const;
    void writeChildren(QString& out) const;
    void writeTo(QString& out, bool& sealed) const;
    void writeChildren(QString& out, bool& sealed) const;
    void collectText(QString& out) const;
    bool walk(const std::function<bool(HtmlNode*)>& fn);
    void touch(); // drops the source range of this node and its ancestors

    Type m_type = Element;
    Ns m_ns = Html;
    QString m_tag;
    QString m_text;
    QString m_closing;      // "/>" or " />" when the start tag closed itself
    QString m_origStart;    // start tag as written, while the attributes are unchanged
    QString m_origEnd;      // end tag as written
    QString m_origText;     // text as written (entities kept), while unchanged
    bool m_implied = false; // only implied by the parser: tags not written
    // Document node: markup was read that the parser rearranged (misnested
    // or foster-parented elements, CDATA); its tree may not read back the same
    // from the written text, so the writer settles it (see HtmlDoc::toHtml).
    bool m_rearranged = false;
    QList<HtmlAttr> m_attrs;
    std::vector<std::unique_ptr<HtmlNode>> m_children;
    HtmlNode* m_parent = nullptr;
    qsizetype m_srcStart = -1;
    qsizetype m_srcEnd = -1;
};

// Markup nested too deep (or with too many unclosed formatting elements) to be
// parsed without exhausting memory, checked before parsing by parse(),
// parseFragment(), setInnerHtml() and replaceWith(); also markup the parser
// itself gives up on.
class HtmlTooDeepError : public std::runtime_error {
public:
    explicit HtmlTooDeepError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class HtmlDoc {
public:
    // A whole document (doctype, html, head, body). Throws HtmlTooDeepError.
    static HtmlDoc parse(const QString& html);
    // Content of a body (a section's HTML): the top-level nodes are children of root().
    static HtmlDoc parseFragment(const QString& html);

    HtmlDoc();
    HtmlDoc(HtmlDoc&&) noexcept;
    HtmlDoc& operator=(HtmlDoc&&) noexcept;
    ~HtmlDoc();

    HtmlNode* root() const { return m_root.get(); }
    // The body element of a whole document (null for a fragment without one).
    HtmlNode* body() const;
    HtmlNode* firstElementById(const QString& id) const { return m_root->firstElementById(id); }
    QList<HtmlNode*> elements() const { return m_root->elements(); }

    // The document as text. Parsing this text and writing it again gives the
    // same text: a tree the parser rearranged is written, read and written
    // again until it no longer changes.
    QString toHtml() const;
    const QString& originalText() const { return m_original; }

    // The original text with el's markup replaced by newOuterHtml; empty
    // optional-like result (ok = false) when el has no source range.
    QString spliceOuterHtml(const HtmlNode* el, const QString& newOuterHtml, bool* ok = nullptr) const;

private:
    QString writeOnce() const;
    std::unique_ptr<HtmlNode> m_root;
    QString m_original;
    QByteArray m_originalUtf8;
    QString m_doctype;
    bool m_fragment = false;
};

// Escaping used by the writer.
QString HtmlEscapeText(const QString& s);
QString HtmlEscapeAttr(const QString& s);
bool HtmlIsVoidElement(const QString& tag);
