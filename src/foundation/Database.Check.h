#pragma once
// Soundness checks of the database file. Start-up checks only what it reads
// before the first window shows (the schema, the settings row and the rows the
// home page lists), so that its cost does not grow with the file; the whole
// file is checked later, off the user-interface thread, on a connection of its
// own that only reads.
#include "platform/Sqlite.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace DatabaseCheck {

// At most this many problems are listed.
constexpr int kMaxProblems = 20;

// SQLite's quick check of each table of `tables` that exists (with its
// indexes); the problems found, none when they are sound. An error of the
// check itself counts as a problem.
QStringList CheckTables(SqlDatabase& db, const QStringList& tables);

// What start-up reads before the first window shows: the schema, the settings
// row, the to-do tasks and the columns of the rows the home page lists. Its
// cost grows with those rows only, never with sections, figures or code
// indexes.
QStringList AtStart(SqlDatabase& db);

// Every table of the file at `path`, opened read-only, each in a read of its
// own that gives way to the program's writes: a write of this process
// interrupts the read of the table at once and gets the file within about a
// millisecond; that table is read again from its start once the writes have
// been done for a quarter of a second (the pages read before come back from
// the system's cache). A table the file being busy kept from reading is read
// again later too. `stop` is asked between tables and while a table is read:
// when it says true the check ends with what was found so far (a stop from
// another thread reaches a table's read with SqlDatabase::AskToGiveWay).
QStringList Whole(const QString& path, const std::function<bool()>& stop = {});

// The check of the whole file while the window is open: `Whole` on a thread
// of the pool, its problems handed to `onDone` on the user-interface thread
// (dropped when `context` is gone by then, or when stopped). A file that
// cannot be opened now is read again at the next start.
class WholeInBackground {
public:
    void Start(QObject* context, const QString& path, std::function<void(const QStringList&)> onDone);
    // Ends the check at once (the program ends): its thread is free within
    // milliseconds, whatever it was reading.
    void Stop();

private:
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};

// "La base de datos está dañada:" + the file + the problems + `advice`.
QString DamagedText(const QString& path, const QStringList& problems, const QString& advice);

} // namespace DatabaseCheck
