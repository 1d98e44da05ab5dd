#pragma once
// Files written whole: the bytes go to a temporary file beside the target, the
// count of every write is compared, and only then the temporary file takes the
// target's name. A full disk or any other failure leaves the former file as it
// was and is reported in Spanish with its cause.
#include <QByteArray>
#include <QString>

namespace WholeFile {

// Writes bytes to file (its folder must exist); false with a Spanish sentence in
// *error when it failed.
bool Write(const QString& file, const QByteArray& bytes, QString* error = nullptr);

// Copies the file source to target as Write writes (the former target stays
// whole on a failure); false with a Spanish sentence in *error that says why.
bool Copy(const QString& source, const QString& target, QString* error = nullptr);

// As Copy and Write, without waiting for the disk after each file: the file
// appears whole under its name (a temporary file renamed), but a crash of the
// machine may lose it until the folder is synced (SyncFolder). For many files
// of one export, written first and made durable together at the end. The
// copy goes from file to file without passing through memory.
bool CopyUnsynced(const QString& source, const QString& target, QString* error = nullptr);
bool WriteUnsynced(const QString& file, const QByteArray& bytes, QString* error = nullptr);

// Makes every file written into folder so far durable: one sync of the disk
// that holds it. False with a Spanish sentence in *error when it failed.
bool SyncFolder(const QString& folder, QString* error = nullptr);

// "No se ha podido escribir el archivo «file»: cause." (the cause in Spanish;
// a system text that is not known is kept after it).
QString FailureText(const QString& file, const QString& cause);

// The Spanish cause of a failed write: systemText is the device's error text;
// written and wanted are the byte counts (a short write without a system text
// is a full disk when the disk holding folder has no room left).
QString Cause(const QString& systemText, const QString& folder = {}, qint64 written = -1, qint64 wanted = -1);

// Test seam: from now on every file written here takes at most limit bytes, as
// a disk that fills up would (a negative limit ends it).
void SetWriteLimitForTests(qint64 limit);

} // namespace WholeFile
