#pragma once
// Images of a diagram: rendered on white, cropped to the drawn area (PNG and
// BMP), or written as SVG. Printing pages of a diagram.
#include <QImage>
#include <QRect>
#include <QString>
#include <stdexcept>

class TDiagram;

class DiagramImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole content of the diagram, centred on a white image with a margin (selection not drawn).
QImage RenderDiagram(TDiagram& d, int margin = 10);
// The rectangle to keep of an image: the pixels that are not pure white plus
// a margin of 4 where there is room; (0, 0, 4, 4) for an image without content.
QRect ContentCropRect(const QImage& img);
// Writes the diagram as a PNG cropped to its content (overwriting); throws DiagramImageError.
void AdjustPng(TDiagram& d, const QString& file);
// Writes an image chosen by the file's extension (lower case): ".png" and ".bmp"
// cropped, ".svg" vector; false for any other extension (nothing written).
// Throws DiagramImageError when the file cannot be written.
bool ExportDiagramImage(TDiagram& d, const QString& file);
// One page of the diagram (1-based) rendered at the given size.
QImage RenderDiagramPage(TDiagram& d, int page, const QSize& size);
