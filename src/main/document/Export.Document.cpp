#include "main/document/Export.Document.h"

#include "editors/figures/Formula.Core.h"
#include "main/document/Export.Files.h"
#include "main/document/Export.Markup.h"
#include "platform/HtmlDoc.h"
#include "platform/SafePath.h"
#include "platform/WholeFile.h"
#include "foundation/Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <signal.h>

namespace ExportDocument {

QString PdfFilter() {
    return QStringLiteral("PDF File|*.pdf");
}

QString HtmlFilter() {
    return QStringLiteral("Html page|*.html");
}

QString RtfFilter() {
    return QStringLiteral("Rich Text Format|*.rtf");
}

QString CsvFilter() {
    return QStringLiteral("Comma separated values (*.csv)|*.csv");
}

namespace {

// The bytes of the HTML file for html with edits made (see DocumentHtmlBytes),
// encoded piece by piece: a long document is not copied once more.
QByteArray HtmlBytes(const QString& html, const std::vector<ExportMarkup::TEdit>& edits) {
    static const QRegularExpression htmlTag(QStringLiteral("<html[\\s>/]"),
                                            QRegularExpression::CaseInsensitiveOption);
    const bool wrap = !htmlTag.match(html).hasMatch();
    qsizetype chars = html.size() + 16;
    for (const ExportMarkup::TEdit& e : edits)
        chars += e.with.size();
    QStringEncoder utf8(QStringEncoder::Utf8);
    QByteArray bytes(3 + utf8.requiredSpace(chars), Qt::Uninitialized);
    std::memcpy(bytes.data(), "\xEF\xBB\xBF", 3);
    char* end = bytes.data() + 3;
    if (wrap) end = utf8.appendToBuffer(end, u"<html>");
    qsizetype copied = 0;
    for (const ExportMarkup::TEdit& e : edits) {
        end = utf8.appendToBuffer(end, QStringView(html).mid(copied, e.from - copied));
        end = utf8.appendToBuffer(end, e.with);
        copied = e.to;
    }
    end = utf8.appendToBuffer(end, QStringView(html).mid(copied));
    if (wrap) end = utf8.appendToBuffer(end, u"</html>");
    bytes.truncate(end - bytes.constData());
    return bytes;
}

} // namespace

QByteArray DocumentHtmlBytes(const QString& html) {
    return HtmlBytes(html, {});
}

QString PictureFolder(const QString& fileName) {
    const QFileInfo file(fileName);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral("_archivos"));
}

namespace {

using ExportMarkup::NameIs;

// The edits one start tag needs in the exported text.
struct TTagEdits {
    qsizetype from = 0, to = 0;     // the tag
    int picture = -1;               // the index of the picture its src names
    qsizetype srcFrom = -1, srcTo = -1; // that src attribute
    std::vector<std::pair<qsizetype, qsizetype>> drops; // attributes left out
};

// The img tags (an "image" tag is read as one outside SVG), their picture
// addresses and the attributes that would run script, read in one pass;
// false when the markup is not read for certain.
bool ScanTags(const QString& html, std::vector<TTagEdits>& tags, QStringList& sources) {
    const QStringView t(html);
    bool certain = true;
    const bool read = ExportMarkup::ReadStartTags(t, [&](const ExportMarkup::TStartTag& tag) {
        if (!certain) return;
        const bool img = NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("img"));
        const bool image = NameIs(t, tag.nameFrom, tag.nameTo, QLatin1String("image"));
        TTagEdits e;
        e.from = tag.from;
        e.to = tag.to;
        bool srcSeen = false;
        for (const ExportMarkup::TAttribute& a : tag.attributes) {
            const QStringView name = t.mid(a.nameFrom, a.nameTo - a.nameFrom);
            if (ExportMarkup::IsEventHandler(name) || NameIs(t, a.nameFrom, a.nameTo, QLatin1String("srcdoc"))) {
                e.drops.push_back({a.from, a.to});
                continue;
            }
            const bool src = NameIs(t, a.nameFrom, a.nameTo, QLatin1String("src"));
            if (src && image && tag.maybeForeign) { // an SVG image or an img: the tree tells
                certain = false;
                return;
            }
            const bool picture = src && (img || image) && !srcSeen;
            if (!picture && !ExportMarkup::IsAddressAttribute(name)) continue;
            const std::optional<QString> value = ExportMarkup::Value(t, a);
            if (!value) {
                certain = false;
                return;
            }
            if (ExportMarkup::IsScriptAddress(*value, picture)) {
                e.drops.push_back({a.from, a.to});
                if (picture) srcSeen = true;
                continue;
            }
            if (!picture) continue;
            srcSeen = true;
            const QString address = value->trimmed();
            if (address.isEmpty()) continue;
            e.picture = static_cast<int>(sources.size());
            e.srcFrom = a.from;
            e.srcTo = a.to;
            sources << address;
        }
        if (e.picture >= 0 || !e.drops.empty()) tags.push_back(std::move(e));
    });
    return read && certain;
}

