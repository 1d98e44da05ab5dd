/*
 * Keeps one PDF in process-wide storage, behind a single mutex, together with the project id and a
 * SHA-256 layout key, so that a later export can reuse it when nothing it was built from has
 * changed. LayoutKey hashes the html, css and option strings, each preceded by its length. It then
 * hashes the path, size, modification time and metadata-change time of each local file that the
 * html or css points to. KeepPdf replaces whatever was kept, KeptPdf returns it only on an exact
 * project and key match, and ForgetKeptPdf empties it.
 */
#include "main/document/Document.KeptPdf.h"

#include "platform/SafePath.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace ProjectDoc {

namespace {

// The default value, project 0 with an empty key, means nothing is kept, and KeptPdf rejects both
// fields in that state.
struct TKept {
    int project = 0;
    QByteArray key;
    QByteArray pdf;
};

// A function-local static is built on first use, and C++ makes that construction safe when several
// threads reach it at once.
QMutex& KeptLock() {
    static QMutex lock;
    return lock;
}

TKept& Kept() {
    static TKept kept;
    return kept;
}

void AddText(QCryptographicHash& h, const QString& s) {
    // The length and a zero byte go first so that neighbouring strings cannot merge: "ab" then "c"
    // hashes as 2\0ab 1\0c, while "a" then "bc" hashes as 1\0a 2\0bc.
    const QByteArray size = QByteArray::number(s.size()) + '\0';
    h.addData(size);
    // These are the raw UTF-16 code units, two bytes per character, in the machine's byte order.
    h.addData(QByteArrayView(reinterpret_cast<const char*>(s.constData()), s.size() * 2));
}

// The size and time of each local file the text points to: the values of
// src, href and data attributes, url() and @import.
void AddFiles(QCryptographicHash& h, const QString& text, const QString& baseFolder) {
    static const QLatin1String starts[] = {QLatin1String("src="), QLatin1String("href="), QLatin1String("data="),
                                           QLatin1String("url("), QLatin1String("@import"), QLatin1String("srcset=")};
    for (const QLatin1String& start : starts) {
        // The search restarts one character past each hit, so every occurrence counts, including
        // occurrences in ordinary text; each one only adds more to the key.
        for (qsizetype at = text.indexOf(start, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(start, at + 1, Qt::CaseInsensitive)) {
            qsizetype i = at + start.size();
            while (i < text.size() && text[i].isSpace())
                ++i;
            if (i >= text.size()) break;
            QChar end = text[i];
            if (end == QLatin1Char('"') || end == QLatin1Char('\'')) {
                ++i;
            } else {
                // An unquoted url( value ends at ')', and other unquoted values end at whitespace;
                // a quoted value ends at its own quote character.
                end = start == QLatin1String("url(") ? QLatin1Char(')') : QLatin1Char(' ');
            }
            qsizetype close = i;
            // A '>' always ends the scan. For example, in src=a.png> the end character is a space,
            // and the scan stops at '>' to give "a.png".
            while (close < text.size() && text[close] != end && text[close] != QLatin1Char('>') &&
                   !(end == QLatin1Char(' ') && text[close].isSpace()))
                ++close;
            const QString address = text.mid(i, close - i);
            // srcset holds several addresses with their widths.
            const QStringList addresses = start == QLatin1String("srcset=")
                                              ? address.split(QLatin1Char(','), Qt::SkipEmptyParts)
                                              : QStringList{address};
            for (const QString& one : addresses) {
                // For srcset entries such as "a.png 2x", only the part before the first space is
                // taken. An empty result from SafePath::LocalFile adds nothing to the hash.
                const QString file = SafePath::LocalFile(one.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty),
                                               baseFolder);
                if (file.isEmpty()) continue;
                const QFileInfo info(file);
                AddText(h, file);
                // A missing file hashes as -1/-1/-1, so if the file appears later the key changes.
                h.addData(QByteArray::number(info.exists() ? info.size() : -1) + '/' +
                          QByteArray::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1) + '/' +
                          QByteArray::number(info.exists() ? info.metadataChangeTime().toMSecsSinceEpoch() : -1));
            }
        }
    }
}

} // namespace

QByteArray LayoutKey(const QString& html, const QString& css, const Paged::Options& options) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    AddText(h, html);
    AddText(h, css);
    AddText(h, options.program);
    AddText(h, options.baseFolder);
    AddText(h, options.title);
    // An empty readFolders list is hashed as the default folders, so leaving it empty and listing
    // the defaults explicitly give the same key.
    AddText(h, (options.readFolders.isEmpty() ? Paged::DefaultReadFolders() : options.readFolders).join(u'\n'));
    AddFiles(h, html, options.baseFolder);
    AddFiles(h, css, options.baseFolder);
    return h.result();
}

void KeepPdf(int projectId, const QByteArray& key, const QByteArray& pdf) {
    QMutexLocker lock(&KeptLock());
    // Replaces the whole entry, so only one PDF is held at any time, whatever the project.
    Kept() = TKept{projectId, key, pdf};
}

QByteArray KeptPdf(int projectId, const QByteArray& key) {
    QMutexLocker lock(&KeptLock());
    const TKept& k = Kept();
    // A project id below 1 or an empty kept key never matches, so a caller with no real project
    // cannot get a PDF back.
    if (projectId < 1 || k.project != projectId || k.key.isEmpty() || k.key != key) return {};
    return k.pdf;
}

void ForgetKeptPdf() {
    QMutexLocker lock(&KeptLock());
    Kept() = TKept{};
}

} // namespace ProjectDoc
