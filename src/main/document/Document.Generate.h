#pragma once
// The whole-project document: the printed sections in order with page breaks,
// numbered title headings, replacement tags filled in, figures and tables
// numbered in document order, the contents and the lists of figures and
// tables with the page on which each entry starts, and the running header and
// footer. Also the rebuilding of every built section, the purge of rows of
// embedded items that no section uses any more, and the project PDF.
#include "foundation/UTypes.h"
#include "platform/Json.h"
#include "platform/Paged.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class SqlDatabase;

namespace ProjectDoc {

// The tagged ids (TUtils::GetIdTag with tags) of html in text order. Matches
// whose number cannot be read (an id such as "User") are passed over rather
// than ending the scan.
QList<TIdTag> FindIdTags(const QString& html, const QStringList& tags);

// Heading numbers of one assembly.
class THeadingNumbers {
public:
    explicit THeadingNumbers(const QString& topLevel = QStringLiteral("h2"));
    // The next (increment) or current number of a heading level "h2".."h5";
    // empty for a level above the top level.
    QString NumberHeading(const QString& level, bool increment);
    // The next number of a section title: as NumberHeading with increment,
    // at the depth the titles so far give it (one below the nearest earlier
    // title of a higher level), so that an h3 title before any h2 is numbered
    // like the h2 titles around it and no number holds a zero.
    QString NumberTitle(const QString& level);

private:
    int m_top = 2;
    int m_c[4] = {0, 0, 0, 0}; // h2..h5
    std::vector<int> m_titles;  // levels of the open titles, outermost first
};

struct TAssembly {
    QString html;          // the document text D
    QStringList tocIds;    // ids of the contents entries, in order
    QStringList figureIds; // ids of listed figures
    QStringList tableIds;  // ids of listed tables
    bool hasLists = false; // a contents, figure-list or table-list section is printed
    QStringList pageIds() const { return tocIds + figureIds + tableIds; }
};

// Steps of the assembly up to the page numbers: the document with "[" + id +
// "]" in the page cells of its lists. setCurPro: the project's settings
// ("doc": autoNumbersSec, autoNumbersHead); setPro: the application's
// project defaults (symFigure, symTable).
TAssembly Assemble(SqlDatabase& db, int projectId, const JsonValue& setCurPro, const JsonValue& setPro);

struct TGenerated {
    QString html;         // the document stored in PROJECTS.HTML
    Paged::Outcome paged; // the page layout (ok when none was needed)
    bool stored = false;  // PROJECTS.HTML was written
    int purged = 0;       // rows deleted by the purge
    bool cancelled = false; // stopped on request before anything was stored
    // The PDF of the stored document when a layout was made for its page
    // numbers (empty otherwise): the layout that gave the numbers, kept for the export.
    QByteArray pdf;
    // The plans whose missing picture could not be drawn ("section: why"):
    // the document was made without their chart.
    QStringList pictureFailures;
};

// Asked between the steps of long work: true stops it before its next write.
using TCancelled = std::function<bool()>;

// Assembles the document (first drawing the missing picture of a printed
// Gantt plan, with the "Gantt" object of setCurPro), fills the page numbers of its lists through the
// paged layout (with the project's CSS), stores it in PROJECTS.HTML and purges
// orphan rows. When the layout fails nothing is stored and paged tells why;
// when cancelled answers true after the layout, nothing is stored either.
// projectFolder (ending with "/"): the project's files (pictures, drawings of
// formulas); the layout reads from it unless options name another base folder.
TGenerated GenerateProject(SqlDatabase& db, int projectId, const QString& projectFolder,
                           const JsonValue& setCurPro, const JsonValue& setPro,
                           const Paged::Options& options = {}, const TCancelled& cancelled = {});

// True when text holds id="value" (the quote after the value included).
bool HtmlHasId(const QString& value, const QString& text);
// Deletes the TABLEDATA, CODEPRO (PlantUML) and FIGURES rows of the project
// whose element id appears neither in a section (HTML or data template) nor
// in documentHtml. Nothing when the project has no sections. Returns the
// number of rows deleted.
int PurgeOrphans(SqlDatabase& db, int projectId, const QString& documentHtml);

// Rebuilds every built section of the project (all sections, printed or not)
// and then the document. texts: the language texts of the built sections.
// bibliography, when set, gives the HTML of a bibliography section from its DATA.
TGenerated RegenerateProject(SqlDatabase& db, int projectId, const QString& projectFolder,
                             const JsonValue& setCurPro, const JsonValue& setPro, const TLngDictionary& texts,
                             const std::function<QString(const QString&)>& bibliography = {},
                             const Paged::Options& options = {}, const TCancelled& cancelled = {});

// A message for a failed paged layout, from the language texts.
QString PagedFailureText(const Paged::Outcome& outcome, const TLngDictionary& texts);

// A message for the plans whose picture could not be drawn (see
// TGenerated::pictureFailures); empty when there are none.
QString PictureFailureText(const QStringList& failures, const TLngDictionary& texts);

// Writes the PDF of the stored project document (PROJECTS.HTML with the
// project CSS, the project name as its title, pictures from projectFolder) to
// fileName; an existing file stays as it was on failure.
Paged::Outcome WriteProjectPdf(SqlDatabase& db, int projectId, const QString& projectFolder,
                               const QString& fileName, const Paged::Options& options = {});

// The PDF export of a project: when generate is set (the stored document is
// out of date) the document is generated and stored first, and the one layout
// that gave its page numbers is the PDF written; otherwise the stored document
// is laid out once, after the missing pictures of its plans are drawn. The
// result tells whether the document was stored (html), how the layout or the
// write went (paged) and which plan pictures could not be drawn.
TGenerated ExportProjectPdf(SqlDatabase& db, int projectId, const QString& projectFolder, bool generate,
                            const JsonValue& setCurPro, const JsonValue& setPro, const QString& fileName,
                            const Paged::Options& options = {}, const TCancelled& cancelled = {});

} // namespace ProjectDoc
