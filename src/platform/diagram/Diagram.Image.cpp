#include "platform/diagram/Diagram.Image.h"
#include "platform/diagram/Diagram.Scene.h"

#include "platform/WholeFile.h"

#include <QBuffer>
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

namespace {
// Content larger than an image may hold is drawn smaller, keeping its proportions.
double imageScale(const QRectF& content) {
    if (content.isEmpty()) return 1;
    const double w = std::ceil(content.width()), h = std::ceil(content.height());
    return std::min({1.0, kMaxImageSide / w, kMaxImageSide / h, std::sqrt(kMaxImagePixels / (w * h))});
}
} // namespace

QRectF DiagramImageToScene(TDiagram& d, const QRect& imageRect, int margin) {
    const QRectF content = d.contentRect();
    const double scale = imageScale(content);
    return QRectF(content.left() + (imageRect.left() - margin) / scale,
                  content.top() + (imageRect.top() - margin) / scale, imageRect.width() / scale,
                  imageRect.height() / scale);
}

QImage RenderDiagram(TDiagram& d, int margin) {
    const QRectF content = d.contentRect();
    const double scale = imageScale(content);
    const QSize size =
        content.isEmpty()
            ? QSize(2 * margin + 1, 2 * margin + 1)
            : QSize(static_cast<int>(std::ceil(content.width() * scale)) + 2 * margin,
                    static_cast<int>(std::ceil(content.height() * scale)) + 2 * margin);
    QImage img(size, QImage::Format_RGB32);
    if (img.isNull()) throw DiagramImageError("El diagrama es demasiado grande para guardarlo como imagen.");
    img.setDotsPerMeterX(kImageDotsPerMeter);
    img.setDotsPerMeterY(kImageDotsPerMeter);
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

void ExportDiagramSvg(TDiagram& d, const QString& file, const QRectF& area) {
    QRectF content = area;
    if (content.isEmpty()) {
        content = d.contentRect();
        if (content.isEmpty()) content = QRectF(0, 0, 4, 4);
        content.adjust(-4, -4, 4, 4);
    }
    // Drawn into memory, then written whole: an interrupted or short write
    // never leaves a cut picture under the name.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    // The scene's resolution: texts get the size they have on the screen, and
    // the page declares the physical size of the image of the same diagram.
    gen.setResolution(kImageDpi);
    gen.setSize(QSize(static_cast<int>(std::ceil(content.width())), static_cast<int>(std::ceil(content.height()))));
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
    QString error;
    if (!ok) error = QStringLiteral("No se ha podido escribir el archivo %1").arg(file);
    else if (!WholeFile::Write(file, buffer.data(), &error) && error.isEmpty())
        error = QStringLiteral("No se ha podido escribir el archivo %1").arg(file);
    if (!error.isEmpty()) throw DiagramImageError(error.toStdString());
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
