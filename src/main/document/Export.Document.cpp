#include "main/document/Export.Document.h"

#include "main/document/Export.Files.h"

#include <QRegularExpression>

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

void WriteDocumentHtml(const QString& fileName, const QString& html) {
    ExportFiles::WriteFileOrThrow(fileName, DocumentHtmlBytes(html));
}

Paged::Outcome WriteDocumentPdf(const QString& fileName, const QString& html, const QString& css,
                                const Paged::Options& options) {
    return Paged::WritePdf(html, css, fileName, options);
}

} // namespace ExportDocument
