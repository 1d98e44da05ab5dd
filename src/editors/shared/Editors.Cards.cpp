/*
 * Shared helpers of the card dialogs. Lng and LngHint look up texts, falling back when DM is null.
 * TCardSwitch holds a change of card while the dialog has unsaved changes, asks whether to stay,
 * store or leave, and then completes or undoes the move. Further helpers build the card list, the
 * splitter, the actions and their tooltips. An event filter hands the keys of the owner's actions
 * to those actions, and TCardDelegate paints each card and sizes it as a code box and title over
 * word-wrapped text.
 */
#include "editors/shared/Editors.Cards.h"

#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace EditorCards {

QString Lng(const QString& id) {
    // Without DM the id itself is returned, whereas LngHint then returns an empty string.
    return DM ? DM->Lng(id) : id;
}

QString LngHint(const QString& id) {
    return DM ? DM->LngHint(id) : QString();
}

TCardSwitch::TCardSwitch(QDialog* dlg, QListWidget* list, std::function<void()> store,
                         std::function<void(QListWidgetItem*)> show)
    : QObject(dlg), m_dialog(dlg), m_list(list), m_store(std::move(store)), m_show(std::move(show)) {}

// Returns true when the new card may be shown at once. Otherwise it records the previous card's id
// (-1 when there was none), queues Resolve on a zero-delay timer and keeps the current controls.
bool TCardSwitch::MayShow(QListWidgetItem* previous) {
    // Going back to the edited card, or already waiting to ask: the controls stay.
    if (m_goingBack || m_pending) return false;
    if (!UnsavedGuard::HasChanges(m_dialog)) return true;
    // The list is in the middle of a click or a key: the question (and the
    // store or the way back, which refill the list) wait until it is done.
    m_pending = true;
    m_backId = previous ? previous->data(IdRole).toInt() : -1;
    QTimer::singleShot(0, this, [this] { Guarded([this] { Resolve(); }); });
    return false;
}

// A linear search by IdRole. It gives null when no item has the id, for example after the list was
// refilled.
QListWidgetItem* TCardSwitch::ItemOf(int id) const {
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(IdRole).toInt() == id) return m_list->item(i);
    return nullptr;
}

void TCardSwitch::Resolve() {
    m_pending = false;
    QListWidgetItem* chosen = m_list->currentItem();
    const int chosenId = chosen ? chosen->data(IdRole).toInt() : -1;
    // Back on the edited card already (down and up again), or the dialog has closed.
    if (chosenId == m_backId || !m_dialog->isVisible()) return;
    const UnsavedGuard::Leave answer = UnsavedGuard::AskBeforeLeaving(m_dialog);
    if (answer == UnsavedGuard::Leave::Stay) {
        // While this flag is set, MayShow refuses, so selecting the previous card again does not
        // reload its controls over the unsaved edits.
        m_goingBack = true;
        QListWidgetItem* back = ItemOf(m_backId);
        if (back) m_list->setCurrentItem(back);
        else m_list->setCurrentRow(-1);
        m_goingBack = false;
        return;
    }
    if (answer == UnsavedGuard::Leave::Store) m_store();
    // The store may have refilled the list: the chosen card is found again.
    QListWidgetItem* target = ItemOf(chosenId);
    if (!target) return;
    // setCurrentItem on the item that is already current changes nothing, so the card is shown
    // directly in that case.
    if (m_list->currentItem() == target) m_show(target);
    else m_list->setCurrentItem(target);
    m_list->scrollToItem(target);
}

// The list uses TCardDelegate; it relayouts its items when resized and scrolls by pixel because
// cards differ in height.
QListWidget* MakeCardList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("VDR"));
    list->setItemDelegate(new TCardDelegate(list));
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return list;
}

QSplitter* CardEditorSplitter(QWidget* parent, QListWidget* list, const QString& lineCaption, QLineEdit* line,
                              const QString& memoCaption, QPlainTextEdit* memo) {
    auto* editor = new QWidget(parent);
    auto* el = new QVBoxLayout(editor);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(new QLabel(lineCaption, editor));
    el->addWidget(line);
    el->addWidget(new QLabel(memoCaption, editor));
    el->addWidget(memo);
    auto* split = new QSplitter(Qt::Vertical, parent);
    split->addWidget(list);
    split->addWidget(editor);
    // The list gets three parts of the height for every one part of the editor below it.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    return split;
}

void SetCardActionIcons(QWidget* owner, QAction* add, QAction* accept, QAction* del, QAction* cancel) {
    QStyle* st = owner->style();
    add->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    accept->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    del->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    cancel->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
}

QString MemoTextCrLf(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    // Line ends are made "\n" first, so that existing "\r\n" are not doubled. For example,
    // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QAction* MakeAction(QWidget* owner, const QString& name, const QString& lngId, const QKeySequence& key,
                    const std::function<void()>& fn) {
    auto* a = new QAction(Lng(lngId), owner);
    a->setObjectName(name);
    const QString hint = LngHint(lngId);
    // The tooltip is the hint, or the caption when there is no hint, followed by the key in native
    // text, as in "Caption (Ctrl+S)".
    QString tip = hint.isEmpty() ? a->text() : hint;
    if (!key.isEmpty()) {
        a->setShortcut(key);
        tip += QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
    }
    a->setToolTip(tip);
    a->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(a);
    // The action is added to the owner so its window-wide shortcut works, and its handler runs
    // inside Guarded.
    QObject::connect(a, &QAction::triggered, owner, [fn] { Guarded(fn); });
    return a;
}