// The attributes of an element that would run script, removed; true when any was.
bool DropScript(HtmlNode* element) {
    QStringList drop;
    const bool picture = element->tag() == QLatin1String("img") && element->ns() == HtmlNode::Html;
    bool srcSeen = false;
    for (const HtmlAttr& a : element->attributes()) {
        const bool src = picture && !srcSeen && a.name == QLatin1String("src");
        srcSeen = srcSeen || src;
        if (ExportMarkup::IsEventHandler(a.name) || a.name == QLatin1String("srcdoc") ||
            ((src || ExportMarkup::IsAddressAttribute(a.name)) && ExportMarkup::IsScriptAddress(a.value, src)))
            drop << a.name;
    }
    for (const QString& name : drop)
        element->removeAttribute(name);
    return !drop.isEmpty();
}

// As ExportedHtml through the parsed document, for markup the scan does not
// read for certain.
std::optional<QString> ExportedParsed(const QString& html, TExportPictures& pictures, const QString& folderAddress,
                                      const TPictureProgress& progress) {
    HtmlDoc doc = HtmlDoc::parse(html);
    bool changed = false;
    QList<HtmlNode*> noscripts;
    doc.root()->forEachElement([&](HtmlNode* e) {
        // Its text is markup to this parser and raw text to a browser that runs scripts.
        if (e->tag() == QLatin1String("noscript") && e->ns() == HtmlNode::Html) noscripts << e;
        changed = DropScript(e) || changed;
        return true;
    });
    for (qsizetype i = noscripts.size() - 1; i >= 0; --i) {
        noscripts[i]->remove();
        changed = true;
    }
    const QList<HtmlNode*> images = doc.root()->elementsByTag(QStringLiteral("img"));
    const int total = static_cast<int>(images.size());
    int done = 0;
    for (HtmlNode* img : images) {
        if (progress && !progress(done, total)) return std::nullopt;
        ++done;
        if (img->ns() != HtmlNode::Html) continue;
        const QString src = img->attribute(QStringLiteral("src")).trimmed();
        if (src.isEmpty()) continue;
        const TExportPictures::TPlaced placed = pictures.Place(src);
        switch (placed.kind) {
        case TExportPictures::TKind::Address:
            continue;
        case TExportPictures::TKind::Copied:
        case TExportPictures::TKind::NotCopied:
            img->setAttribute(QStringLiteral("src"),
                              folderAddress + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(placed.name)));
            break;
        case TExportPictures::TKind::LeftOut:
            img->remove();
            break;
        }
        changed = true;
    }
    if (progress && !progress(done, total)) return std::nullopt;
    return changed ? doc.toHtml() : html;
}

} // namespace

namespace {

// The exported text: the edits to html, or (markup not read for certain)
// the whole text written from the parsed document.
struct TExportedText {
    std::vector<ExportMarkup::TEdit> edits;
    std::optional<QString> parsed;
};

std::optional<TExportedText> Exported(const QString& html, TExportPictures& pictures, const QString& folderAddress,
                                      const TPictureProgress& progress) {
    std::vector<TTagEdits> tags;
    QStringList sources;
    if (!ScanTags(html, tags, sources)) {
        std::optional<QString> parsed = ExportedParsed(html, pictures, folderAddress, progress);
        if (!parsed) return std::nullopt;
        return TExportedText{{}, std::move(parsed)};
    }
    const int total = static_cast<int>(sources.size());
    std::vector<ExportMarkup::TEdit> edits;
    int done = 0;
    for (const TTagEdits& tag : tags) {
        std::vector<ExportMarkup::TEdit> own;
        if (tag.picture >= 0) {
            if (progress && !progress(done, total)) return std::nullopt;
            ++done;
            const TExportPictures::TPlaced placed = pictures.Place(sources[tag.picture]);
            switch (placed.kind) {
            case TExportPictures::TKind::Address:
                break;
            case TExportPictures::TKind::Copied:
            case TExportPictures::TKind::NotCopied:
                own.push_back({tag.srcFrom, tag.srcTo,
                               QStringLiteral("src=\"") +
                                   HtmlEscapeAttr(folderAddress + QLatin1Char('/') +
                                                  QString::fromLatin1(QUrl::toPercentEncoding(placed.name))) +
                                   QLatin1Char('"')});
                break;
            case TExportPictures::TKind::LeftOut:
                // The picture is left out with its tag.
                edits.push_back({tag.from, tag.to, QString()});
                continue;
            }
        }
        for (const auto& [from, to] : tag.drops)
            own.push_back({from, to, QString()});
        std::sort(own.begin(), own.end(),
                  [](const ExportMarkup::TEdit& a, const ExportMarkup::TEdit& b) { return a.from < b.from; });
        edits.insert(edits.end(), own.begin(), own.end());
    }
    if (progress && !progress(done, total)) return std::nullopt;
    return TExportedText{std::move(edits), std::nullopt};
}

} // namespace

