#pragma once
// The project document (the assembled HTML the projects page shows) written
// as an HTML file, under the ".rtf" name as that same HTML text, and as a PDF
// laid out by the paged output.
#include "main/document/Export.Pictures.h"
#include "platform/Paged.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ExportDocument {

// The dialog filters ("description|pattern") and default extensions.
QString PdfFilter();
QString HtmlFilter();
QString RtfFilter();
QString CsvFilter();

// The bytes of the HTML file: UTF-8 with a byte-order mark; a document
// without an html element is wrapped in "<html>" and "</html>".
QByteArray DocumentHtmlBytes(const QString& html);

// Where the pictures of an exported document may come from.
struct TPictureSources {
    QString projectFolder;      // the project's folder: relative paths, drawings of formulas
    QStringList pictureFolders; // the program's picture folders (images, drawings)
};

// The folder beside an exported HTML file that holds its pictures: the
// file's name without its extension + "_archivos".
QString PictureFolder(const QString& fileName);

// Told the pictures of a document placed so far and how many it names;
// answers false to stop the export.
using TPictureProgress = std::function<bool(int done, int total)>;

// The document with every local picture it names placed by pictures (copied
// into its folder) and its img element pointing at the copy through
// folderAddress (the folder's relative address, "name_archivos"); a picture
// outside the allowed folders is left out. Web and data addresses stay.
// Nothing when progress asked to stop.
std::optional<QString> WithPictures(const QString& html, TExportPictures& pictures, const QString& folderAddress,
                                    const TPictureProgress& progress = {});

// Writes the document as an HTML file that travels: formulas drawn inline
// (as in the PDF), every picture it names copied once into PictureFolder and
// linked by a relative address. The copies are made durable together, then
// the file is written through a temporary file (the HTML and the "RTF" export
// alike). Problems with pictures are added to warnings and do not stop the
// export; throws FileError when the file cannot be written. False when
// progress asked to stop: no file is written, and a picture folder that the
// export made is removed again.
bool WriteDocumentHtml(const QString& fileName, const QString& html, const TPictureSources& sources = {},
                       QStringList* warnings = nullptr, const TPictureProgress& progress = {});

// The pictures of html that its PDF, laid out with options (the base folder
// and the read folders, or the default ones), leaves out, each once and said
// for the user: a network address, a local file outside those folders, a
// file that does not exist. The editor shows the first two all the same.
QStringList PicturesLeftOutOfPdf(const QString& html, const Paged::Options& options);

// The PDF of the document laid out with its style sheet; an existing file
// stays as it was on failure.
Paged::Outcome WriteDocumentPdf(const QString& fileName, const QString& html, const QString& css,
                                const Paged::Options& options = {});

} // namespace ExportDocument
