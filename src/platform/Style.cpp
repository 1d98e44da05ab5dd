#include "platform/Style.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QEvent>
#include <QStyledItemDelegate>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {
// Drop-down lists draw their entries as menu items, which ignore the item
// rules of the style sheet and lose the selected entry (white on white).
// A plain item delegate draws them as the list views do. Dialogs are fitted
// to the screen as they show.
class ComboPopupFixer : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* combo = qobject_cast<QComboBox*>(watched)) {
                if (!qobject_cast<QStyledItemDelegate*>(combo->itemDelegate()) ||
                    qstrcmp(combo->itemDelegate()->metaObject()->className(), "QComboMenuDelegate") == 0)
                    combo->setItemDelegate(new QStyledItemDelegate(combo));
            }
        }
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) FitToScreen(dialog);
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void FitToScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    QScreen* screen = window->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QRect inner = window->geometry();
    QRect outer = window->frameGeometry();
    // Before the window manager has framed the window, room is kept for a title bar.
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (frame.isNull() && window->windowType() != Qt::Popup) frame = QMargins(2, 30, 2, 2);
    const int maxW = free.width() - frame.left() - frame.right();
    const int maxH = free.height() - frame.top() - frame.bottom();
    const QSize size(qMin(inner.width(), maxW), qMin(inner.height(), maxH));
    if (size != inner.size()) window->resize(size);
    // The whole frame on the screen: moved left and up as far as needed, never past the top-left corner.
    QPoint pos = window->pos(); // frame position
    const int outerW = size.width() + frame.left() + frame.right();
    const int outerH = size.height() + frame.top() + frame.bottom();
    pos.setX(qMax(free.left(), qMin(pos.x(), free.right() + 1 - outerW)));
    pos.setY(qMax(free.top(), qMin(pos.y(), free.bottom() + 1 - outerH)));
    if (pos != window->pos()) window->move(pos);
}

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
    // Disabled controls keep a grey text, so they never look enabled.
    const QColor disabledText(0x9A, 0xA5, 0xB1);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xC5, 0xCE, 0xD8));
    app.setPalette(pal);
    QFile qss(QStringLiteral(":/style/meu_flat_ui_light.qss"));
    if (qss.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    static ComboPopupFixer* fixer = nullptr;
    if (!fixer) {
        fixer = new ComboPopupFixer(&app);
        app.installEventFilter(fixer);
    }
    return true;
}