std::optional<QString> ExportedHtml(const QString& html, TExportPictures& pictures, const QString& folderAddress,
                                    const TPictureProgress& progress) {
    const std::optional<TExportedText> text = Exported(html, pictures, folderAddress, progress);
    if (!text) return std::nullopt;
    return text->parsed ? *text->parsed : ExportMarkup::Spliced(html, text->edits);
}

namespace {

// Beside an export being made: "." + the final name + this + the id of the
// process making it.
const QLatin1String kPartial(".parte-");

QString PartialName(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + kPartial +
                               QString::number(QCoreApplication::applicationPid()));
}

// What exports to fileName stopped by a kill left: their picture folders and
// files being made, whose process is gone.
void RemoveLeftovers(const QString& fileName) {
    const QFileInfo file(fileName);
    const QStringList prefixes{QLatin1Char('.') + QFileInfo(PictureFolder(fileName)).fileName() + kPartial,
                               QLatin1Char('.') + file.fileName() + kPartial};
    QDir dir = file.dir();
    QStringList filters;
    for (const QString& prefix : prefixes)
        filters << prefix + QLatin1Char('*');
    const QStringList entries =
        dir.entryList(filters, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        for (const QString& prefix : prefixes) {
            if (!entry.startsWith(prefix)) continue;
            qsizetype k = prefix.size();
            while (k < entry.size() && entry[k].isDigit())
                ++k;
            bool ok = false;
            const qint64 pid = entry.mid(prefix.size(), k - prefix.size()).toLongLong(&ok);
            if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid()) continue;
            // A process that still runs may still be making it.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            const QString path = dir.filePath(entry);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
            else QFile::remove(path);
        }
    }
}

// Removes a folder or file made for an export that did not finish, unless it was handed over.
struct TPartial {
    QString path;
    bool folder = false;
    ~TPartial() {
        if (path.isEmpty()) return;
        if (folder) QDir(path).removeRecursively();
        else QFile::remove(path);
    }
};

[[noreturn]] void ThrowSystem(const QString& file, int error) {
    char buffer[256];
    const QString text = QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
    throw FileError(WholeFile::FailureText(file, WholeFile::Cause(text, QFileInfo(file).absolutePath())).toStdString());
}

// Puts the pictures made in partial under folder's name: the whole folder
// when there is none yet, else each picture into the folder there (which
// keeps what else it holds). True when the folder is new.
bool PlaceFolder(const QString& partial, const QString& folder) {
    const QByteArray to = QFile::encodeName(folder);
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) {
        if (::rename(QFile::encodeName(partial).constData(), to.constData()) != 0) ThrowSystem(folder, errno);
        return true;
    }
    if (!QFileInfo(folder).isDir()) ThrowSystem(folder, ENOTDIR);
    const QDir from(partial), into(folder);
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString target = into.filePath(name);
        if (::rename(QFile::encodeName(from.filePath(name)).constData(), QFile::encodeName(target).constData()) != 0)
            ThrowSystem(target, errno);
    }
    return false;
}

} // namespace

