/*
 * Paints the program's icons at run time on 32-pixel transparent pixmaps. Image maps an index to a
 * coloured badge with a short white label, and Action maps an action name to an outline drawing in
 * one dark pen colour. Both start from base, which gives the empty canvas; badge fills a rounded
 * square or a circle and centres the label, while glyph sets a round-capped pen and hands the
 * painter to a drawing lambda. Action keeps each icon it has built in a static cache keyed by
 * name, while Image paints a new pixmap on every call. Indices and names not listed give an empty
 * QIcon.
 */
#include "main/pages/Icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Every caller here uses the default of 32. The transparent fill is needed because a new QPixmap's
// contents are undefined, and the corners outside each shape must stay see-through.
QPixmap base(int size = 32) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon badge(const QColor& color, const QString& text, bool round = false) {
    QPixmap pm = base();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The pen is cleared before the fill so the shape has no outline. The shape is a 26-pixel
    // square inset 3 pixels from each edge of the 32-pixel canvas, which leaves a transparent
    // margin all round.
    p.setBrush(color);
    if (round) p.drawEllipse(QRectF(3, 3, 26, 26));
    else p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
    // The pen is set to white only now, so it colours the label and not the shape.
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    // Labels of more than one UTF-16 unit get 12 pixels and single units get 17. For example, "RF"
    // is drawn at 12 and "G" at 17. The padlock of index 16 lies outside the basic plane, so its
    // size is 2 and it is drawn at 12.
    f.setPixelSize(text.size() > 1 ? 12 : 17);
    p.setFont(f);
    // The label is centred in the same 26-pixel square as the shape, so it sits in the middle of
    // the badge.
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, text);
    return QIcon(pm);
}

// The pen is 2.4 pixels wide with round caps and joins, and there is no brush, so lambdas draw
// outlines unless they set a brush themselves. With this pen a drawPoint gives a round dot as wide
// as the pen, which navLista and navInfo use for bullets and the dot of the i.
QIcon glyph(const std::function<void(QPainter&)>& draw) {
    QPixmap pm = base();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x2D, 0x4E, 0x6E), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    draw(p);
    return QIcon(pm);
}
} // namespace

