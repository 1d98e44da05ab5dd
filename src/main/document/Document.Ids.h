#pragma once
// Element ids of the sections in the assembled document. Pasted or imported
// HTML often repeats ids such as "overview" from one section to the next;
// in the one document each must name one element, or the contents and its
// page numbers point at the wrong section. The sections keep their stored
// ids: only their copies in the document are renamed.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace ProjectDoc {

// The values of the id attributes of html (either quote), in text order.
QStringList ElementIds(const QString& html);

// True for the ids the program gives to embedded items and their labels
// (figures, tables and their caption parts): they are numbered by id and never renamed.
bool IsItemId(const QString& id);

// For each section in document order (ids: its element ids; reserved: ids
// the document gives it besides, such as its title heading), the renames that
// make its ids unique in the document: an id already used by an earlier
// section becomes id + "-" + the section's key (with a further "-n" while that
// is taken), and so does every later occurrence of an id the section itself
// holds twice (a block with headings copied inside one section). Item ids are
// never renamed.
struct TSectionIds {
    QString key;         // the section's id, for the new names
    QStringList ids;     // the ids of its text
    QStringList reserved; // ids it adds to the document (its title heading)
};
struct TIdRenames {
    QHash<QString, QString> first;       // id -> new name of its first occurrence (and of the links to it)
    QHash<QString, QStringList> repeats; // id -> new names of its second, third, ... occurrence
    bool isEmpty() const { return first.isEmpty() && repeats.isEmpty(); }
    // The name the n-th occurrence (from 0) of id gets.
    QString NameOf(const QString& id, int n) const;
};
std::vector<TIdRenames> UniqueIds(const std::vector<TSectionIds>& sections);

// html with every id attribute and every "#" link to an id of renames changed
// to the new name (links follow the first occurrence).
QString RenameIds(const QString& html, const TIdRenames& renames);

// html with the name attribute of every "a" element dropped whose value is one
// of ids. Pasted pages often put an empty anchor before a heading that has
// the same name as its id ("<a name="x"></a><h4 id="x">"); the anchor would
// then take the links and the page number meant for the heading.
QString DropRepeatedNames(const QString& html, const QSet<QString>& ids);

// Figures and tables whose id repeats in the document (a copy pasted before
// copies got ids of their own, or the same item in two sections). The first
// keeps its id; each repeat, with its caption label and title, gets in the
// document a number of its kind that no id of the document has, so that it
// is numbered, listed and found on its page by itself and never left with a
// raw "[n]" label. Diagram and use-case figures are included.
class TRepeatedItems {
public:
    // The ids of each section's text, in document order (ElementIds).
    explicit TRepeatedItems(const std::vector<QStringList>& sectionIds);
    // Whether the document has any repeat at all.
    bool any() const { return m_any; }
    // Section i's text (either copy of it: the stored one or the document's)
    // with its repeats renumbered; html itself when it has none.
    QString Renumber(size_t section, const QString& html) const;

private:
    // Per section: per item id, the number each occurrence gets in text order (0: kept).
    std::vector<QHash<QString, QList<int>>> m_plan;
    bool m_any = false;
};

} // namespace ProjectDoc
