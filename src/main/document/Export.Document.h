#pragma once
// The project document (the assembled HTML the projects page shows) written
// as an HTML file, under the ".rtf" name as that same HTML text, and as a PDF
// laid out by the paged output.
#include "platform/Paged.h"

#include <QByteArray>
#include <QString>

namespace ExportDocument {

// The dialog filters ("description|pattern") and default extensions.
QString PdfFilter();
QString HtmlFilter();
QString RtfFilter();
QString CsvFilter();

// The bytes of the HTML file: UTF-8 with a byte-order mark; a document
// without an html element is wrapped in "<html>" and "</html>".
QByteArray DocumentHtmlBytes(const QString& html);
// Writes them through a temporary file (the HTML and the "RTF" export alike);
// throws FileError when the file cannot be written.
void WriteDocumentHtml(const QString& fileName, const QString& html);

// The PDF of the document laid out with its style sheet; an existing file
// stays as it was on failure.
Paged::Outcome WriteDocumentPdf(const QString& fileName, const QString& html, const QString& css,
                                const Paged::Options& options = {});

} // namespace ExportDocument
