/*
 * Holds a project's bibliography formats as a JSON array, next to the text they came from. Select
 * returns a pointer to one kind's format inside that array, and the static item methods read and
 * change its "info" array in place. Store writes the dump to PROJECTS.SETBIBLIO only when it
 * differs from the last stored text.
 */
#include "editors/bibliography/Settings.Biblio.Core.h"

#include "foundation/UDM.Biblio.h"
#include "platform/Sqlite.h"

#include <QVariant>

namespace BiblioFormats {

void TFormatSet::Load(SqlDatabase& db, int idProject) {
    Load(Biblio::StoredFormats(db, idProject));
}

void TFormatSet::Load(const QString& stored) {
    m_formats = Biblio::GetJsonBiblio(stored);
    m_stored = stored;
}

// The pointer points into m_formats, so a later Load makes it stale.
JsonValue* TFormatSet::Select(int kind) {
    const QString type = Biblio::GetTextBiblioType(kind);
    if (type.isEmpty() || !m_formats.is_array()) return nullptr;
    for (JsonValue& f : m_formats)
        if (f.is_object() && Json::str(f, "type") == type) return &f;
    return nullptr;
}

int TFormatSet::ItemCount(const JsonValue* format) {
    if (!format || !format->is_object()) return 0;
    const auto it = format->find("info");
    return it != format->end() && it->is_array() ? int(it->size()) : 0;
}

// ItemCount is 0 unless format is an object with an "info" array, so the bound check also guards
// the operator[] below.
JsonValue* TFormatSet::Item(JsonValue* format, int row) {
    if (row < 0 || row >= ItemCount(format)) return nullptr;
    JsonValue& item = (*format)["info"][size_t(row)];
    return item.is_object() ? &item : nullptr;
}

bool TFormatSet::SetItem(JsonValue* format, int row, ItemKey key, const QVariant& value) {
    JsonValue* item = Item(format, row);
    if (!item) return false;
    switch (key) {
    case ItemKey::Font: Json::set(*item, "font", value.toString()); break;
    case ItemKey::Size: Json::set(*item, "size", value.toInt()); break;
    case ItemKey::Bold: Json::set(*item, "bold", value.toBool()); break;
    case ItemKey::Cursive: Json::set(*item, "cursive", value.toBool()); break;
    case ItemKey::Underline: Json::set(*item, "underline", value.toBool()); break;
    case ItemKey::Pre: Json::set(*item, "pre", value.toString()); break;
    case ItemKey::Post: Json::set(*item, "post", value.toString()); break;
    case ItemKey::Visible: Json::set(*item, "visible", value.toBool()); break;
    }
    return true;
}

// Example with 3 items: row 1 with delta -1 swaps items 1 and 0; row 2 with delta 1 gives other 3
// and returns false.
bool TFormatSet::MoveItem(JsonValue* format, int row, int delta) {
    const int other = row + delta;
    const int n = ItemCount(format);
    if (delta == 0 || row < 0 || row >= n || other < 0 || other >= n) return false;
    JsonValue& info = (*format)["info"];
    std::swap(info[size_t(row)], info[size_t(other)]);
    return true;
}

QString TFormatSet::Text() const {
    return Json::dump(m_formats);
}

// The texts are compared as dumped, so stored text formatted differently counts as changed even
// when the values are equal.
bool TFormatSet::Changed() const {
    return Text() != m_stored;
}

bool TFormatSet::Store(SqlDatabase& db, int idProject) {
    if (!m_formats.is_array() || !Changed()) return false;
    const QString text = Text();
    SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET SETBIBLIO = ? WHERE IDPROJECT = ?"));
    st.bind(1, text);
    st.bind(2, idProject);
    st.run();
    // Updating m_stored makes a second Store without edits return false.
    m_stored = text;
    return true;
}

} // namespace BiblioFormats