bool WriteDocumentHtml(const QString& fileName, const QString& html, const TPictureSources& sources,
                       QStringList* warnings, const TPictureProgress& progress) {
    QStringList ownWarnings;
    QStringList& said = warnings ? *warnings : ownWarnings;
    RemoveLeftovers(fileName);
    QHash<QString, QString> copied;
    const QString folder = PictureFolder(fileName);
    // The pictures are copied into a folder of their own beside the export,
    // which takes the picture folder's name only once the export is whole:
    // a kill, a full disk or a stop leaves no folder half-made.
    TPartial partialFolder{PartialName(folder), true};
    QDir(partialFolder.path).removeRecursively();
    TExportPictures pictures(sources.projectFolder, partialFolder.path, copied, said);
    pictures.SetAllowedFolders(sources.pictureFolders);
    const QString address = QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(folder).fileName()));
    // Formulas as they are drawn in the document, inline like the other drawings.
    const QString drawn = Formula::WithDrawings(html, sources.projectFolder);
    const std::optional<TExportedText> placed = Exported(drawn, pictures, address, progress);
    if (!placed) return false;
    // The folder took no more pictures: the export cannot be whole.
    if (!pictures.FolderFailure().isEmpty()) throw FileError(pictures.FolderFailure().toStdString());
    const QByteArray bytes = placed->parsed ? DocumentHtmlBytes(*placed->parsed) : HtmlBytes(drawn, placed->edits);
    if (pictures.Written() == 0) {
        ExportFiles::WriteFileOrThrow(fileName, bytes);
        return true;
    }
    // The file is written whole beside its place, and made durable with the
    // pictures (one sync of their disk); then the folder and the file take
    // their names, the pictures before the file that names them.
    TPartial partialFile{PartialName(fileName), false};
    QString failure;
    if (!WholeFile::WriteUnsynced(partialFile.path, bytes, &failure) || !pictures.Sync(&failure))
        throw FileError(failure.toStdString());
    if (QFileInfo::exists(fileName)) QFile::setPermissions(partialFile.path, QFile::permissions(fileName));
    const bool folderIsNew = PlaceFolder(partialFolder.path, folder);
    if (folderIsNew) partialFolder.path = folder; // gone again when the file cannot take its name
    if (::rename(QFile::encodeName(partialFile.path).constData(), QFile::encodeName(fileName).constData()) != 0)
        ThrowSystem(fileName, errno);
    partialFile.path.clear();
    if (folderIsNew) partialFolder.path.clear();
    return true;
}

QStringList PictureAddresses(const QString& html) {
    if (!html.contains(QLatin1String("<im"), Qt::CaseInsensitive)) return {};
    std::vector<TTagEdits> tags;
    QStringList sources;
    if (ScanTags(html, tags, sources)) return sources;
    sources.clear();
    const HtmlDoc doc = HtmlDoc::parse(html);
    for (const HtmlNode* img : doc.root()->elementsByTag(QStringLiteral("img"))) {
        if (img->ns() != HtmlNode::Html) continue;
        const QString src = img->attribute(QStringLiteral("src")).trimmed();
        if (!src.isEmpty() && !ExportMarkup::IsScriptAddress(src, true)) sources << src;
    }
    return sources;
}

QStringList PicturesLeftOutOfPdf(const QString& html, const Paged::Options& options) {
    if (!html.contains(QLatin1String("<im"), Qt::CaseInsensitive)) return {};
    // The folders the layout reads from, as it resolves them: links followed.
    QStringList folders = options.readFolders.isEmpty() ? Paged::DefaultReadFolders() : options.readFolders;
    if (!options.baseFolder.isEmpty()) folders.prepend(options.baseFolder);
    QStringList roots;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty()) roots << real + QLatin1Char('/');
    }
    const auto readable = [&roots](const QString& real) {
        for (const QString& root : roots)
            if (real.startsWith(root)) return true;
        return false;
    };
    QStringList out;
    QSet<QString> seen;
    for (const QString& src : PictureAddresses(html)) {
        if (src.isEmpty() || src.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) || seen.contains(src))
            continue;
        seen.insert(src);
        const QString file = SafePath::LocalFile(src, options.baseFolder);
        if (file.isEmpty() || src.startsWith(QLatin1String("//"))) {
            out << QStringLiteral("La imagen ") + src + QStringLiteral(" es una dirección de red y no se incluye.");
            continue;
        }
        if (QDir::isRelativePath(file)) { // no base folder to read it from
            out << QStringLiteral("No se encuentra la imagen: ") + src;
            continue;
        }
        const QFileInfo info(file);
        const QString real = info.canonicalFilePath();
        if (info.isFile() && readable(real)) continue;
        const QString path = QDir::cleanPath(file);
        const bool inside = std::any_of(folders.cbegin(), folders.cend(),
                                        [&path](const QString& folder) { return SafePath::IsInside(folder, path); });
        if (inside)
            out << QStringLiteral("No se encuentra la imagen: ") + QDir::toNativeSeparators(path);
        else
            out << QStringLiteral("La imagen ") + src +
                       QStringLiteral(" está fuera de la carpeta del proyecto y no se incluye.");
    }
    return out;
}

Paged::Outcome WriteDocumentPdf(const QString& fileName, const QString& html, const QString& css,
                                const Paged::Options& options) {
    return Paged::WritePdf(html, css, fileName, options);
}

} // namespace ExportDocument
