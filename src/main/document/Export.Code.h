#pragma once
// A code snippet written out: as an HTML page and as RTF, both coloured by
// the language's tokenizer with the looks of the code settings, and as a
// source file. The save dialog's extensions and filters of each kind.
#include "platform/Json.h"

#include <QByteArray>
#include <QColor>
#include <QString>

namespace ExportCode {

// The editor's font and colours from the code settings ("Editor" object).
struct TCodeLook {
    QString fontName = QStringLiteral("Monospace");
    int fontSize = 10;
    QColor fore = Qt::black;
    QColor paper = Qt::white;
};
TCodeLook LookFromSettings(const JsonValue& setCode);

// A whole HTML page (UTF-8) titled title: a style rule per attribute of the
// language ("<prefix>-<key>" classes) and the text in a pre element whose
// runs carry those classes. A language outside 0..20 gives plain text.
QString CodeHtml(const QString& title, int lng, const QString& source, const JsonValue& setCode);
// An RTF document (7-bit text; other characters as \u escapes) with a colour
// table and each run's colour, background and style, line ends as \par.
QByteArray CodeRtf(const QString& title, int lng, const QString& source, const JsonValue& setCode);

// The dialog filters ("description|pattern") and default extensions.
QString HtmlFilter();
QString RtfFilter();
QString HtmlExtension();
QString RtfExtension();
// The language's filter followed by "|Any File|*.*", and its extension without the dot.
QString SourceFilter(int lng);
QString SourceExtension(int lng);

// The bytes of a source file: UTF-8 with a byte-order mark, lines ended by CR LF.
QByteArray SourceBytes(const QString& source);

// Writers through a temporary file; they throw FileError when the file cannot be written.
void WriteCodeHtml(const QString& fileName, const QString& title, int lng, const QString& source,
                   const JsonValue& setCode);
void WriteCodeRtf(const QString& fileName, const QString& title, int lng, const QString& source,
                  const JsonValue& setCode);
void WriteSource(const QString& fileName, const QString& source);

} // namespace ExportCode