namespace Icons {

// Indices 2, 3 and 14, negatives and anything above 18 fall to the default and give an empty icon.
// Only 0, 1, 16 and 17 are drawn round; the rest are rounded squares.
QIcon Image(int index) {
    switch (index) {
    case 0: return badge(QColor(0xB0, 0xB7, 0xBF), QStringLiteral("–"), true);   // left out of the document
    case 1: return badge(QColor(0x3B, 0xA5, 0x5C), QStringLiteral("✓"), true);   // included
    case 4: return badge(QColor(0xE6, 0x7E, 0x22), QStringLiteral("G"));         // Gantt
    case 5: return badge(QColor(0x34, 0x49, 0x5E), QStringLiteral("Í"));         // contents
    case 6: return badge(QColor(0x16, 0xA0, 0x85), QStringLiteral("F"));         // list of figures
    case 7: return badge(QColor(0x8E, 0x44, 0xAD), QStringLiteral("D"));         // data template
    case 8: return badge(QColor(0x2D, 0x7D, 0xD2), QStringLiteral("T"));         // text
    case 9: return badge(QColor(0xC0, 0x39, 0x2B), QStringLiteral("RF"));        // functional req.
    case 10: return badge(QColor(0x7F, 0x8C, 0x8D), QStringLiteral("B"));        // bibliography
    case 11: return badge(QColor(0xD3, 0x54, 0x00), QStringLiteral("CU"));       // use cases
    case 12: return badge(QColor(0xA9, 0x32, 0x26), QStringLiteral("NF"));       // non-functional
    case 13: return badge(QColor(0x1F, 0x3A, 0x93), QStringLiteral("H"));        // title
    case 15: return badge(QColor(0x27, 0xAE, 0x60), QStringLiteral("Gl"));       // glossary
    case 16: return badge(QColor(0x95, 0xA5, 0xA6), QStringLiteral("🔒"), true); // closed project
    case 17: return badge(QColor(0x2E, 0xCC, 0x71), QStringLiteral("●"), true);  // open project
    case 18: return badge(QColor(0x2C, 0x3E, 0x50), QStringLiteral("Tb"));       // list of tables
    default: return QIcon();
    }
}

// The cache lives for the whole run. The name is inserted after the chain whatever it matched, so
// an unknown name is stored as an empty icon and later calls return that empty icon from the
// cache. For example, the first call with "navAdd" paints the plus sign and stores it, and the
// second call returns the stored icon without painting.
QIcon Action(const QString& name) {
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd()) return *it;
    QIcon icon;
    if (name == QLatin1String("moHome"))
        icon = glyph([](QPainter& p) {
            // A roof from (5,16) up to the apex (16,6) and down to (27,16), over a 14 by 11 body
            // whose top at y 15 meets the eaves.
            p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(16, 6), QPointF(27, 16)}));
            p.drawRect(QRectF(9, 15, 14, 11));
        });
    else if (name == QLatin1String("moProjects"))
        icon = glyph([](QPainter& p) {
            p.drawRect(QRectF(7, 5, 18, 22));
            // Three text rules at y 11, 16 and 21 inside the 18 by 22 page.
            for (int y : {11, 16, 21}) p.drawLine(QPointF(11, y), QPointF(21, y));
        });
    else if (name == QLatin1String("moDiagrams"))
        icon = glyph([](QPainter& p) {
            p.drawRect(QRectF(4, 5, 10, 8));
            p.drawEllipse(QRectF(18, 19, 10, 8));
            p.drawLine(QPointF(9, 13), QPointF(23, 19));
        });
    else if (name == QLatin1String("moCode"))
        icon = glyph([](QPainter& p) {
            // Angle brackets meet the centre line y 16 at x 5 and 27, with the slash between them
            // leaning from (18,7) to (14,25).
            p.drawPolyline(QPolygonF({QPointF(11, 9), QPointF(5, 16), QPointF(11, 23)}));
            p.drawPolyline(QPolygonF({QPointF(21, 9), QPointF(27, 16), QPointF(21, 23)}));
            p.drawLine(QPointF(18, 7), QPointF(14, 25));
        });
    else if (name == QLatin1String("navAdd"))
        icon = glyph([](QPainter& p) {
            p.drawLine(QPointF(16, 7), QPointF(16, 25));
            p.drawLine(QPointF(7, 16), QPointF(25, 16));
        });
    else if (name == QLatin1String("navEdit"))
        icon = glyph([](QPainter& p) {
            p.drawLine(QPointF(8, 24), QPointF(22, 10));
            p.drawLine(QPointF(20, 8), QPointF(24, 12));
            p.drawLine(QPointF(6, 26), QPointF(10, 25));
        });
    else if (name == QLatin1String("navDel"))
        icon = glyph([](QPainter& p) {
            p.drawRect(QRectF(9, 10, 14, 16));
            p.drawLine(QPointF(7, 9), QPointF(25, 9));
            p.drawLine(QPointF(13, 6), QPointF(19, 6));
        });
    else if (name == QLatin1String("navSave"))
        icon = glyph([](QPainter& p) {
            p.drawRect(QRectF(6, 6, 20, 20));
            p.drawRect(QRectF(11, 6, 10, 7));
            p.drawRect(QRectF(10, 17, 12, 9));
        });
    else if (name == QLatin1String("navPrint"))
        icon = glyph([](QPainter& p) {
            p.drawRect(QRectF(6, 13, 20, 10));
            p.drawRect(QRectF(10, 6, 12, 7));
            p.drawRect(QRectF(10, 19, 12, 8));
        });
    else if (name == QLatin1String("toolExport"))
        icon = glyph([](QPainter& p) {
            p.drawRect(QRectF(6, 12, 14, 14));
            p.drawLine(QPointF(14, 18), QPointF(26, 6));
            p.drawPolyline(QPolygonF({QPointF(19, 6), QPointF(26, 6), QPointF(26, 13)}));
        });
    else if (name == QLatin1String("navImport"))
        icon = glyph([](QPainter& p) {
            p.drawRect(QRectF(6, 17, 20, 9));
            p.drawLine(QPointF(16, 5), QPointF(16, 20));
            p.drawPolyline(QPolygonF({QPointF(11, 15), QPointF(16, 20), QPointF(21, 15)}));
        });
    else if (name == QLatin1String("navLista"))
        icon = glyph([](QPainter& p) {
            // Three rows at y 9, 16 and 23, each with a dot at x 7 and a line from x 12 to x 26.
            for (int y : {9, 16, 23}) {
                p.drawPoint(QPointF(7, y));
                p.drawLine(QPointF(12, y), QPointF(26, y));
            }
        });
    else if (name == QLatin1String("navSearch"))
        icon = glyph([](QPainter& p) {
            p.drawEllipse(QRectF(6, 6, 14, 14));
            p.drawLine(QPointF(18, 18), QPointF(26, 26));
        });
    else if (name == QLatin1String("confSettings"))
        icon = glyph([](QPainter& p) {
            p.drawEllipse(QRectF(11, 11, 10, 10));
            // Each of the eight ticks is drawn inside save/restore with a fresh translate to the
            // centre (16,16), so the 45-degree rotations do not add up. Each tick runs from radius
            // 7 to radius 11, just outside the 10-pixel circle of radius 5.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(16, 16);
                p.rotate(i * 45);
                p.drawLine(QPointF(0, 7), QPointF(0, 11));
                p.restore();
            }
        });
    else if (name == QLatin1String("addChatGPT"))
        icon = glyph([](QPainter& p) {
            // a speech bubble with a question mark
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(5, 6, 22, 15), 4, 4);
            p.drawPath(bubble);
            // The tail leaves the bubble's bottom edge at y 21 and reaches down to (9,27).
            p.drawPolyline(QPolygonF({QPointF(11, 21), QPointF(9, 27), QPointF(16, 21)}));
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(12);
            p.setFont(f);
            // drawText uses the glyph's pen colour, because only the font was changed.
            p.drawText(QRectF(5, 6, 22, 15), Qt::AlignCenter, QStringLiteral("?"));
        });
    else if (name == QLatin1String("navInfo"))
        icon = glyph([](QPainter& p) {
            p.drawEllipse(QRectF(5, 5, 22, 22));
            p.drawLine(QPointF(16, 14), QPointF(16, 22));
            p.drawPoint(QPointF(16, 10));
        });
    else if (name == QLatin1String("secUp"))
        icon = glyph([](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(8, 19), QPointF(16, 11), QPointF(24, 19)}));
        });
    else if (name == QLatin1String("secDown"))
        icon = glyph([](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(8, 13), QPointF(16, 21), QPointF(24, 13)}));
        });
    cache.insert(name, icon);
    return icon;
}

} // namespace Icons