namespace {
// Hands the keys of the owner's enabled actions to those actions before an
// edit control can claim them.
class ActionKeys : public QObject {
public:
    explicit ActionKeys(QWidget* owner) : QObject(owner), m_owner(owner) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        QAction* hit = actionOf(k);
        if (!hit) return QObject::eventFilter(o, e);
        // Accepting ShortcutOverride makes Qt deliver the key as a key press, which the next
        // branch then turns into the action, before the edit control can handle it.
        if (e->type() == QEvent::ShortcutOverride) {
            // Claimed here so that the key press comes to this filter.
            e->accept();
            return true;
        }
        hit->trigger();
        return true;
    }

private:
    QAction* actionOf(const QKeyEvent* k) const {
        if (k->key() == 0 || k->key() == Qt::Key_unknown) return nullptr;
        // The keypad modifier is removed so that keypad keys match the same shortcuts as the main
        // keys. The first enabled action, in the owner's order, with an exact match wins.
        const QKeySequence pressed(QKeyCombination(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key())));
        for (QAction* a : m_owner->actions())
            if (a->isEnabled())
                for (const QKeySequence& s : a->shortcuts())
                    if (s.matches(pressed) == QKeySequence::ExactMatch) return a;
        return nullptr;
    }
    QWidget* m_owner;
};
} // namespace

void RouteActionKeys(QWidget* owner, const QList<QWidget*>& editors) {
    // One filter, owned by `owner`, serves every editor given.
    auto* filter = new ActionKeys(owner);
    for (QWidget* w : editors)
        w->installEventFilter(filter);
}

namespace {
// Card geometry in pixels: the code box runs from 4 to 32 below the card top, and the text starts
// at 36.
constexpr int kBoxTop = 4, kBoxBottom = 32, kTextTop = 36;
const QColor kBoxColor(5, 170, 110);
} // namespace

QFont TCardDelegate::HeadFont() {
    QFont f(QStringLiteral("Verdana"), 12);
    f.setBold(true);
    return f;
}

QFont TCardDelegate::TextFont() {
    return QFont(QStringLiteral("Verdana"), 11);
}

void TCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
    p->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const QRect r = opt.rect;
    p->fillRect(r, selected ? opt.palette.highlight() : opt.palette.base());
    p->setPen(QColor(0xDD, 0xDD, 0xDD));
    p->drawLine(r.bottomLeft(), r.bottomRight());

    const QString code = index.data(CodeRole).toString();
    const QString title = index.data(TitleRole).toString();
    const QString text = index.data(TextRole).toString();
    const QFont head = HeadFont();
    const QFontMetrics hm(head);
    p->setFont(head);
    const int codeWidth = hm.horizontalAdvance(code);
    // The box is the code's width plus 8, so the code sits with 4 pixels on each side.
    const QRect box(r.left() + 4, r.top() + kBoxTop, codeWidth + 8, kBoxBottom - kBoxTop);
    p->fillRect(box, kBoxColor);
    p->setPen(Qt::white);
    p->drawText(QRect(r.left() + 8, r.top() + kBoxTop, codeWidth + 4, kBoxBottom - kBoxTop),
                Qt::AlignLeft | Qt::AlignVCenter, code);
    const QColor ink = selected ? Qt::white : Qt::black;
    if (!title.isEmpty()) {
        p->setPen(ink);
        // The title starts 8 pixels right of the box, ends 12 pixels short of the card's right
        // edge, and is elided to fit.
        const QRect tr(box.right() + 1 + 8, r.top() + kBoxTop, r.right() - box.right() - 12, kBoxBottom - kBoxTop);
        p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, hm.elidedText(title, Qt::ElideRight, tr.width()));
    }
    p->setFont(TextFont());
    p->setPen(ink);
    p->drawText(QRect(QPoint(r.left() + 4, r.top() + kTextTop), QPoint(r.right() - 4, r.bottom() - 4)),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    p->restore();
}

QSize TCardDelegate::sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const {
    int width = opt.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget))
        width = view->viewport()->width();
    // Before the view has a size, a width of 300 is assumed.
    if (width <= 0) width = 300;
    const QFontMetrics tm(TextFont());
    const QString text = index.data(TextRole).toString();
    // The very tall rectangle keeps the height from limiting the wrapping. The width less 8
    // matches the 4-pixel margins used by paint.
    const int textHeight =
        text.isEmpty() ? 0 : tm.boundingRect(QRect(0, 0, width - 8, 100000), Qt::TextWordWrap, text).height();
    // 40 is the text top (36) plus the 4-pixel bottom margin, so an empty card is just the head
    // row.
    return {width, textHeight + 40};
}

} // namespace EditorCards
