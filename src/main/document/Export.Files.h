#pragma once
// Writing export files: the bytes go to a temporary file beside the target,
// which replaces the target only when everything was written, so a failure
// (folder gone, no permission, disk full) leaves neither a half-written file
// nor a changed old one. Also the names the save dialog returns.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ExportFiles {

// Writes bytes to fileName through a temporary file; false with the reason in
// error when it cannot be done (an existing file then stays as it was).
bool WriteFile(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
// As WriteFile, throwing FileError with the reason.
void WriteFileOrThrow(const QString& fileName, const QByteArray& bytes);

// The UTF-8 bytes of text with a byte-order mark before them.
QByteArray Utf8WithBom(const QString& text);
// text with every line end ("\r\n", "\n" or "\r") written as "\r\n".
QString CrLf(const QString& text);

// fileName with "." + extension added when its file name has no extension.
QString WithDefaultExtension(const QString& fileName, const QString& extension);
// The extension of a file name in lower case, without the dot ("" when none).
QString LowerExtension(const QString& fileName);

// The name filters of a file dialog from a filter text of "description|pattern"
// pairs ("PDF File|*.pdf|Any File|*.*" gives "PDF File (*.pdf)" and
// "Any File (*)"); patterns separated by ";" become one list.
QStringList NameFilters(const QString& filter);

} // namespace ExportFiles
