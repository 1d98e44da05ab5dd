#include "foundation/Utils.h"

#include <cmath>
#include <stdexcept>

namespace {
// Fixed values (0x00BBGGRR) of the system colours 0..30, the light desktop
// defaults; generated CSS must not change with the theme of the machine.
constexpr TColor kSystemColors[] = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 desktop background
    0xD1B499, // 2 active caption
    0xDBCDBF, // 3 inactive caption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xFCF7F4, // 11 inactive border
    0xABABAB, // 12 application workspace
    0xFF9933, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x000000, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3D dark shadow
    0xE3E3E3, // 22 3D light
    0x000000, // 23 tooltip text
    0xE1FFFF, // 24 tooltip background
    0x000000, // 25 (unused)
    0xCC6600, // 26 hot light
    0xEAD1B9, // 27 gradient active caption
    0xF2E4D7, // 28 gradient inactive caption
    0xFF9933, // 29 menu highlight
    0xF0F0F0, // 30 menu bar
};
constexpr int kSystemColorCount = sizeof(kSystemColors) / sizeof(kSystemColors[0]);

quint32 swapRB(quint32 c) {
    return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
}

QString hex2(int v) {
    return QString::number(v & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}
} // namespace

TColor TUtils::ColorToRGB(TColor color) {
    if (color >= 0) return color;
    const int n = color & 0xFF;
    return n < kSystemColorCount ? kSystemColors[n] : 0;
}

TColor TUtils::CardinalToColor(TCardinalColor color) {
    return static_cast<TColor>(swapRB(color));
}

qint32 TUtils::CardinalToInt(TCardinalColor color) {
    return static_cast<qint32>(swapRB(color));
}

TCardinalColor TUtils::ColorToCardinal(TColor color) {
    return swapRB(static_cast<quint32>(ColorToRGB(color))) | 0xFF000000u;
}

TCardinalColor TUtils::IntColorToCardinal(qint32 color) {
    return ColorToCardinal(color);
}

QString TUtils::ColorToHtml1(TColor color) {
    const TColor c = ColorToRGB(color);
    return QLatin1Char('#') + hex2(c) + hex2(c >> 8) + hex2(c >> 16);
}

QString TUtils::ColorToHtml2(TColor color) {
    const quint32 v = static_cast<quint32>(ColorToRGB(color));
    const QString digits = QString::number(v, 16).toUpper().rightJustified(6, QLatin1Char('0'));
    // Digit pairs 5-6, 3-4 and 1-2 of the (at least six digit) hex text.
    return QLatin1Char('#') + digits.mid(4, 2) + digits.mid(2, 2) + digits.mid(0, 2);
}

TColor TUtils::HtmlToColor(const QString& color) {
    const QString digits = color.mid(5, 2) + color.mid(3, 2) + color.mid(1, 2);
    bool ok = false;
    const uint v = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty()) throw ConvertError(("'" + color + "' is not a valid colour").toStdString());
    return static_cast<TColor>(v);
}

TColor TUtils::GetContrastingColor(TColor color) {
    const TColor c = ColorToRGB(color);
    const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    const long brightness = std::lround(std::sqrt(0.241 * r * r + 0.691 * g * g + 0.068 * b * b));
    return brightness <= 128 ? kClWhite : kClBlack;
}
