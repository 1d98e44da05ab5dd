#pragma once
// The bibliography formats of a project as the format settings dialog edits
// them: all six kinds in one array, changed in memory and stored on accept.
#include "platform/Json.h"

#include <QString>
#include <QVariant>

class SqlDatabase;

namespace BiblioFormats {

// Keys of a format item that the dialog edits.
enum class ItemKey { Font, Size, Bold, Cursive, Underline, Pre, Post, Visible };

class TFormatSet {
public:
    // The project's formats (the defaults when it has none). Throws JsonError
    // when the stored text is not a JSON array.
    void Load(SqlDatabase& db, int idProject);
    void Load(const QString& stored);

    // The format object of kind 0-5 (article, book, ebook, web, thesis,
    // journal): the first whose "type" is that name (exact); null when missing.
    JsonValue* Select(int kind);
    // The items of a format; 0 for none.
    static int ItemCount(const JsonValue* format);
    static JsonValue* Item(JsonValue* format, int row);

    // Writes one key of an item; false when there is no such item.
    static bool SetItem(JsonValue* format, int row, ItemKey key, const QVariant& value);
    // Exchanges the item with the one above (delta -1) or below (+1).
    static bool MoveItem(JsonValue* format, int row, int delta);

    const JsonValue& Formats() const { return m_formats; }
    QString StoredText() const { return m_stored; }
    // The JSON text that accepting would store.
    QString Text() const;
    // True when the text differs from the stored one (letter case counts).
    bool Changed() const;
    // Stores the formats when they changed; true when stored.
    bool Store(SqlDatabase& db, int idProject);

private:
    JsonValue m_formats;
    QString m_stored;
};

} // namespace BiblioFormats
