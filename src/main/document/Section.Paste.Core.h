#pragma once
// Embedded items pasted into a section. A copy of a figure, PlantUML figure,
// listing, plain or data table comes with the ids of the item it was copied
// from; left so, the two would share one number in the document, one row and
// one file. A copy gets a row (and a picture file) of its own, as an insert
// makes them, and so a number of its own. An item cut and pasted back into
// its own section keeps its row.
//
// Only the program's own copies are items: the editor puts them on the
// clipboard with a mark of this run and the project they belong to (see
// HtmlEd). Markup from anywhere else is never taken for our items, and what it
// names is never read: a copy reads the file that the row of the item names,
// in the folder of the row's project (or the program's picture folders), and
// only when it is the picture the row says it is.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class SqlDatabase;

namespace SectionPaste {

struct TPastedItem {
    QString id;            // the id it came with ("Img4", "Uml2", "PCO3", "Tbn5", "Tbd6")
    int project = 0;       // the project it was copied from, as the program's own copy says
    bool repeated = false; // another element of the section's text has the same id
};

// Where a copy's picture may be read from: the folder of the project folders
// (the row's project gives its folder) and the program's picture folders.
struct TPictureFolders {
    QString projectsRoot;
    QStringList others;
};

struct TItemCopy {
    int number = 0;     // the copy's number (its id is the kind + number)
    QString src;        // a picture's new address, in the project folder ("" when none)
    bool tableStyle = false; // a table's style was stored: the project CSS is to be made again
};

// Whether a pasted item needs a row of its own: its id repeats in the text,
// or its row belongs to another section or project. An id without a row of the
// project it was copied from (or of a kind that is not copied, such as a
// diagram figure) is left as it is.
bool NeedsCopy(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item);

// Makes the copy's row (and picture file, in projectFolder) from the row of
// the item it came from; a picture is read from the file its row names (see
// SourcePicture). None, with *error in Spanish, when nothing was made (a
// picture that cannot be read, is not a picture, or cannot be written): then
// no row is left behind.
std::optional<TItemCopy> CopyItem(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item,
                                  const QString& projectFolder, const TPictureFolders& folders, QString* error);

// The bytes of the picture of an image figure (FIGURES row) or PlantUML
// figure (CODEPRO row): the file the row names in its project's folder, links
// followed, when it lies in that folder or one of folders.others, and is a
// picture (an SVG drawing for a PlantUML figure); none with *error in
// Spanish else. kind is "Img" or "Uml"; suffix gets the file name's ending.
std::optional<QByteArray> SourcePicture(SqlDatabase& db, const QString& kind, int number,
                                        const TPictureFolders& folders, QString* suffix, QString* error);

// Whether bytes hold a picture: an SVG drawing, or a PNG, JPEG, GIF, BMP,
// WebP, ICO or TIFF image (svgOnly: only the drawing).
bool IsPicture(const QByteArray& bytes, bool svgOnly);

// A table's style with the table's own name ("Tbn5", "#Tbn5") changed to the
// copy's; "Tbn50" is another table and stays.
QString RenameInStyle(const QString& css, const QString& from, const QString& to);

} // namespace SectionPaste
