#pragma once
// Files that the program makes for a database row that is not stored yet (a
// picture copied in for a new figure, for one). Before such a file is
// written its name goes into a journal on the disk, and it leaves the journal
// once the row that names it is stored. A kill between the two leaves the
// name in the journal: the next start removes each file of the journal that
// no row names, with the temporary files of its writing. A file is never
// removed only because no row names it (a project folder may hold pictures
// that the sections show and no row knows), only when it was recorded here
// as being made.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace PendingFiles {

struct TEntry {
    QString file; // the file being made (absolute)
    QString key;  // the row that is to name it, as the caller tells it ("Img 7")
};

// Adds entry to the journal file, on the disk before it returns; false with
// the reason in Spanish in *error (then nothing is to be written).
bool Add(const QString& journal, const TEntry& entry, QString* error = nullptr);
// Takes file out of the journal; the journal goes when nothing is left in it.
void Remove(const QString& journal, const QString& file);
// The entries of the journal (none when it is missing or cannot be read).
QList<TEntry> Read(const QString& journal);

// The temporary files that an interrupted whole write of file leaves beside
// it (see WholeFile), existing now.
QStringList Temporaries(const QString& file);

// Run at start: each file of the journal that named() says no row names is
// removed; the temporaries of every entry go in any case. The journal is
// emptied. Returns the files removed.
QStringList Sweep(const QString& journal, const std::function<bool(const TEntry&)>& named);

} // namespace PendingFiles
