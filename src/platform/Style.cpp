#include "platform/Style.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

bool ApplyWindowStyle(QApplication& app) {
    QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!style) return false;
    app.setStyle(style);
    QPalette pal = style->standardPalette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF8));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xF0, 0xF3, 0xF6));
    pal.setColor(QPalette::Button, QColor(0xEC, 0xEF, 0xF3));
    pal.setColor(QPalette::Highlight, QColor(0x2D, 0x7D, 0xD2));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x22, 0x2B, 0x36));
    pal.setColor(QPalette::Text, QColor(0x22, 0x2B, 0x36));
    pal.setColor(QPalette::ButtonText, QColor(0x22, 0x2B, 0x36));
    app.setPalette(pal);
    QFile qss(QStringLiteral(":/style/meu_flat_ui_light.qss"));
    if (qss.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    return true;
}
