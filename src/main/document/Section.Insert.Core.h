#pragma once
// The rows and files behind the items that the section editor inserts and
// edits again: code listings and PlantUML figures (CODEPRO), image and
// diagram figures (FIGURES), plain tables (TABLEDATA), the replacement tags
// and template fields the editor's menus offer. Functions over the database
// and the project folder; the section editor puts the markup in place.
#include "foundation/Section.Type.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class SqlDatabase;

namespace SectionInsert {

// Figure kinds of FigureHtml.
enum TFigureKind { fkImg = 0, fkUml = 1, fkDrw = 2, fkUse = 3 };
QString FigureKindPrefix(int kind);
// The markup of a figure at the caret: with a caption the figure template
// (title escaped), without one a bare image (align 0 none, 1 left, 2 right).
// Width and height are accepted and not used.
QString FigureHtml(const QString& url, const QString& title, int imgWidth, int imgHeight, int id, int align,
                   bool withCaption, int kind);

// ---- code listings ----
// A new CODEPRO row (TIPO 1) for a listing; 0 (and nothing written) for a
// code with no character besides line ends.
int AppendCodeListing(SqlDatabase& db, int idProject, int idSection, int lng, const QString& code);
// The listing dialog's HTMLCode with every "<pre>" turned into the opening
// tag of listing n.
QString CodeListingMarkup(const QString& htmlCode, int n);
// The listing's inner HTML for an edited listing: HTMLCode without its
// "<pre>" and "</pre>" tags and the line end that follows "<pre>".
QString CodeListingInner(const QString& htmlCode);
void UpdateCodeListing(SqlDatabase& db, int idCodePro, int lng, const QString& code);
// Whether a listing's shown text is its code: the highlighted markup keeps
// every character but not every blank (tabs, line ends), so blanks are not
// compared.
bool SameListing(const QString& shownText, const QString& code);

// ---- PlantUML figures ----
struct TPlantUmlRow {
    bool found = false;
    QString title;
    QString code;
};
TPlantUmlRow ReadPlantUml(SqlDatabase& db, int idCodePro);
int AppendPlantUml(SqlDatabase& db, int idProject, int idSection, const QString& title, const QString& code);
void UpdatePlantUml(SqlDatabase& db, int idCodePro, const QString& title, const QString& code);
// A new PlantUML figure of the section: its row and its picture (svg, written
// into projectFolder as "U" + n + ".svg") are stored together, as an image
// figure's are (see InsertImageFigure). Returns the figure's number and file
// name, or none with errorText set.
std::optional<std::pair<int, QString>> InsertPlantUmlFigure(SqlDatabase& db, int idProject, int idSection,
                                                            const QString& title, const QString& code,
                                                            const QByteArray& svg, const QString& projectFolder,
                                                            QString* errorText);

// ---- image figures ----
struct TFigureRow {
    bool found = false;
    int idDraw = 0;
    QString name;
    QString descrip;
};
TFigureRow ReadFigure(SqlDatabase& db, int idFigure);
int AppendImageFigure(SqlDatabase& db, int idProject, int idSection, const QString& title);
void SetFigure(SqlDatabase& db, int idFigure, const QString& name, const QString& descrip);

// Writes a file safely: the bytes go to a temporary name beside it, which
// then replaces the file. False (and the old file untouched) on failure, with
// the reason in Spanish in *error.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A file name's ending with its dot (".png"; "" for none).
QString SuffixWithDot(const QString& name);

// The name a picture copied in for figure n gets: "I" + n (5 digits) + the
// source's extension.
QString PictureFileName(const QString& source, int idFigure);

// The file that the row of a picture figure ("Img") or a PlantUML figure
// ("Uml") names: its project's folder (inside projectsRoot) and the name as
// stored, not checked. None when there is no such row.
struct TRowPicture {
    QString projectFolder;
    QString name;
};
std::optional<TRowPicture> RowPicture(SqlDatabase& db, const QString& kind, int number, const QString& projectsRoot);

// Copies a picture into the project folder as "I" + n (5 digits) + its
// extension. The copy is made under a temporary name first and renamed
// only when complete; an existing file of that name is not overwritten
// unless it is `replacing` (the figure's own current file, then removed only
// after the new one is in place, and only when it lies in projectFolder). Returns the new file name (without folder),
// or none with errorText set (the path at fault, or why the copy failed: a
// full or read-only disk, for one).
std::optional<QString> CopyPictureIn(const QString& source, const QString& projectFolder, int idFigure,
                                     const QString& replacing, QString* errorText);

// A new image figure of the section: its row and its picture (copied in from
// source) are stored together, so that an interrupted insert leaves neither a
// row without its picture nor a picture of no row: the picture is recorded
// as being made (PendingFiles, in the journal of UnfinishedFilesJournal)
// until its row is stored, and a kill in between leaves it to the sweep of
// the next start (SweepUnfinishedFiles). The figure takes a number whose
// file name is free: a file of the project folder is never replaced nor
// removed, whether a row names it or not. Returns the figure's number and
// file name, or none with errorText set.
std::optional<std::pair<int, QString>> InsertImageFigure(SqlDatabase& db, int idProject, int idSection,
                                                         const QString& title, const QString& source,
                                                         const QString& projectFolder, QString* errorText);
// The same with the picture's bytes already read; suffix is the file name's
// ending with its dot (".png"; "" for none).
std::optional<std::pair<int, QString>> InsertImageFigureBytes(SqlDatabase& db, int idProject, int idSection,
                                                              const QString& title, const QByteArray& picture,
                                                              const QString& suffix, const QString& projectFolder,
                                                              QString* errorText);

// The journal of the files being made for new rows (see PendingFiles): one
// for all projects, in the folder that holds the project folders.
QString UnfinishedFilesJournal(const QString& projectsRoot);
// Run at start, before anything is inserted: removes the pictures that an
// insert or a paste was making when it was stopped and that no row names.
// projectsRoot is the folder of the project folders. Returns the files removed.
QStringList SweepUnfinishedFiles(SqlDatabase& db, const QString& projectsRoot);

// Test seam: called with the name of each step of an insert that stores a
// row and a file ("recorded", "written", "stored"), so that a test can stop
// the process there; nullptr ends it.
void SetStepHookForTests(std::function<void(const char* step)> hook);

// ---- diagram figures ----
// The FIGURES row of a section that links a diagram (its NAME), if any.
std::optional<QString> DrawFigureName(SqlDatabase& db, int idSection, int idDraw);
int AppendDrawFigure(SqlDatabase& db, int idProject, int idSection, int idDraw, const QString& drawName);
QString DrawName(SqlDatabase& db, int idDraw);
// Whether the library still holds the diagram (a figure may outlive it).
bool DrawExists(SqlDatabase& db, int idDraw);

// ---- plain tables ----
int AppendPlainTable(SqlDatabase& db, int idProject, int idSection, const QString& viewData);
void UpdatePlainTable(SqlDatabase& db, int idTable, const QString& viewData, const QString& css);
// The inner HTML of a new plain table: rows of empty cells, then the caption row.
QString PlainTableInner(int n, int rows, int cols, const QString& title);
QString PlainTableStyle(int widthPercent);

// ---- menus ----
// The project's replacement tags that the menu offers (TIPO 1), in row order.
QStringList ReplaceTagMenu(SqlDatabase& db, int idProject);
struct TTemplateField {
    QString id;
    int type = 0;
};
// The fields of a data-template section's DATA ("flds": "id", "ty").
QList<TTemplateField> TemplateFieldMenu(const QString& data);
// What choosing a field inserts: "[|id||]" for a boolean field (type 7), "[|id|]" else.
QString TemplateFieldText(const TTemplateField& field);

// ---- shortcut commands ----
// The project's first section of a type (0 when none).
int FirstSectionOfType(SqlDatabase& db, int idProject, SectionType type);

} // namespace SectionInsert
