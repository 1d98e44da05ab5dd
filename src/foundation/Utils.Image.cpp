#include "foundation/Utils.h"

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
    if (!out.save(aFile, "PNG")) throw FileError(("Cannot write the image \"" + aFile + "\"").toStdString());
}
