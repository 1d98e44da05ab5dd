#pragma once
// Soundness checks of the database file. Start-up checks only what it reads
// before the first window shows (the schema, the settings row and the rows the
// home page lists), so that its cost does not grow with the file; the whole
// file is checked later, off the user-interface thread, on a connection of its
// own that only reads.
#include "platform/Sqlite.h"

#include <QString>
#include <QStringList>
#include <functional>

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

// Every table of the file at `path`, opened read-only. Each table is checked
// in a read of its own, so a write of the program waits for one table at
// most. `stop` is asked between tables and while a table is checked: when it
// says true the check ends at once with what was found so far. A table that
// cannot be read for another reason than damage (the file busy) is left out.
QStringList Whole(const QString& path, const std::function<bool()>& stop = {});

// "La base de datos está dañada:" + the file + the problems + `advice`.
QString DamagedText(const QString& path, const QStringList& problems, const QString& advice);

} // namespace DatabaseCheck
