/*
 * Reads picture addresses out of markup and tracks the local files behind them. ImageSources()
 * scans raw HTML for img src values without building a tree. learn() records each address's local
 * file and its stat-based shown address, then watch() keeps a QFileSystemWatcher on those files
 * and their folders. A burst of watcher events restarts a short single-shot timer, so filesChanged
 * fires once the burst ends, after which changed() recomputes the addresses and returns those that
 * moved.
 */
#include "platform/HtmlEd.Pictures.h"

#include "platform/SafePath.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

namespace {

// Changes of one write (a temporary file, its bytes, its rename) are taken together.
constexpr int kSettleMs = 40;

// An attribute value as the page reads it: the character references of a
// path (&amp; and the like, numeric ones) turned into their characters.
QString readReferences(const QString& value) {
    if (!value.contains(QLatin1Char('&'))) return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A reference is only read when a ';' follows within 10 characters of the '&'; otherwise
        // the '&' is copied as plain text.
        const qsizetype semi = value[i] == QLatin1Char('&') ? value.indexOf(QLatin1Char(';'), i + 1) : -1;
        if (semi < 0 || semi - i > 10) {
            out += value[i];
            continue;
        }
        const QStringView name = QStringView(value).mid(i + 1, semi - i - 1);
        char32_t c = 0;
        bool ok = false;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            const uint n = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, anything past U+10FFFF, or an empty or bad number like "&#x;" leaves c at 0,
            // so the text is kept as written.
            if (ok && n > 0 && n <= 0x10FFFF) c = n;
        } else if (name == QLatin1String("amp")) {
            c = '&';
        } else if (name == QLatin1String("quot")) {
            c = '"';
        } else if (name == QLatin1String("apos")) {
            c = '\'';
        } else if (name == QLatin1String("lt")) {
            c = '<';
        } else if (name == QLatin1String("gt")) {
            c = '>';
        }
        // Names not listed above, "&nbsp;" for one, stay unread.
        if (c == 0) {
            out += value[i];
            continue;
        }
        out += QString::fromUcs4(&c, 1);
        // Moves to the ';', and the loop's ++i steps past it; for "a&#x41;b", i jumps from 1 to 6
        // and the result is "aAb".
        i = semi;
    }
    return out;
}

// '/' counts as a separator so that "<img/src=x>" and a closing "/>" both parse.
bool isTagSpace(QChar c) { return c.isSpace() || c == QLatin1Char('/'); }

} // namespace

HtmlEdPictures::HtmlEdPictures(QObject* parent) : QObject(parent) {
    m_watcher = new QFileSystemWatcher(this);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &HtmlEdPictures::filesChanged);
    // Each event restarts the timer, so changes spaced under 40 ms apart give one timeout.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
}

