#include "platform/diagram/Diagram.Image.h"
#include "platform/diagram/Diagram.Scene.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>

namespace {
// Renders with the selection hidden, restoring it afterwards.
template <typename F> void withoutSelection(TDiagram& d, F&& f) {
    const QList<QGraphicsItem*> sel = d.selectedItems();
    const QSignalBlocker block(&d);
    d.clearSelection();
    f();
    for (QGraphicsItem* it : sel)
        it->setSelected(true);
}
} // namespace

QImage RenderDiagram(TDiagram& d, int margin) {
    const QRectF content = d.contentRect();
    const QSize size = content.isEmpty() ? QSize(2 * margin + 1, 2 * margin + 1)
                                         : QSize(static_cast<int>(std::ceil(content.width())) + 2 * margin,
                                                 static_cast<int>(std::ceil(content.height())) + 2 * margin);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (content.isEmpty()) return img;
    withoutSelection(d, [&] {
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF target(margin, margin, content.width(), content.height());
        d.render(&p, target, content, Qt::KeepAspectRatio);
    });
    return img;
}

QRect ContentCropRect(const QImage& source) {
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            if (qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return QRect(0, 0, 4, 4);
    if (left > 4) left -= 4;
    if (top > 4) top -= 4;
    // Right and bottom are exclusive: the last content column and row are always kept.
    right = (w - right > 4) ? right + 4 : right + 1;
    bottom = (h - bottom > 4) ? bottom + 4 : bottom + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

namespace {
void saveCropped(TDiagram& d, const QString& file, const char* format) {
    const QImage img = RenderDiagram(d);
    const QImage out = img.copy(ContentCropRect(img)).convertToFormat(QImage::Format_RGB888);
    if (!out.save(file, format))
        throw DiagramImageError(
            QStringLiteral("No se ha podido escribir el archivo %1").arg(file).toStdString());
}
} // namespace

void AdjustPng(TDiagram& d, const QString& file) {
    saveCropped(d, file, "PNG");
}

bool ExportDiagramImage(TDiagram& d, const QString& file) {
    const QString ext = QFileInfo(file).suffix();
    if (ext == QLatin1String("png")) {
        saveCropped(d, file, "PNG");
        return true;
    }
    if (ext == QLatin1String("bmp")) {
        saveCropped(d, file, "BMP");
        return true;
    }
    if (ext != QLatin1String("svg")) return false;
    QRectF content = d.contentRect();
    if (content.isEmpty()) content = QRectF(0, 0, 4, 4);
    content.adjust(-4, -4, 4, 4);
    QSvgGenerator gen;
    gen.setFileName(file);
    gen.setSize(content.size().toSize());
    gen.setViewBox(QRectF(QPointF(0, 0), content.size()));
    gen.setTitle(QFileInfo(file).completeBaseName());
    bool ok = true;
    withoutSelection(d, [&] {
        QPainter p;
        ok = p.begin(&gen);
        if (!ok) return;
        p.fillRect(QRectF(QPointF(0, 0), content.size()), Qt::white);
        d.render(&p, QRectF(QPointF(0, 0), content.size()), content, Qt::KeepAspectRatio);
        p.end();
    });
    if (!ok || !QFileInfo::exists(file))
        throw DiagramImageError(
            QStringLiteral("No se ha podido escribir el archivo %1").arg(file).toStdString());
    return true;
}

QImage RenderDiagramPage(TDiagram& d, int page, const QSize& size) {
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(Qt::white);
    const QSizeF paper = d.pagePixels();
    const QRectF printable = d.printablePixels();
    const QRectF src = d.pageSceneRect(page);
    // The page's printable area sits inside the paper at its margins.
    const double sx = size.width() / paper.width(), sy = size.height() / paper.height();
    const QRectF target(printable.left() * sx, printable.top() * sy, printable.width() * sx,
                        printable.height() * sy);
    withoutSelection(d, [&] {
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        d.render(&p, target, src, Qt::IgnoreAspectRatio);
    });
    return img;
}
