/*
 * Keeps a JSON journal of files being made for rows not yet stored, and clears those files at
 * start. Read parses the journal into entries. Add and Remove rewrite it whole through
 * WriteEntries, which deletes the journal once no entry is left. Sweep removes each entry's
 * writing temporaries and each file the callback says no row names. It keeps in the journal only
 * the entries whose file could not be removed.
 */
#include "platform/PendingFiles.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace PendingFiles {

namespace {

// An empty list deletes the journal instead of writing an empty array; a journal that is already
// missing counts as success.
bool WriteEntries(const QString& journal, const QList<TEntry>& entries, QString* error) {
    if (entries.isEmpty()) {
        if (!QFileInfo::exists(journal) || QFile::remove(journal)) return true;
        if (error) *error = WholeFile::FailureText(journal, QStringLiteral("no se puede borrar"));
        return false;
    }
    QJsonArray list;
    for (const TEntry& e : entries)
        list.append(QJsonObject{{QStringLiteral("file"), e.file}, {QStringLiteral("key"), e.key}});
    if (!QDir().mkpath(QFileInfo(journal).absolutePath())) {
        if (error) *error = WholeFile::FailureText(journal, QStringLiteral("no se puede crear su carpeta"));
        return false;
    }
    // Written whole and synced: the name is on the disk before its file.
    return WholeFile::Write(journal, QJsonDocument(list).toJson(QJsonDocument::Compact), error);
}

} // namespace

// A missing or malformed journal gives no entries, since a document that does not parse has an
// empty array. Objects with an empty file are skipped, and a missing key reads as an empty string.
QList<TEntry> Read(const QString& journal) {
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    QList<TEntry> out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString file = o.value(QStringLiteral("file")).toString();
        if (!file.isEmpty()) out.append({file, o.value(QStringLiteral("key")).toString()});
    }
    return out;
}

// The entry is appended as is, so adding the same file twice leaves two entries.
bool Add(const QString& journal, const TEntry& entry, QString* error) {
    QList<TEntry> entries = Read(journal);
    entries.append(entry);
    return WriteEntries(journal, entries, error);
}

// Drops every entry for file; a write failure is ignored.
void Remove(const QString& journal, const QString& file) {
    QList<TEntry> entries = Read(journal);
    const qsizetype before = entries.size();
    entries.removeIf([&file](const TEntry& e) { return e.file == file; });
    // A name that stays is removed at the next start only if no row names its file.
    if (entries.size() != before) WriteEntries(journal, entries, nullptr);
}

QStringList Temporaries(const QString& file) {
    const QFileInfo info(file);
    // A whole write goes through "<name>.XXXXXX" or "<name>.tmp<pid>-<n>".
    const QRegularExpression temporary(QLatin1Char('^') + QRegularExpression::escape(info.fileName()) +
                                       QStringLiteral("\\.(?:[A-Za-z0-9]{6}|tmp\\d+-\\d+)$"));
    QStringList out;
    const QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        if (temporary.match(name).hasMatch()) out << dir.filePath(name);
    return out;
}

QStringList Sweep(const QString& journal, const std::function<bool(const TEntry&)>& named) {
    const QList<TEntry> entries = Read(journal);
    QStringList removed;
    QList<TEntry> left;
    for (const TEntry& e : entries) {
        for (const QString& t : Temporaries(e.file))
            if (QFile::remove(t)) removed << t;
        // A named file stays on disk, and its entry is left out of the rewritten journal.
        if (named(e)) continue;
        const QFileInfo info(e.file);
        // A dangling symlink still gets removed.
        if (!info.exists() && !info.isSymLink()) continue;
        if (QFile::remove(e.file)) removed << e.file;
        else left.append(e); // tried again at the next start
    }
    if (QFileInfo::exists(journal)) WriteEntries(journal, left, nullptr);
    return removed;
}

} // namespace PendingFiles
