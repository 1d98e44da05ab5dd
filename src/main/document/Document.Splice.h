#pragma once
// Small edits to elements of a section's text found by their id, made by
// splicing the text rather than parsing and writing it whole: the text of an
// element, one attribute. Only for the plain markup the editor writes; when
// an element cannot be placed for certain (comments or raw-text elements in
// the text, markup inside the element, edits that overlap, an id that is
// present in a form this reader does not follow) ok() turns false and the
// caller falls back to the parsed document (HtmlDoc), which gives the same result.
#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace ProjectDoc {

// As text.indexOf(needle, from) (case-sensitive), faster for a needle that
// holds a character rare in text ('=', '[', '<', '"'): only the places of that
// character are looked at.
qsizetype IndexOfText(QStringView text, QStringView needle, qsizetype from = 0);

class TIdSplice {
public:
    explicit TIdSplice(const QString& html);

    // False once an element could not be placed for certain: the result is
    // then not to be used.
    bool ok() const { return m_ok && !overlapping(); }
    // As HtmlNode::setText on the first element with this id (nothing when
    // there is none).
    void setText(const QString& id, const QString& text);
    // As HtmlNode::text of the first element with this id; nullopt when there is none.
    std::optional<QString> text(const QString& id);
    // As HtmlNode::setAttribute on the first element with this id.
    void setAttribute(const QString& id, const QString& name, const QString& value);
    // The text with the edits made (the original text when there were none).
    QString result() const;

private:
    struct TElement {
        int lt = -1;         // its '<'
        int nameEnd = -1;    // just past its tag name
        int gt = -1;         // its start tag's '>'
        int contentEnd = -1; // its end tag's '<' (-1: not plain text content)
        QString name;
    };
    struct TEdit {
        int from = 0, to = 0; // replaced range
        QString with;
        bool read = false; // only read: must not overlap an edit
    };
    void index();
    bool overlapping() const;
    const TElement* find(const QString& id);
    bool placeElement(int idAt, TElement& e) const;

    const QString& m_html;
    bool m_ok = true;
    bool m_indexed = false;
    QHash<QString, TElement> m_elements; // first element of each id
    std::vector<TEdit> m_edits;
};

} // namespace ProjectDoc
