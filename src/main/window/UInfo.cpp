#include "main/window/UInfo.h"

#include "Version.h"
#include "platform/Dialogs.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
const QColor kGreen(0x05, 0xAF, 0x6E); // 7253765 as 0x00BBGGRR
const QColor kGrey(0x80, 0x80, 0x80);

QString linkStyle(const QColor& c) { return QStringLiteral("color: %1; font-size: 13px;").arg(c.name()); }
} // namespace

QString TFInfo::WebAddress() { return QStringLiteral("www.murelo.app"); }

TFInfo::TFInfo(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("FInfo"));
    // Fixed at 376 by 180 pixels, so the layout cannot stretch it.
    setFixedSize(376, 180);
    setStyleSheet(QStringLiteral("QDialog#FInfo { background: white; }"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 16, 20, 16);
    auto* logo = new QLabel(QStringLiteral("M u r e l o"), this);
    logo->setObjectName(QStringLiteral("lbLogo"));
    logo->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold; color: %1;").arg(kGreen.name()));
    auto* version = new QLabel(QStringLiteral("Ver: ") + QStringLiteral(MURELO_VERSION_TEXT), this);
    version->setObjectName(QStringLiteral("lbVersion"));
    auto* author = new QLabel(QStringLiteral("Documentación de proyectos de software"), this);
    author->setObjectName(QStringLiteral("lbAuthor"));
    lbLink = new QLabel(WebAddress(), this);
    lbLink->setObjectName(QStringLiteral("lbLink"));
    lbLink->setStyleSheet(linkStyle(kGreen));
    lbLink->setCursor(Qt::PointingHandCursor);
    // The dialog filters the label's events to switch colours on enter and leave and to catch the
    // click.
    lbLink->installEventFilter(this);
    lbLink->setAttribute(Qt::WA_Hover);
    // The four labels are added top to bottom in this order, each centred.
    for (QLabel* l : {logo, version, author, lbLink}) {
        l->setAlignment(Qt::AlignCenter);
        lay->addWidget(l);
    }
    // Centres on the parent's geometry; without a parent the default position stays.
    if (parent) move(parent->geometry().center() - rect().center());
}

bool TFInfo::eventFilter(QObject* obj, QEvent* event) {
    if (obj == lbLink) {
        if (event->type() == QEvent::Enter) lbLink->setStyleSheet(linkStyle(kGrey));
        else if (event->type() == QEvent::Leave) lbLink->setStyleSheet(linkStyle(kGreen));
        else if (event->type() == QEvent::MouseButtonPress) {
            TDialogs::ShellOpen(QStringLiteral("https://") + lbLink->text());
            accept();
            // Returning true keeps the press from reaching the label; the dialog is already
            // accepted.
            return true;
        }
    }
    // Every other event, and events of other objects, go on to QDialog's handling.
    return QDialog::eventFilter(obj, event);
}

void TFInfo::mousePressEvent(QMouseEvent*) { accept(); }

void TFInfo::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(kGreen, 1, Qt::DotLine));
    // Shrunk by one pixel at the right and bottom so the one-pixel pen stays inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
