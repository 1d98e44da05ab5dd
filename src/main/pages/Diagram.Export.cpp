/*
 * Writes a diagram to an image file chosen by its extension. PNG and BMP are rendered rasters
 * trimmed to the drawn area. SVG takes the PNG's trimmed rectangle, mapped back into the diagram's
 * scene, so both pictures cover the same area.
 */
#include "main/pages/Diagram.Export.h"
#include "foundation/Utils.h"
#include "platform/diagram/Diagram.Image.h"

#include <QFileInfo>
#include <QPainter>

void AdjustDiagramPng(TDiagram& d, const QString& file) {
    TUtils::AdjustPng(RenderDiagram(d), file);
}

bool ExportDiagramImage(TDiagram& d, const QString& file) {
    // The suffix is compared as it is, so "PNG" or "Svg" fall through to false and nothing is
    // written.
    const QString ext = QFileInfo(file).suffix();
    if (ext == QLatin1String("png")) {
        AdjustDiagramPng(d, file);
        return true;
    }
    if (ext == QLatin1String("bmp")) {
        const QImage img = RenderDiagram(d);
        // The BMP is cut to the same rectangle and converted to RGB888, so no alpha channel is
        // stored.
        const QImage out = img.copy(TUtils::AdjustPngRect(img)).convertToFormat(QImage::Format_RGB888);
        TUtils::WriteImage(out, file, "BMP");
        return true;
    }
    if (ext == QLatin1String("svg")) {
        // The area of the PNG image of the diagram, so that both pictures match.
        const QImage img = RenderDiagram(d);
        ExportDiagramSvg(d, file, DiagramImageToScene(d, TUtils::AdjustPngRect(img)));
        return true;
    }
    return false;
}
