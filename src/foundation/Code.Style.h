#pragma once
// How code looks: the highlighter attribute objects of the code settings
// turned into a look for the code editor and into the CSS rules of code
// listings in documents.
#include "platform/Json.h"

#include <QColor>
#include <QString>

// The look of one highlighter attribute. Invalid colours mean "none" (the
// editor's font colour or background shows).
struct TAttrLook {
    QColor fore;
    QColor back;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const TAttrLook&) const = default;
};

// A colour of the settings (0x00BBGGRR, system colours resolved); invalid for
// the value meaning no colour.
QColor SettingsColor(qint64 value);

// The look stored in an attribute object of the code settings: colours, then
// each style flag. A missing object gives the plain look.
TAttrLook LanguageAttrib(const JsonValue& setCode, const QString& key);
// The look of attribute `attr` of language `lng`: from its settings object, or
// its fixed look where the settings have none.
TAttrLook AttributeLook(const JsonValue& setCode, int lng, int attr);

// CSS declarations of one attribute key, e.g. "color: #FF0000; font-weight: bold; ".
QString AttributeCss(const JsonValue& setCode, const QString& key);
// The CSS rules of the code listings of one language: for each of its keys
// "\r\n.<prefix>-<key> { <declarations>}".
QString GetCssLng(const JsonValue& setCode, int aTipo);
