/*
 * Builds the file-dialog filter for the five picture kinds and finds a picture file's pixel size,
 * reading only its header when the format allows and decoding the whole image otherwise.
 */
#include "editors/figures/Editors.AddImage.Core.h"

#include <QImageReader>
#include <QStringList>

namespace AddImage {

// For the caption "Pictures" the result is "Pictures (*.gif *.svg *.jpg *.jpeg *.png);;GIF
// (*.gif);;SVG (*.svg);;JPG (*.jpg);;JPEG (*.jpeg);;PNG (*.png)".
QString PictureFilter(const QString& allCaption) {
    static const char* const kinds[] = {"gif", "svg", "jpg", "jpeg", "png"};
    QStringList all, each;
    for (const char* k : kinds) {
        const QString pattern = QStringLiteral("*.") + QLatin1String(k);
        all << pattern;
        each << QString::fromLatin1(k).toUpper() + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return allCaption + QStringLiteral(" (") + all.join(QLatin1Char(' ')) + QStringLiteral(");;") +
           each.join(QStringLiteral(";;"));
}

std::optional<QSize> PictureSize(const QString& path) {
    QImageReader reader(path);
    // The format is taken from the bytes, so a file whose extension does not match its content is
    // still read.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return std::nullopt;
    QSize size = reader.size();
    if (!size.isValid()) {
        // Formats that cannot tell their size without decoding.
        const QImage image = reader.read();
        if (image.isNull()) return std::nullopt;
        size = image.size();
    }
    return size;
}

} // namespace AddImage
