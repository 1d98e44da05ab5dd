#pragma once
// Plain tables (cells the user fills in the section): their settings object
// (TABLEDATA.VIEWDATA: frame width and colour, the two row colours) and their
// style sheet.
#include "platform/Json.h"

#include <QString>

namespace PlainTable {

struct Settings {
    int width = 10;        // percent of the page
    int frameWidth = 0;    // 0: no frame
    qint32 frameColor = 0; // 0x00BBGGRR
    qint32 color1 = 0xFFFFFF;
    qint32 color2 = 0xFFFFFF;
};

// Four lines joined by CR LF, for the class "tb1" and the selector "tbRow"
// that the callers replace by the table's id.
QString CssTable(const Settings& s);
// The stored form: "tb1" becomes the element id ("Tbn" + n), then "tbRow"
// becomes "#" + that id.
QString StoredCss(const QString& css, int idTable);

// Reads the settings object into s (members it lacks keep their value).
void ReadSettings(const JsonValue& view, Settings& s);
// Writes fwidth, fcolor, color1, color2 (an existing object keeps its order).
void WriteSettings(JsonValue& view, const Settings& s);

} // namespace PlainTable
