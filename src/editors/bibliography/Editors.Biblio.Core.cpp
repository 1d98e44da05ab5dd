/*
 * Edits the bibliography of a section, kept as JSON with a "references" array of objects. ReadRef
 * and WriteRef convert between one JSON reference and TBiblioRef, and TBiblioDoc wraps the whole
 * document, with positions in the array as indexes and a numeric "id" field that stays with each
 * reference. LoadSectionData and StoreSectionData move the document's text to and from the DATA
 * column of SECTIONS, so a caller loads, builds a TBiblioDoc, edits it and stores Text().
 */
#include "editors/bibliography/Editors.Biblio.Core.h"

#include "foundation/UDM.Biblio.h"
#include "platform/Sqlite.h"

#include <algorithm>

namespace BiblioEdit {

TBiblioRef ReadRef(const JsonValue& ref) {
    TBiblioRef r;
    r.type = int(Json::integer(ref, "type"));
    r.title = Json::str(ref, "title");
    r.city = Json::str(ref, "city");
    r.publisher = Json::str(ref, "publisher");
    r.year = Json::str(ref, "year");
    r.url = Json::str(ref, "url");
    r.pages = Json::str(ref, "pages");
    r.isbn = Json::str(ref, "isbn");
    // Authors are read only when the reference is an object holding an "authors" array; otherwise
    // the list stays empty.
    if (ref.is_object()) {
        const auto it = ref.find("authors");
        if (it != ref.end() && it->is_array())
            for (const JsonValue& a : *it)
                r.authors.append({Json::str(a, "first"), Json::str(a, "last")});
    }
    r.consult = Biblio::ConsultFromText(Json::str(ref, "consult"));
    return r;
}

void WriteRef(JsonValue& ref, const TBiblioRef& r) {
    // A value that is not an object is replaced, so assigning to a broken entry still gives a full
    // reference.
    if (!ref.is_object()) ref = JsonValue::object();
    ref["type"] = r.type;
    Json::set(ref, "title", r.title);
    Json::set(ref, "city", r.city);
    Json::set(ref, "publisher", r.publisher);
    Json::set(ref, "year", r.year);
    Json::set(ref, "url", r.url);
    Json::set(ref, "pages", r.pages);
    JsonValue authors = JsonValue::array();
    for (const auto& [first, last] : r.authors) {
        // Pairs blank on both names are left out, so empty rows of the author grid are not stored.
        if (first.trimmed().isEmpty() && last.trimmed().isEmpty()) continue;
        JsonValue a = JsonValue::object();
        Json::set(a, "first", first);
        Json::set(a, "last", last);
        authors.push_back(std::move(a));
    }
    // The whole array is replaced, so authors removed in the editor disappear; the "id" field is
    // never touched here.
    ref["authors"] = std::move(authors);
    Json::set(ref, "consult", Biblio::ConsultToText(r.consult));
    Json::set(ref, "isbn", r.isbn);
}

TBiblioDoc::TBiblioDoc(const QString& data) {
    // An empty text starts a document with no references.
    m_doc = data.isEmpty() ? Json::parse("{\"references\": []}") : Json::parseObject(data);
    // Run here so the array is in place before any const access, which reads the "references" key
    // directly.
    Json::arr(m_doc, "references");
}

JsonValue& TBiblioDoc::refs() {
    return Json::arr(m_doc, "references");
}

const JsonValue& TBiblioDoc::refs() const {
    return m_doc["references"];
}

int TBiblioDoc::Count() const {
    return int(refs().size());
}

const JsonValue& TBiblioDoc::At(int pos) const {
    return refs().at(size_t(pos));
}

int TBiblioDoc::IdAt(int pos) const {
    return int(Json::integer(At(pos), "id"));
}

int TBiblioDoc::PositionOfId(int id) const {
    for (int i = 0; i < Count(); ++i)
        if (IdAt(i) == id) return i;
    return -1;
}

int TBiblioDoc::NextId() const {
    int maxId = 0;
    for (int i = 0; i < Count(); ++i)
        maxId = std::max(maxId, IdAt(i));
    // Ids are not reused: with ids 3 and 7 the next is 8, and an empty list gives 1.
    return maxId + 1;
}

int TBiblioDoc::Add(const TBiblioRef& r) {
    JsonValue ref = JsonValue::object();
    ref["id"] = NextId();
    WriteRef(ref, r);
    refs().push_back(std::move(ref));
    // The new reference is always appended, so its position is the last one.
    return Count() - 1;
}

void TBiblioDoc::Assign(int pos, const TBiblioRef& r) {
    WriteRef(refs().at(size_t(pos)), r);
}

void TBiblioDoc::Remove(int pos) {
    // Positions out of range are ignored.
    if (pos < 0 || pos >= Count()) return;
    refs().erase(refs().begin() + pos);
}

bool TBiblioDoc::Move(int pos, int delta) {
    const int other = pos + delta;
    // Swaps with the reference delta places away; with 3 references, Move(2, 1) gives other 3 and
    // returns false.
    if (pos < 0 || pos >= Count() || other < 0 || other >= Count() || delta == 0) return false;
    std::swap(refs().at(size_t(pos)), refs().at(size_t(other)));
    return true;
}

QString TBiblioDoc::Text() const {
    return Json::dump(m_doc);
}

QString TBiblioDoc::ListHtml(const JsonValue& formats, const TLngDictionary& texts) const {
    return Biblio::ListHtml(m_doc, formats, texts);
}

int SelectionAfterDelete(int removedPos, int countLeft) {
    // Selects the previous reference: removing position 2 with 2 left selects 1.
    if (removedPos > 0 && countLeft > 0) return std::min(removedPos - 1, countLeft - 1);
    // Removing the only first reference with one left selects that one; removing the first of
    // several, or leaving none, gives -1.
    if (removedPos == 0 && countLeft == 1) return 0;
    return -1;
}

SectionData LoadSectionData(SqlDatabase& db, int idSection) {
    SectionData out;
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDPROJECT, DATA FROM SECTIONS WHERE IDSECTION = ?"));
    st.bind(1, idSection);
    // With no row for the section, idProject stays 0 and data stays empty.
    if (st.next()) {
        out.idProject = int(st.integer(0));
        // A null DATA gives an empty string, which TBiblioDoc reads as a document without
        // references.
        out.data = st.isNull(1) ? QString() : st.text(1);
    }
    return out;
}

void StoreSectionData(SqlDatabase& db, int idSection, const QString& text) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE SECTIONS SET DATA = ? WHERE IDSECTION = ?"));
    st.bind(1, text);
    st.bind(2, idSection);
    st.run();
}

} // namespace BiblioEdit
