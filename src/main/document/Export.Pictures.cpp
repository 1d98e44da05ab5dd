#include "main/document/Export.Pictures.h"

#include "platform/SafePath.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

bool StartsWithNoCase(const QString& s, QLatin1String prefix) {
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

TExportPictures::TExportPictures(const QString& baseFolder, const QString& destFolder,
                                 QHash<QString, QString>& copied, QStringList& warnings)
    : m_base(baseFolder), m_dest(destFolder), m_copied(copied), m_warnings(warnings) {
    SetAllowedFolders({});
}

void TExportPictures::SetAllowedFolders(const QStringList& folders) {
    m_allowed = folders;
    // Each folder as written and with its links resolved, found once for
    // every picture of the export.
    m_roots.clear();
    for (const QString& folder : QStringList{m_base} + folders) {
        if (folder.isEmpty()) continue;
        const QString root = QDir::cleanPath(QDir(folder).absolutePath());
        m_roots.push_back({root + QLatin1Char('/'), QFileInfo(root).canonicalFilePath() + QLatin1Char('/')});
    }
}

// As SafePath::IsInside for each folder: inside it as written and once links
// are followed (a missing file is left to IsInside, which finds the nearest
// existing folder).
bool TExportPictures::Allowed(const QString& path) const {
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) {
        if (SafePath::IsInside(m_base, path)) return true;
        for (const QString& folder : m_allowed)
            if (SafePath::IsInside(folder, path)) return true;
        return false;
    }
    for (const TRoot& root : m_roots) {
        if (!path.startsWith(root.written)) continue;
        // A folder that does not exist holds no file to resolve against.
        if (root.real.size() == 1 || real.startsWith(root.real)) return true;
    }
    return false;
}

// The name in the picture folder for the picture known as key: name itself
// when free or already holding it, else name with "_2", "_3", ... before its
// extension. A picture not copied yet is written by write (given the target
// path; it returns the error, empty on success). Empty when writing failed.
QString TExportPictures::Copy(const QString& name, const QString& key,
                              const std::function<QString(const QString&)>& write) {
    const QFileInfo nameInfo(name);
    const QString base = nameInfo.completeBaseName();
    const QString ext = nameInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + nameInfo.suffix();
    QString free = name;
    for (int k = 2;; ++k) {
        const auto it = m_copied.constFind(free.toLower());
        if (it == m_copied.cend()) break;
        if (*it == key) return free;
        free = base + QLatin1Char('_') + QString::number(k) + ext;
    }
    // The folder is made with its first picture (a write into a folder that
    // cannot be made fails with the reason).
    if (!m_folderFailure.isEmpty()) return {};
    if (!m_folderMade) m_folderMade = QDir().mkpath(m_dest);
    const QString target = QDir(m_dest).filePath(free);
    const QString failure = write(target);
    if (!failure.isEmpty()) {
        // A failure that names the copy is the folder's (a source that cannot be read names itself).
        if (failure.contains(QDir::toNativeSeparators(target))) m_folderFailure = failure;
        return {};
    }
    m_copied.insert(free.toLower(), key);
    ++m_written;
    return free;
}

TExportPictures::TPlaced TExportPictures::Place(const QString& src) {
    if (StartsWithNoCase(src, QLatin1String("http://")) || StartsWithNoCase(src, QLatin1String("https://")) ||
        StartsWithNoCase(src, QLatin1String("data:")) || src.startsWith(QLatin1String("//")))
        return {TKind::Address, src};

    // A local file: a file address keeps its absolute path; paths written
    // with backslashes are read with slashes.
    QString path = src;
    if (StartsWithNoCase(path, QLatin1String("file:"))) {
        const QUrl url(path);
        path = url.isLocalFile() ? url.toLocalFile() : path.mid(5);
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path)) path = QDir(m_base).filePath(path);
    path = QDir::cleanPath(path);
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) return {};
    if (m_dest.isEmpty()) return {TKind::Copied, name};
    // Only the project's pictures and the program's own go into the export:
    // a name that leads anywhere else is left out, whether its file exists or not.
    if (!Allowed(path)) {
        m_warnings.append(QStringLiteral("La imagen ") + src +
                          QStringLiteral(" está fuera de la carpeta del proyecto y no se ha copiado."));
        return {};
    }
    if (!QFileInfo(path).isFile()) {
        m_warnings.append(QStringLiteral("No se encuentra la imagen: ") + path);
        return {TKind::NotCopied, name};
    }
    QString failure;
    const QString copied = Copy(name, path, [&](const QString& target) {
        if (!WholeFile::CopyUnsynced(path, target, &failure) && failure.isEmpty()) failure = target;
        return failure;
    });
    if (copied.isEmpty()) {
        if (failure.isEmpty()) failure = m_folderFailure;
        m_warnings.append(QStringLiteral("No se ha podido copiar ") + path + QStringLiteral(": ") + failure);
        return {TKind::NotCopied, name};
    }
    return {TKind::Copied, copied};
}

QString TExportPictures::Write(const QString& name, const QString& key, const QByteArray& bytes, QString& failure) {
    const QString written = Copy(name, key, [&](const QString& target) {
        if (!WholeFile::WriteUnsynced(target, bytes, &failure) && failure.isEmpty()) failure = target;
        return failure;
    });
    if (written.isEmpty() && failure.isEmpty()) failure = m_folderFailure;
    return written;
}

bool TExportPictures::Sync(QString* failure) {
    if (m_written == 0) return true;
    return WholeFile::SyncFolder(m_dest, failure);
}
