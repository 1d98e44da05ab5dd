#pragma once
// The references document of a bibliography section (SECTIONS.DATA): an
// object with the array "references", read, changed and written back by the
// references editor.
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class SqlDatabase;

namespace BiblioEdit {

// The values of one reference as the editor shows them.
struct TBiblioRef {
    int type = 0;
    QString title, city, publisher, year, url, pages, isbn;
    QList<QPair<QString, QString>> authors; // (first name, surname)
    QDateTime consult;                      // invalid or 1 January 1800: no date
};

TBiblioRef ReadRef(const JsonValue& ref);
// Writes the values into a reference object; a new object gets its members in
// the order id, type, title, city, publisher, year, url, pages, authors,
// consult, isbn. Author rows with neither name are left out.
void WriteRef(JsonValue& ref, const TBiblioRef& r);

class TBiblioDoc {
public:
    // An empty text starts from {"references": []}. Throws JsonError when the
    // text is not a JSON object.
    explicit TBiblioDoc(const QString& data = QString());

    int Count() const;
    const JsonValue& At(int pos) const;
    int IdAt(int pos) const;
    // -1 when no reference has that id.
    int PositionOfId(int id) const;
    // The largest id in use + 1 (1 for an empty list).
    int NextId() const;

    // Appends a reference with the next id; returns its position.
    int Add(const TBiblioRef& r);
    void Assign(int pos, const TBiblioRef& r);
    void Remove(int pos);
    // Exchanges the references at pos and pos + delta; false when out of range.
    bool Move(int pos, int delta);

    // The compact JSON text stored in DATA.
    QString Text() const;
    // The list markup of the references in their order (no line end);
    // texts: the language texts (the separator of authors).
    QString ListHtml(const JsonValue& formats, const TLngDictionary& texts) const;
    const JsonValue& Document() const { return m_doc; }

private:
    JsonValue& refs();
    const JsonValue& refs() const;
    JsonValue m_doc;
};

// The selection after the reference at removedPos was deleted (countLeft
// references remain): the one before it; the only one left when the first
// was removed; otherwise none (-1).
int SelectionAfterDelete(int removedPos, int countLeft);

// The section's project id and DATA ("" when null); idProject 0 when the section does not exist.
struct SectionData {
    int idProject = 0;
    QString data;
};
SectionData LoadSectionData(SqlDatabase& db, int idSection);
// Writes the references document into the section's DATA.
void StoreSectionData(SqlDatabase& db, int idSection, const QString& text);

} // namespace BiblioEdit
