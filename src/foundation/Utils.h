#pragma once
// Helpers shared by the whole program: colour conversions, element ids of
// section HTML, scanners of section HTML, flag tags, words, small text, hex
// and digest helpers, and trimming of a rendered diagram image.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <stdexcept>

// A colour value as stored in the settings: 0x00BBGGRR, or 0xFF000000 + n for
// system colour n, kept as a signed 32-bit number.
using TColor = qint32;
// A colour of the graphics components: 0xAARRGGBB.
using TCardinalColor = quint32;

constexpr TColor kClNone = 0x1FFFFFFF; // "no colour" (536870911)
constexpr TColor kClBlack = 0x000000;
constexpr TColor kClWhite = 0xFFFFFF;

// System colour n as a colour value.
constexpr TColor SystemColor(int n) {
    return static_cast<TColor>(0xFF000000u + static_cast<quint32>(n));
}

class TUtils {
public:
    // --- colours -----------------------------------------------------------
    // Resolves a system colour (any negative value) through one fixed table,
    // so results never depend on the desktop theme; other values are kept.
    static TColor ColorToRGB(TColor color);
    static TColor CardinalToColor(TCardinalColor color);
    static qint32 CardinalToInt(TCardinalColor color);
    static TCardinalColor ColorToCardinal(TColor color);
    static TCardinalColor IntColorToCardinal(qint32 color);
    // "#RRGGBB" from the resolved colour.
    static QString ColorToHtml1(TColor color);
    // "#RRGGBB" by reordering the hex digit pairs of the value (system colours
    // resolved first).
    static QString ColorToHtml2(TColor color);
    // 0x00BBGGRR from "#RRGGBB"; throws ConvertError on text that is not hex.
    static TColor HtmlToColor(const QString& color);
    // White for a dark colour, black for a light one.
    static TColor GetContrastingColor(TColor color);

    // --- element ids of section HTML ----------------------------------------
    static QString IdImage(int id) { return QStringLiteral("Img") + QString::number(id); }
    static QString IdPlantUml(int id) { return QStringLiteral("Uml") + QString::number(id); }
    static QString IdTable(int id) { return QStringLiteral("Tbn") + QString::number(id); }
    static QString IdTableData(int id) { return QStringLiteral("Tbd") + QString::number(id); }
    static QString IdDrawing(int id) { return QStringLiteral("Drw") + QString::number(id); }
};

// Raised by conversions of malformed text.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
