/*
 * Helpers shared by the export writers: whole-file writing that either reports or throws, UTF-8
 * encoding with a byte-order mark, line ends turned into CR LF, and handling of file names and
 * dialog filters. Writing goes through WholeFile, and WriteFileOrThrow turns its failure text into
 * a FileError. No function keeps state between calls.
 */
#include "main/document/Export.Files.h"

#include "foundation/Utils.h"
#include "platform/WholeFile.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <cstring>

namespace ExportFiles {

bool WriteFile(const QString& fileName, const QByteArray& bytes, QString* error) {
    return WholeFile::Write(fileName, bytes, error);
}

void WriteFileOrThrow(const QString& fileName, const QByteArray& bytes) {
    QString error;
    if (!WriteFile(fileName, bytes, &error)) throw FileError(error.toStdString());
}

QByteArray Utf8WithBom(const QString& text) {
    // Encoded straight after the mark: a long document is not copied once more.
    QStringEncoder utf8(QStringEncoder::Utf8);
    // requiredSpace gives an upper bound for the encoded text, so the array is cut back to where
    // encoding actually ended.
    QByteArray bytes(3 + utf8.requiredSpace(text.size()), Qt::Uninitialized);
    std::memcpy(bytes.data(), "\xEF\xBB\xBF", 3);
    char* end = utf8.appendToBuffer(bytes.data() + 3, text);
    bytes.truncate(end - bytes.constData());
    return bytes;
}

QString CrLf(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += QLatin1String("\r\n");
            // A lone CR and a CR LF pair each become one CR LF, so "a\r\nb\rc\n" turns into
            // "a\r\nb\r\nc\r\n" with no doubled line ends.
            if (i + 1 < n && text.at(i + 1) == u'\n') ++i;
        } else if (c == u'\n') {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString WithDefaultExtension(const QString& fileName, const QString& extension) {
    if (fileName.isEmpty() || extension.isEmpty()) return fileName;
    // An existing extension wins: "notes.txt" with "pdf" stays "notes.txt".
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    // "name." has an empty extension: the dot is not doubled.
    return fileName.endsWith(QLatin1Char('.')) ? fileName + extension : fileName + QLatin1Char('.') + extension;
}

QString LowerExtension(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower();
}

QStringList NameFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts come in description and pattern pairs, and a trailing description without patterns is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        const QString list = patterns.join(QLatin1Char(' '));
        // A description that already shows its patterns shows them once, as the dialog reads them.
        QString description = parts.at(i).trimmed();
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // "Comma separated values (*.csv)|*.csv" loses its "(*.csv)" here and gets it back once
        // below. Because open must be above 0, a description that is only parentheses is kept
        // whole.
        if (description.endsWith(QLatin1Char(')')) && open > 0) description = description.left(open).trimmed();
        out << description + QStringLiteral(" (") + list + QLatin1Char(')');
    }
    return out;
}

} // namespace ExportFiles
