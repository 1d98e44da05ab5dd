#pragma once
// Code listings of sections: the stored listing row and its highlighted HTML.
#include "platform/Json.h"
#include "platform/Sqlite.h"

#include <QString>

namespace CodeListing {

// The listing as an HTML fragment: the text split into lines, each token in a
// span whose class is "<prefix>-<attribute>", a new span only where the look
// (foreground colour and font style) changes, "<br>" after every line. Blanks,
// quotes, "&", "<" and ">" are escaped; everything else passes unchanged.
// A text with no character besides line ends gives "".
QString HTMLCode(int lng, const QString& text, const JsonValue& setCode);

// One CODEPRO row as the listing dialog reads it.
struct Row {
    bool found = false;
    int lng = 0;        // IDLNG
    bool hasCode = false; // CODE is not null
    QString code;
};
Row Read(SqlDatabase& db, int idCodePro);

} // namespace CodeListing