QStringList HtmlEdPictures::ImageSources(const QString& html) {
    QStringList sources;
    const qsizetype n = html.size();
    const QLatin1String open("<img");
    for (qsizetype at = html.indexOf(open, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(open, at + 1, Qt::CaseInsensitive)) {
        qsizetype i = at + open.size();
        // Requires a separator or '>' after "<img", so "<imgx>" is not taken for an img tag.
        if (i < n && !isTagSpace(html[i]) && html[i] != QLatin1Char('>')) continue; // <imgx>
        // The attributes up to the end of the tag.
        while (i < n && html[i] != QLatin1Char('>')) {
            while (i < n && isTagSpace(html[i]))
                ++i;
            const qsizetype nameStart = i;
            while (i < n && !isTagSpace(html[i]) && html[i] != QLatin1Char('=') && html[i] != QLatin1Char('>'))
                ++i;
            const QStringView name = QStringView(html).mid(nameStart, i - nameStart);
            while (i < n && html[i].isSpace())
                ++i;
            // An attribute without '=' has no value; the loop goes on from the next character.
            if (i >= n || html[i] != QLatin1Char('=')) continue;
            ++i;
            while (i < n && html[i].isSpace())
                ++i;
            qsizetype start = i, end = i;
            if (i < n && (html[i] == QLatin1Char('"') || html[i] == QLatin1Char('\''))) {
                start = i + 1;
                // A quoted value ends at its matching quote, so a '>' inside quotes does not end
                // the tag; an unclosed quote runs to the end of the text.
                end = html.indexOf(html[i], start);
                if (end < 0) end = n;
                i = end + 1;
            } else {
                while (i < n && !html[i].isSpace() && html[i] != QLatin1Char('>'))
                    ++i;
                end = i;
            }
            // Names compare without case, so <IMG SRC='a&amp;b.png'> gives "a&b.png".
            if (name.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0)
                sources << readReferences(html.mid(start, end - start));
        }
        // Resumes the search after this tag's attributes, skipping text already scanned.
        at = i;
    }
    return sources;
}

QString HtmlEdPictures::ShownAddress(const QString& stored) {
    const QString file = SafePath::LocalFile(stored, QStringLiteral("/"));
    if (file.isEmpty()) return {};
    struct stat st {};
    // Missing files and anything that is not a regular file get no address.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // A file written again is a new file (a rename) or has another size or
    // time; any of them gives another address.
    const auto ns = [](const timespec& t) {
        return static_cast<qulonglong>(t.tv_sec) * 1000000000ULL + static_cast<qulonglong>(t.tv_nsec);
    };
    QUrl url = QUrl::fromLocalFile(file);
    // Fields are base 36: a size of 1000 bytes is written "rs".
    url.setQuery(QStringLiteral("v=%1.%2.%3.%4")
                     .arg(static_cast<qulonglong>(st.st_ino), 0, 36)
                     .arg(static_cast<qulonglong>(st.st_size), 0, 36)
                     .arg(ns(st.st_mtim), 0, 36)
                     .arg(ns(st.st_ctim), 0, 36));
    return url.toString(QUrl::FullyEncoded);
}

void HtmlEdPictures::clear() {
    m_shown.clear();
    m_files.clear();
    watch();
}

QJsonObject HtmlEdPictures::learn(const QStringList& stored) {
    QJsonObject given;
    for (const QString& address : stored) {
        // Repeated addresses are looked up once, as long as the first one gave a shown address.
        if (given.contains(address)) continue;
        const QString file = SafePath::LocalFile(address, QStringLiteral("/"));
        if (file.isEmpty()) continue;
        const QString shown = ShownAddress(address);
        // A file that does not exist yet is still kept, with an empty shown address, so changed()
        // reports it once it appears.
        m_files.insert(address, file);
        m_shown.insert(address, shown);
        if (!shown.isEmpty()) given.insert(address, shown);
    }
    if (!stored.isEmpty()) watch();
    return given;
}

QJsonObject HtmlEdPictures::changed() {
    QJsonObject given;
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        const QString shown = ShownAddress(it.key());
        // A file that has gone keeps its last address and is not reported until it is back with a
        // new one.
        if (shown.isEmpty() || shown == it.value()) continue;
        it.value() = shown;
        given.insert(it.key(), shown);
    }
    // A file replaced by a rename is watched again under its name.
    watch();
    return given;
}

void HtmlEdPictures::watch() {
    QSet<QString> wanted;
    for (const QString& file : std::as_const(m_files)) {
        const QFileInfo info(file);
        if (info.isFile()) wanted.insert(info.absoluteFilePath());
        // The folder is watched too, so a file created or renamed into place is noticed even when
        // the file itself cannot be watched.
        if (QFileInfo(info.absolutePath()).isDir()) wanted.insert(info.absolutePath());
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList gone, added;
    for (const QString& path : watched)
        if (!wanted.contains(path)) gone << path;
    for (const QString& path : std::as_const(wanted))
        if (!watched.contains(path)) added << path;
    // Only the difference is applied; with m_files empty, as after clear(), every path is removed.
    if (!gone.isEmpty()) m_watcher->removePaths(gone);
    if (!added.isEmpty()) m_watcher->addPaths(added);
}
