/*
 * Paints small tool bar icons for diagram editing, a bold letter above a colour stripe or a line
 * in a pen style, on a fresh pixmap each call.
 */
#include "platform/diagram/Diagram.BarIcons.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace DiagramIcons {

// The letter takes rows 0 to 12 and the colour bar rows 14 to 17, inset one pixel at each side.
QIcon Color(const QColor& color, const QString& letter) {
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
    p.drawText(QRect(0, 0, 18, 13), Qt::AlignCenter, letter);
    p.fillRect(QRect(1, 14, 16, 4), color);
    return QIcon(pm);
}

QIcon PenStyle(int style) {
    QPixmap pm(40, 12);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 2, static_cast<Qt::PenStyle>(style)));
    p.drawLine(2, 6, 38, 6);
    return QIcon(pm);
}

} // namespace DiagramIcons
