#pragma once
// Pictures of a diagram written to files: PNG and BMP trimmed to the drawn
// area (TUtils.AdjustPng), SVG where a metafile is asked for elsewhere.
#include <QString>

class TDiagram;

// Writes the diagram as a PNG trimmed to its content (overwriting); throws FileError.
void AdjustDiagramPng(TDiagram& d, const QString& file);
// Chooses the picture by the file's extension (lower case): ".png" and ".bmp"
// trimmed, ".svg" vector; false for any other extension (nothing written).
// Throws when the file cannot be written.
bool ExportDiagramImage(TDiagram& d, const QString& file);
