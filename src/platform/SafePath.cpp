/*
 * Checks file names and paths against a folder before they are used: names are tested first as
 * text, then resolved through existing links so that a link cannot lead out. existingCanonical
 * gives the resolved form of a path or of its nearest existing ancestor, and inside compares
 * cleaned paths by prefix on whole path parts. LocalFile turns a document address into a local
 * path.
 */
#include "platform/SafePath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace SafePath {

namespace {
// The path of the nearest existing ancestor of path (path itself when it exists), resolved.
QString existingCanonical(QString path) {
    while (!path.isEmpty()) {
        const QFileInfo fi(path);
        if (fi.exists()) return fi.canonicalFilePath();
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Stops at a leading slash: for a missing "/a" nothing is checked and the result is empty.
        if (slash <= 0) break;
        path.truncate(slash);
    }
    return {};
}

bool inside(const QString& root, const QString& path) {
    // The separator is added so that "/data2" is not taken as inside "/data".
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}
} // namespace

bool IsRelativeName(const QString& name) {
    if (name.isEmpty()) return false;
    // A ':' as second character refuses drive names such as "C:x" on every platform.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(name) ||
        (name.size() > 1 && name[1] == QLatin1Char(':')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127) return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& part : name.split(separators))
        if (part == QLatin1String("..")) return false;
    return true;
}

QString InFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !IsRelativeName(name)) return {};
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
    // A name such as "." cleans back to the folder itself and is refused.
    if (!inside(root, path) || path == root) return {};
    // A link inside the folder may still lead out of it.
    const QString realRoot = existingCanonical(root);
    if (!realRoot.isEmpty()) {
        const QString real = existingCanonical(path);
        if (!real.isEmpty() && !inside(realRoot, real)) return {};
        // A link whose target is missing has no canonical path, so it is refused as well.
        if (QFileInfo(path).isSymLink() && !inside(realRoot, QFileInfo(path).canonicalFilePath())) return {};
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool IsInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty() || QDir::isRelativePath(path)) return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString clean = QDir::cleanPath(path);
    if (clean == root || !inside(root, clean)) return false;
    const QString realRoot = existingCanonical(root);
    const QString real = existingCanonical(clean);
    // When either path cannot be resolved, the textual check above decides alone.
    if (realRoot.isEmpty() || real.isEmpty()) return true;
    // A missing file counts where its nearest existing folder is.
    if (!QFileInfo::exists(clean)) return inside(realRoot, real);
    // A link inside the folder that resolves to the folder itself does not count as inside.
    return real != realRoot && inside(realRoot, real);
}

QString RefusedText(const QString& name) {
    return QStringLiteral("El nombre de archivo \"%1\" no es válido: tiene que quedar dentro de su carpeta. "
                          "No se ha leído ni escrito nada con él.")
        .arg(name);
}

QString LocalFile(QString address, const QString& baseFolder) {
    address = address.trimmed();
    if (address.isEmpty() || address.startsWith(QLatin1Char('#'))) return {};
    const int colon = static_cast<int>(address.indexOf(QLatin1Char(':')));
    if (colon > 1) {
        if (!address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return {};
        return QUrl(address).toLocalFile();
    }
    const QString decoded = QUrl::fromPercentEncoding(address.toUtf8());
    if (QDir::isAbsolutePath(decoded) || baseFolder.isEmpty()) return decoded;
    return QDir(baseFolder).filePath(decoded);
}

} // namespace SafePath
