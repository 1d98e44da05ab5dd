#pragma once
// Small pictures for the tool bars that edit diagrams (the diagram page and
// the use-case drawing page).
#include <QColor>
#include <QIcon>
#include <QString>

namespace DiagramIcons {
// A letter over a bar of the colour (pen "L", fill "F", font "A").
QIcon Color(const QColor& color, const QString& letter);
// A line drawn with the pen style (Qt::PenStyle as stored).
QIcon PenStyle(int style);
} // namespace DiagramIcons
