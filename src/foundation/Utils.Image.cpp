#include "foundation/Utils.h"

#include "platform/WholeFile.h"

#include <QBuffer>
#include <QPainter>

namespace {
QImage onWhite(const QImage& rendered) {
    QImage img(rendered.size(), QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(0, 0, rendered);
    p.end();
    return img;
}
} // namespace

QRect TUtils::AdjustPngRect(const QImage& rendered) {
    const QImage img = onWhite(rendered);
    const int w = img.width(), h = img.height();
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* px = line + 3 * x;
            if (px[0] == 255 && px[1] == 255 && px[2] == 255) continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < 0) return QRect(0, 0, 4, 4);
    if (left > 4) left -= 4;
    if (top > 4) top -= 4;
    // The right and bottom edges are exclusive: with room, the margin ends 4
    // past the last content column and row (3 blank ones kept, as the images
    // made so far have); without room the image ends right after the content,
    // so the last column and row are never cut.
    const int endX = w - right > 4 ? right + 4 : right + 1;
    const int endY = h - bottom > 4 ? bottom + 4 : bottom + 1;
    return QRect(left, top, endX - left, endY - top);
}

void TUtils::AdjustPng(const QImage& rendered, const QString& aFile) {
    const QRect r = AdjustPngRect(rendered);
    QImage out(r.size(), QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), onWhite(rendered), r);
    p.end();
    WriteImage(out, aFile, "PNG");
}

void TUtils::WriteImage(const QImage& image, const QString& aFile, const char* format) {
    // Encoded in memory first, then written whole: an interrupted write never
    // leaves a cut picture under the file's name.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw FileError(WholeFile::FailureText(aFile, QStringLiteral("no se ha podido codificar la imagen como %1")
                                                          .arg(QString::fromLatin1(format)))
                            .toStdString());
    QString error;
    if (!WholeFile::Write(aFile, bytes, &error)) throw FileError(error.toStdString());
}
