#pragma once
// Pictures for section figures: the kinds offered and their pixel size.
#include <QSize>
#include <QString>
#include <optional>

namespace AddImage {

// Filter of the picture file dialog: all five kinds first, then one per kind.
QString PictureFilter(const QString& allCaption);
// Pixel size of a picture file; none when it cannot be read as a picture.
std::optional<QSize> PictureSize(const QString& path);

} // namespace AddImage
