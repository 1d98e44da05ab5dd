#pragma once
// Embedded items pasted into a section. A copy of a figure, PlantUML figure,
// listing, plain or data table comes with the ids of the item it was copied
// from; left so, the two would share one number in the document, one row and
// one file. A copy gets a row (and a picture file) of its own, as an insert
// makes them, and so a number of its own. An item cut and pasted back into
// its own section keeps its row.
#include <QString>
#include <optional>

class SqlDatabase;

namespace SectionPaste {

struct TPastedItem {
    QString id;          // the id it came with ("Img4", "Uml2", "PCO3", "Tbn5", "Tbd6")
    QString src;         // a picture's stored address ("" when none)
    bool repeated = false; // another element of the section's text has the same id
};

struct TItemCopy {
    int number = 0;     // the copy's number (its id is the kind + number)
    QString src;        // a picture's new address, in the project folder ("" when none)
    bool tableStyle = false; // a table's style was stored: the project CSS is to be made again
};

// Whether a pasted item needs a row of its own: its id repeats in the text,
// or its row belongs to another section or project. An id without a row (or of a
// kind that is not copied, such as a diagram figure) is left as it is.
bool NeedsCopy(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item);

// Makes the copy's row (and picture file, in projectFolder) from the row of
// the item it came from. None, with *error in Spanish, when nothing was made
// (a picture that cannot be read or written): then no row is left behind.
std::optional<TItemCopy> CopyItem(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item,
                                  const QString& projectFolder, QString* error);

// A table's style with the table's own name ("Tbn5", "#Tbn5") changed to the
// copy's; "Tbn50" is another table and stays.
QString RenameInStyle(const QString& css, const QString& from, const QString& to);

} // namespace SectionPaste
