#pragma once
// Images of a diagram: rendered on white (the callers crop it), or written as
// SVG. Pages of a diagram for the preview and printing.
#include <QImage>
#include <QRect>
#include <QString>
#include <stdexcept>

class TDiagram;

class DiagramImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds of an exported image: content that would need more is drawn smaller.
constexpr double kMaxImageSide = 12000;        // pixels
constexpr double kMaxImagePixels = 24'000'000; // about 96 MB in memory

// Images and SVG pages are drawn at the scene's 96 pixels per inch and say so.
constexpr int kImageDpi = 96;
constexpr int kImageDotsPerMeter = 3780; // 96 per inch

// The whole content of the diagram, centred on a white image with a margin (selection not drawn),
// at most kMaxImageSide pixels a side and kMaxImagePixels in all (plus the margin);
// throws DiagramImageError when the image cannot be made.
QImage RenderDiagram(TDiagram& d, int margin = 10);
// Writes the diagram as SVG: the scene area given (empty: the content with a
// margin of 4) on white; throws DiagramImageError when the file cannot be written.
void ExportDiagramSvg(TDiagram& d, const QString& file, const QRectF& area = QRectF());
// The scene area drawn at a rectangle of the image RenderDiagram(d, margin) gives.
QRectF DiagramImageToScene(TDiagram& d, const QRect& imageRect, int margin = 10);
// One page of the diagram (1-based) rendered at the given size.
QImage RenderDiagramPage(TDiagram& d, int page, const QSize& size);
