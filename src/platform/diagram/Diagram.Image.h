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

// The whole content of the diagram, centred on a white image with a margin (selection not drawn),
// at most kMaxImageSide pixels a side and kMaxImagePixels in all (plus the margin);
// throws DiagramImageError when the image cannot be made.
QImage RenderDiagram(TDiagram& d, int margin = 10);
// Writes the diagram as SVG (white background, content with a margin of 4);
// throws DiagramImageError when the file cannot be written.
void ExportDiagramSvg(TDiagram& d, const QString& file);
// One page of the diagram (1-based) rendered at the given size.
QImage RenderDiagramPage(TDiagram& d, int page, const QSize& size);
