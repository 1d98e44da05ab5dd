#include "platform/ToolBarOverflow.h"

#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

const char* const kMadeHere = "muOverflowEntry";

QMenu* addSubMenu(QMenu* into, const QIcon& icon, const QString& title) {
    QMenu* sub = into->addMenu(icon, title);
    sub->setProperty(kMadeHere, true);
    return sub;
}

// What an entry for a button or list is called: its text, or its hint when
// the text is missing or a single letter standing for an icon.
QString captionOf(QWidget* w, const QString& text) {
    const QString shown = QString(text).remove(QLatin1Char('&')).trimmed();
    if (shown.size() > 1) return shown;
    if (!w->toolTip().isEmpty()) return w->toolTip();
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    return shown;
}

// An entry that presses the button, as a click on the bar would.
void addClick(QMenu* into, QToolButton* b) {
    QAction* click = into->addAction(b->icon(), captionOf(b, b->text()));
    click->setCheckable(b->isCheckable());
    click->setChecked(b->isChecked());
    click->setEnabled(b->isEnabled());
    click->setToolTip(b->toolTip());
    QObject::connect(click, &QAction::triggered, b, [b = QPointer<QToolButton>(b)] {
        if (b) b->click();
    });
}

void addButton(QMenu* into, QToolButton* b) {
    QAction* face = b->defaultAction();
    QMenu* own = b->menu();
    if (!own) {
        if (face) into->addAction(face);
        else addClick(into, b);
        return;
    }
    QMenu* sub = addSubMenu(into, b->icon(), captionOf(b, face && b->text().isEmpty() ? face->text() : b->text()));
    sub->menuAction()->setEnabled(b->isEnabled());
    // Filled when it opens, after the button's own menu has been brought up to date.
    QObject::connect(sub, &QMenu::aboutToShow, sub,
                     [sub, b = QPointer<QToolButton>(b), own = QPointer<QMenu>(own)] {
                         sub->clear();
                         if (!b || !own) return;
                         emit own->aboutToShow();
                         if (b->popupMode() == QToolButton::MenuButtonPopup) {
                             // The split button's own click, unless its menu holds it already.
                             QAction* click = b->defaultAction();
                             if (!click) addClick(sub, b);
                             else if (!own->actions().contains(click)) sub->addAction(click);
                             if (!sub->isEmpty()) sub->addSeparator();
                         }
                         sub->addActions(own->actions());
                     });
}

void addChoices(QMenu* into, QComboBox* box) {
    QMenu* sub = addSubMenu(into, box->itemIcon(box->currentIndex()), captionOf(box, QString()));
    if (sub->title().isEmpty()) sub->setTitle(box->currentText());
    sub->menuAction()->setEnabled(box->isEnabled());
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, box = QPointer<QComboBox>(box)] {
        qDeleteAll(sub->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
        sub->clear();
        if (!box) return;
        auto* group = new QActionGroup(sub);
        for (int i = 0; i < box->count(); ++i) {
            QAction* a = sub->addAction(box->itemIcon(i), box->itemText(i));
            a->setCheckable(true);
            a->setChecked(i == box->currentIndex());
            group->addAction(a);
            QObject::connect(a, &QAction::triggered, box, [box, i] {
                if (!box) return;
                // Chosen as a pick from the list's own drop-down is.
                box->setCurrentIndex(i);
                emit box->activated(i);
                emit box->textActivated(box->itemText(i));
            });
        }
    });
}

bool hasHiddenCommands(QToolBar* bar) {
    for (QAction* a : bar->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        QWidget* w = bar->widgetForAction(a);
        if (w && w->isHidden() && !qobject_cast<QLabel*>(w)) return true;
    }
    return false;
}

void refill(QToolBar* bar, QMenu* menu) {
    // The sub-menus of the last time go with their entries.
    for (QMenu* old : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (old->property(kMadeHere).toBool()) old->deleteLater();
    menu->clear();
    ToolBarOverflow::FillHidden(bar, menu);
}

// A click on the "»" button opens a pop-up of our own, filled as it opens.
// Qt's own pop-up is never shown: Qt empties and refills it whenever the bar
// lays itself out (also while it is open) with its own, shorter list.
class TOverflowHook : public QObject {
public:
    TOverflowHook(QToolBar* bar, QToolButton* ext) : QObject(bar), m_bar(bar), m_ext(ext) {
        setObjectName(QStringLiteral("ToolBarOverflowHook"));
        ext->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (obj != m_ext) return QObject::eventFilter(obj, e);
        // A bar in a main window's dock area has no pop-up: it expands in place.
        const bool popUp = m_ext->menu() != nullptr;
        if (popUp && e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            showPopUp();
            return true;
        }
        if (popUp && e->type() == QEvent::EnabledChange && !m_ext->isEnabled() && hasHiddenCommands(m_bar)) {
            // Qt disables the button when its own list is empty, though buttons
            // and lists of the bar may have fallen off.
            QMetaObject::invokeMethod(
                m_ext, [ext = m_ext] { if (ext) ext->setEnabled(true); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(obj, e);
    }

private:
    void showPopUp() {
        if (!m_menu) {
            m_menu = new QMenu(m_bar);
            m_menu->setObjectName(QStringLiteral("ToolBarOverflowMenu"));
        }
        refill(m_bar, m_menu);
        if (m_menu->isEmpty()) return;
        const QPoint at = m_bar->orientation() == Qt::Vertical ? QPoint(m_ext->width(), 0) : QPoint(0, m_ext->height());
        m_ext->setDown(true);
        m_menu->exec(m_ext->mapToGlobal(at));
        if (m_ext) m_ext->setDown(false);
    }

    QToolBar* m_bar;
    QPointer<QToolButton> m_ext;
    QPointer<QMenu> m_menu;
};

} // namespace

namespace ToolBarOverflow {

QToolButton* ExtensionButton(QToolBar* bar) {
    return bar ? bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void Install(QToolBar* bar) {
    QToolButton* ext = ExtensionButton(bar);
    if (!ext || bar->findChild<QObject*>(QStringLiteral("ToolBarOverflowHook"), Qt::FindDirectChildrenOnly)) return;
    new TOverflowHook(bar, ext);
}

void FillHidden(QToolBar* bar, QMenu* menu) {
    for (QAction* a : bar->actions()) {
        if (!a->isVisible()) continue;
        QWidget* w = bar->widgetForAction(a);
        if (!w || !w->isHidden()) continue; // on the bar
        if (a->isSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (!qobject_cast<QWidgetAction*>(a)) {
            menu->addAction(a); // a plain command (Qt made its button)
        } else if (auto* b = qobject_cast<QToolButton*>(w)) {
            addButton(menu, b);
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            addChoices(menu, box);
        }
        // Captions (labels) are no commands.
    }
}

} // namespace ToolBarOverflow
