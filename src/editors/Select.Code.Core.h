#pragma once
// Code listings of sections: the stored listing row and its highlighted HTML.
#include "platform/Json.h"
#include "platform/Sqlite.h"

#include <QColor>
#include <QString>

// The look of one highlighter attribute as the code settings give it. An
// invalid colour means "none": the editor's own colour shows.
struct TCodeLook {
    QColor fore;
    QColor back;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const TCodeLook&) const = default;
};

namespace CodeListing {

// A colour of the settings (0x00BBGGRR, system colours resolved); invalid for
// the value meaning no colour.
QColor SettingsColor(qint64 value);
// The look of attribute `attr` of language `lng`: its object in the code
// settings, or the attribute's fixed look where it has no settings key.
TCodeLook AttributeLook(const JsonValue& setCode, int lng, int attr);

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
