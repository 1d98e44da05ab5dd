#include "main/document/Export.Document.h"

#include "editors/figures/Formula.Core.h"
#include "main/document/Export.Files.h"
#include "platform/HtmlDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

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

QString WithPictures(const QString& html, TExportPictures& pictures, const QString& folderAddress) {
    if (!html.contains(QLatin1String("<img"), Qt::CaseInsensitive)) return html;
    HtmlDoc doc = HtmlDoc::parse(html);
    bool changed = false;
    for (HtmlNode* img : doc.root()->elementsByTag(QStringLiteral("img"))) {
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
    return changed ? doc.toHtml() : html;
}

void WriteDocumentHtml(const QString& fileName, const QString& html, const TPictureSources& sources,
                       QStringList* warnings) {
    QStringList ownWarnings;
    QHash<QString, QString> copied;
    const QString folder = PictureFolder(fileName);
    TExportPictures pictures(sources.projectFolder, folder, copied, warnings ? *warnings : ownWarnings);
    pictures.SetAllowedFolders(sources.pictureFolders);
    const QString address = QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(folder).fileName()));
    // Formulas as they are drawn in the document, inline like the other drawings.
    const QString drawn = Formula::WithDrawings(html, sources.projectFolder);
    ExportFiles::WriteFileOrThrow(fileName, DocumentHtmlBytes(WithPictures(drawn, pictures, address)));
}

Paged::Outcome WriteDocumentPdf(const QString& fileName, const QString& html, const QString& css,
                                const Paged::Options& options) {
    return Paged::WritePdf(html, css, fileName, options);
}

} // namespace ExportDocument
