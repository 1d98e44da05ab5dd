#include "platform/diagram/Diagram.Image.h"
#include "platform/diagram/Diagram.Scene.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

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
    // Content larger than the image may hold is drawn smaller, keeping its proportions.
    double scale = 1;
    if (!content.isEmpty()) {
        const double w = std::ceil(content.width()), h = std::ceil(content.height());
        scale = std::min({1.0, kMaxImageSide / w, kMaxImageSide / h, std::sqrt(kMaxImagePixels / (w * h))});
    }
    const QSize size =
        content.isEmpty()
            ? QSize(2 * margin + 1, 2 * margin + 1)
            : QSize(static_cast<int>(std::ceil(content.width() * scale)) + 2 * margin,
                    static_cast<int>(std::ceil(content.height() * scale)) + 2 * margin);
    QImage img(size, QImage::Format_RGB32);
    if (img.isNull()) throw DiagramImageError("El diagrama es demasiado grande para guardarlo como imagen.");
    img.fill(Qt::white);
    if (content.isEmpty()) return img;
    withoutSelection(d, [&] {
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF target(margin, margin, content.width() * scale, content.height() * scale);
        d.render(&p, target, content, Qt::KeepAspectRatio);
    });
    return img;
}

void ExportDiagramSvg(TDiagram& d, const QString& file) {
    QRectF content = d.contentRect();
    if (content.isEmpty()) content = QRectF(0, 0, 4, 4);
    content.adjust(-4, -4, 4, 4);
    QSvgGenerator gen;
    gen.setFileName(file);
    gen.setSize(content.size().toSize());
    gen.setViewBox(QRectF(QPointF(0, 0), content.size()));
    // The generator writes the title as it stands: a file name may hold "<" or "&".
    gen.setTitle(QFileInfo(file).completeBaseName().toHtmlEscaped());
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
