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

// The document as its HTML export writes it: every local picture it names
// placed by pictures (copied into its folder) and its img element pointing at
// the copy through folderAddress (the folder's relative address,
// "name_archivos"); a picture outside the allowed folders is left out, web
// and data addresses stay. What would run script when the file is opened is
// left out: event-handler attributes (on...) and script addresses
// (javascript:, vbscript:, data: other than a picture); links, pictures and
// formatting stay. Only those tags change: the rest of the text is written
// as it is. Nothing when progress asked to stop.
std::optional<QString> ExportedHtml(const QString& html, TExportPictures& pictures, const QString& folderAddress,
                                    const TPictureProgress& progress = {});

// Writes the document as an HTML file that travels: formulas drawn inline
// (as in the PDF), every picture it names copied once into PictureFolder and
// linked by a relative address, nothing that runs script (ExportedHtml). The
// pictures are copied into a hidden folder beside the file and made durable
// together; the file is written whole beside its place; then the folder and
// the file take their names (into a picture folder that is there already, the
// pictures go one by one, and what else it holds stays). A kill, a stop or a
// failure leaves neither a half-made picture folder nor a temporary file, and
// what a killed export left is removed by the next export to that name.
// Problems with single pictures are added to warnings and do not stop the
// export; throws FileError when the file or the picture folder cannot be
// written (a full disk). False when progress asked to stop: nothing is written.
bool WriteDocumentHtml(const QString& fileName, const QString& html, const TPictureSources& sources = {},
                       QStringList* warnings = nullptr, const TPictureProgress& progress = {});

// The addresses of the pictures (img elements) of html in document order,
// as written (trimmed), read without parsing the whole document where its
// markup allows.
QStringList PictureAddresses(const QString& html);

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
