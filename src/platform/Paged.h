#pragma once
// Paged output. The assembled document and the project style sheet are laid
// out into print pages by WeasyPrint, run as a separate process through its
// Python interface (the driver script is compiled in as a resource). The
// engine reads local files only inside the base folder and the read folders
// (data: addresses too); every other local file and every network address is
// refused, so nothing else is fetched or embedded into the PDF. The engine
// writes a named destination for every element id; the first page of each id
// is read back from the PDF with poppler. The page cells of the contents and
// lists are drawn by the engine itself (a target counter of the id), so one
// layout gives both the PDF and the numbers to write into the document.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace Paged {

enum class Failure {
    None,
    EngineMissing, // the engine program could not be started
    EngineFailed,  // it ended with an error
    EngineTimeout, // it did not end in time (it is stopped)
    BadOutput,     // it wrote no readable PDF
    WriteFailed,   // the PDF could not be written to its place
    Cancelled,     // the caller asked to stop (the engine is stopped)
    TooDeep        // the content nests deeper than the engine can follow (detail says so)
};

struct Outcome {
    Failure failure = Failure::None;
    QString detail; // the engine's error output, or the path involved
    bool ok() const { return failure == Failure::None; }
};

struct Options {
    // The Python interpreter that runs the layout driver; empty for the
    // default. It is started as: program -I DRIVER BASE_URL FOLDERS [BANDS] INPUT OUTPUT.
    QString program;
    // A limit on the engine's run; 0 (the default) for none: a large document
    // takes the time it needs, shows its progress and can be cancelled.
    int timeoutMs = 0;
    QString baseFolder; // where relative addresses in the document point to (readable)
    // Folders whose files the document may use; empty for the default read folders.
    QStringList readFolders;
    QString title; // the title of the PDF (its document information)
    // Asked while the engine runs (from the calling thread): true stops it.
    std::function<bool()> cancelled;
    // Told (from the calling thread) the number of each page as the engine lays it out.
    std::function<void(int page)> progress;
};

// Debian's WeasyPrint module belongs to /usr/bin/python3; a python3 found
// earlier on the PATH may be another interpreter without it.
QString DefaultProgram();

// The read folders used when Options::readFolders is empty (the folders of the
// data folder that every document may use: images, drawings; a project's own
// folder comes with its layout as the base folder). Set once at start-up.
void SetDefaultReadFolders(const QStringList& folders);
QStringList DefaultReadFolders();

// The project style sheet adapted to the engine: the running header and
// footer placed in the page margins ("page: 2+" in their rule hides them on
// the first page), the page and page-count spans as page counters, and a
// named landscape page.
QString PrintStyleSheet(const QString& css);

// The complete HTML text handed to the engine: the title and the style sheet
// in the head, the running header and footer moved to the start of the body
// (so that every page has them), and the content after each landscape page
// break placed on landscape pages until the next page break.
QString PrintDocument(const QString& html, const QString& css, const QString& title = {});

// The document with every "[" + id + "]" of ids outside a tag, whose id is an
// element id of html, turned into an element the engine fills with the page of
// that id ("drawn"); the others keep their text. drawn: the ids turned.
QString DrawPageNumbers(const QString& html, const QStringList& ids, QStringList* drawn = nullptr);

// TooDeep (with the message to show) when html nests deeper than the engine can
// follow; RenderPdf checks it before starting the engine.
Outcome CheckDepth(const QString& html);

// Lays the document out and returns the PDF bytes in pdf.
Outcome RenderPdf(const QString& html, const QString& css, QByteArray& pdf, const Options& options = {});

// The first page (counted from 1) of each id that has a named destination in
// the PDF; ids without one are absent. False with error when the PDF cannot be read.
bool FirstPages(const QByteArray& pdf, const QStringList& ids, QHash<QString, int>& pages,
                QString* error = nullptr);
int PageCount(const QByteArray& pdf);

// Replaces every "[" + id + "]" of ids with its page; ids without a page keep
// their text. One pass over the text.
QString FillPlaceholders(const QString& text, const QHash<QString, int>& pages);

struct Numbered {
    Outcome outcome;
    QString html;   // the document with the page numbers filled in
    QByteArray pdf; // the PDF of the last layout
    QHash<QString, int> pages;
    int rounds = 0;       // layouts made
    bool settled = false; // the last layout gave the numbers written into html
};

// Lays out the document once with its page numbers drawn by the engine
// (DrawPageNumbers) and fills the pages found into the text: html then gets
// the numbers that the PDF shows, and pdf is the layout of html. Where the
// engine's page counter may differ from the page found (a style sheet that
// sets the page counter) or a drawn id has no page, it falls back to
// FillPageNumbers.
Numbered NumberPages(const QString& html, const QStringList& ids, const QString& css,
                     const Options& options = {});

// Lays out the document, fills the page numbers of ids into it, and lays it
// out again until the pages found are the pages written (at most maxRounds
// layouts). When settled, pdf is the layout of html.
Numbered FillPageNumbers(const QString& html, const QStringList& ids, const QString& css,
                         const Options& options = {}, int maxRounds = 4);

// Writes the PDF of the document to fileName. The file is replaced only when
// the whole PDF is ready, so a failure leaves an existing file as it was.
Outcome WritePdf(const QString& html, const QString& css, const QString& fileName,
                 const Options& options = {});
// Writes PDF bytes to fileName the same way.
Outcome SavePdf(const QByteArray& pdf, const QString& fileName);

} // namespace Paged
