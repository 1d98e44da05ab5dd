#pragma once
// The logic of the code-listing settings dialog: the editor options of the
// code settings as one record, and which languages use each highlighter
// attribute.
#include "platform/Json.h"

#include <QString>
#include <QStringList>

namespace CodeSettings {

// The "Editor" object and the "chatGPT" block as the dialog edits them.
// Colours are kept as stored (system colours stay negative).
struct TEditorOptions {
    bool insertMode = true;
    qint64 color = 0, activeLineColor = 0;
    bool tabIndent = true, autoIndent = true, showSpecialChars = false;
    int indentStyle = 0;
    qint64 indentColor = 0;
    bool indentVisible = true;
    QString fontName;
    int fontSize = 10;
    bool bold = false, italic = false, underline = false;
    qint64 selColorBack = 0, selColorFore = 0;
    bool selFillWholeLine = true;
    double selAlpha = 0;
    int tabWidth = 8;
    qint64 rightEdgeColor = 0;
    int rightEdge = 80;
    bool trackChangesVisible = false;
    qint64 modifiedColor = 0;
    qint64 gutterColor = 0, gutterBorderColor = 0;
    bool gutterVisible = true, showLineNumbers = true;
    QString chatUrl, chatKey;
    double chatTemp = 0;
    int chatModel = 0;
};
TEditorOptions ReadEditor(const JsonValue& setCode);
// Writes every value of the record (changed or not); other keys stay.
void WriteEditor(const TEditorOptions& o, JsonValue& setCode);

// The highlighter attributes the dialog lists, sorted alphabetically.
QStringList AttributeList();
// The names of the languages whose highlighter uses the attribute.
QString LanguagesOf(const QString& key);

} // namespace CodeSettings
