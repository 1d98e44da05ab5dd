#pragma once
// The language files of the language folder, for the language picker.
#include "platform/Sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace LanguageFiles {

struct Entry {
    QString file;     // file name, e.g. "murelo_es.json"
    QString language; // its "language" value ("" when it has none)
};

// The "*.json" files at the top level of folder, by name. A file that cannot
// be read or is not a JSON object is left out; its name goes to *skipped.
QList<Entry> List(const QString& folder, QStringList* skipped = nullptr);
// Position of the file in use in the list (names compared ignoring case), -1 when absent.
int IndexOf(const QList<Entry>& entries, const QString& currentFile);
// Stores the language file in use in the settings row.
void Store(SqlDatabase& db, const QString& file);

} // namespace LanguageFiles
