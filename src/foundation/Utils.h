#pragma once
// Helpers shared by the whole program: colour conversions, element ids of
// section HTML, scanners of section HTML, flag tags, words, small text, hex
// and digest helpers, and trimming of a rendered diagram image.
#include "foundation/UTypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <stdexcept>
#include <vector>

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

    // --- scanning of section HTML (positions are 1-based) ---------------------
    // Finds the first of the search texts `tags` (each 'id="' + three letters)
    // at or after aPos and reads the number that follows up to the next '"'.
    // On a hit aPos moves past it; callers loop while aID > 0.
    static TIdTag GetIdTag(const QString& aText, const QStringList& tags, int& aPos);
    // Finds the next heading h2..h5 with an id at or after aPos; aPos moves past
    // its closing tag. The title is returned as written.
    static TDataTOC GetDataTag(const QString& aText, int& aPos);
    // The headings GetDataTag returns when called in a loop over html from
    // position `from`, at most `most` of them (0: all), in one pass over the
    // text however many headings it holds. `end`, when given, receives the
    // position where the scan stopped.
    static std::vector<THeadingAt> FindHeadings(const QString& html, int from = 1, int most = 0,
                                                int* end = nullptr);
    // Every text between delim1 and delim2, each once (compared ignoring case).
    static void ExtractText(const QString& str, const QString& delim1, const QString& delim2,
                            QStringList& lista);
    static QStringList ExtractText(const QString& str, const QString& delim1, const QString& delim2);
    // Removes every "<...>"; entities stay.
    static QString StripHTML(const QString& s);
    // The number of "width:NN%" in a style text; 0 when there is none.
    static int GetWidthStyle(const QString& aStyle);

    // --- flag tags ------------------------------------------------------------
    // Every aTag + content + "|]" becomes the content (aBool) or nothing.
    static QString ReplaceBoolTag(const QString& aTag, const QString& aData, bool aBool);
    // Deletes every aTag together with the word it ends.
    static void RemoveBoolTag(const QString& aTag, QString& data);

    // --- words (a letter is any Unicode letter) -------------------------------
    static int CountWords(const QString& aValue);
    // 1-based position of the first non-letter after the numWords-th word; the
    // length of the text when it ends first.
    static int CutString(const QString& aValue, int numWords);

    // --- text -----------------------------------------------------------------
    // The text inside the first ``` fence (without a language line), trimmed.
    static QString StripCodeFence(const QString& aText);
    // Only 0-9, A-Z and a-z.
    static QString OnlyAlpha(const QString& s);
    // Every byte as two upper-case hex digits.
    static QString String2Hex(const QByteArray& buffer);
    // Pairs of hex digits to bytes (a pair that is not hex gives 0).
    static QByteArray Hex2String(const QString& buffer);
    // MD5 of the UTF-8 text, 32 lower-case hex digits.
    static QString getMd5HashString(const QString& value);
    // MD5 of a file's bytes; throws FileError when it cannot be read.
    static QString getFileMd5HashString(const QString& fileName);

    // --- small maps -----------------------------------------------------------
    static QString StyleBorder(int idx);
    static QString ChatGPTModel(int id);

    // --- images ---------------------------------------------------------------
    // Saves `rendered` (a diagram drawn by the caller, background white) as a
    // PNG trimmed to its content with a margin of 4 pixels where there is room.
    // Throws FileError when the file cannot be written.
    static void AdjustPng(const QImage& rendered, const QString& aFile);
    // Writes the image whole in the given format ("PNG", "BMP"); throws FileError
    // with a Spanish sentence when it cannot be written.
    static void WriteImage(const QImage& image, const QString& aFile, const char* format);
    // The rectangle AdjustPng keeps (exclusive right and bottom edges).
    static QRect AdjustPngRect(const QImage& rendered);
};

// The program's version text.
class TConfig {
public:
    static QString GetVersionInfo();
};

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by conversions of malformed text.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
