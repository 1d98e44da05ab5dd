#include "main/document/Export.Document.h"

#include "editors/figures/Formula.Core.h"
#include "main/document/Export.Files.h"
#include "platform/HtmlDoc.h"
#include "platform/SafePath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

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

QByteArray DocumentHtmlBytes(const QString& html) {
    static const QRegularExpression htmlTag(QStringLiteral("<html[\\s>/]"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (htmlTag.match(html).hasMatch()) return ExportFiles::Utf8WithBom(html);
    return ExportFiles::Utf8WithBom(QStringLiteral("<html>") + html + QStringLiteral("</html>"));
}

QString PictureFolder(const QString& fileName) {
    const QFileInfo file(fileName);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral("_archivos"));
}

std::optional<QString> WithPictures(const QString& html, TExportPictures& pictures, const QString& folderAddress,
                                    const TPictureProgress& progress) {
    if (!html.contains(QLatin1String("<img"), Qt::CaseInsensitive)) return html;
    HtmlDoc doc = HtmlDoc::parse(html);
    bool changed = false;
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

bool WriteDocumentHtml(const QString& fileName, const QString& html, const TPictureSources& sources,
                       QStringList* warnings, const TPictureProgress& progress) {
    QStringList ownWarnings;
    QStringList& said = warnings ? *warnings : ownWarnings;
    QHash<QString, QString> copied;
    const QString folder = PictureFolder(fileName);
    const bool folderExisted = QFileInfo::exists(folder);
    TExportPictures pictures(sources.projectFolder, folder, copied, said);
    pictures.SetAllowedFolders(sources.pictureFolders);
    const QString address = QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(folder).fileName()));
    // Formulas as they are drawn in the document, inline like the other drawings.
    const QString drawn = Formula::WithDrawings(html, sources.projectFolder);
    const std::optional<QString> placed = WithPictures(drawn, pictures, address, progress);
    if (!placed) {
        // Stopped: the copies of a folder this export made go with it.
        if (!folderExisted) QDir(folder).removeRecursively();
        return false;
    }
    // The pictures are on the disk before the file that names them.
    QString failure;
    if (!pictures.Sync(&failure)) said.append(failure);
    ExportFiles::WriteFileOrThrow(fileName, DocumentHtmlBytes(*placed));
    return true;
}

QStringList PicturesLeftOutOfPdf(const QString& html, const Paged::Options& options) {
    if (!html.contains(QLatin1String("<img"), Qt::CaseInsensitive)) return {};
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
    const HtmlDoc doc = HtmlDoc::parse(html);
    for (const HtmlNode* img : doc.root()->elementsByTag(QStringLiteral("img"))) {
        if (img->ns() != HtmlNode::Html) continue;
        const QString src = img->attribute(QStringLiteral("src")).trimmed();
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
