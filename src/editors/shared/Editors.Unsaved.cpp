/*
 * Keeps a guarded dialog from dropping typed data when it is closed by Escape, Cancel or the title
 * bar. The guard is a child object of the dialog and filters its events. Each time the dialog is
 * shown by the program, the guard takes a snapshot of the field values. On a close attempt it
 * compares the current values (or a given `changed` callback) with that snapshot and asks the user
 * before letting the dialog go. The static functions find the guard among the dialog's direct
 * children, so callers never need to hold it.
 */
#include "editors/shared/Editors.Unsaved.h"

#include "editors/shared/Color.Button.h"
#include "foundation/UDM.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <algorithm>
#include <Qsci/qsciscintilla.h>

namespace {

// The answers of ShowQuestionCancel tested below; any other answer counts as Cancel.
constexpr int kYes = 6, kNo = 7;

// A part of a compound control (the text box of a spin box, the list of a
// combo box, the calendar of a date field, a cell editor): its value is the
// control's own.
bool InsideCompound(const QWidget* w, const QWidget* top) {
    // Walks up from the widget's parent and stops at the dialog itself, so the dialog's own class
    // never counts as the enclosing control.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QCalendarWidget*>(p) || qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// Writes the whole model as text so that any edit changes it: each cell's text is followed by a
// tab, and a check state, when present, is added in brackets. Each row ends with a newline. The
// children of a row's first cell follow the row, nested inside braces and written in the same way.
void ModelText(const QAbstractItemModel* model, const QModelIndex& parent, QString& out) {
    const int rows = model->rowCount(parent), cols = model->columnCount(parent);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QModelIndex i = model->index(r, c, parent);
            out += i.data(Qt::DisplayRole).toString();
            const QVariant check = i.data(Qt::CheckStateRole);
            if (check.isValid()) out += QLatin1Char('[') + check.toString() + QLatin1Char(']');
            out += QLatin1Char('\t');
        }
        out += QLatin1Char('\n');
        const QModelIndex first = model->index(r, 0, parent);
        if (model->hasChildren(first)) {
            out += QLatin1Char('{');
            ModelText(model, first, out);
            out += QLatin1Char('}');
        }
    }
}

// Escape in a text of several lines belongs to that text.
bool IsMultiLineText(const QWidget* w) {
    // A read-only text does not use Escape, so there Escape is the dialog's.
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return !p->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
    return false;
}

} // namespace

UnsavedGuard::UnsavedGuard(QDialog* dlg, std::function<void()> save, std::function<bool()> changed)
    : QObject(dlg), m_dialog(dlg), m_save(std::move(save)), m_changed(std::move(changed)), m_countValues(!m_changed) {
    setObjectName(QStringLiteral("unsavedGuard"));
    dlg->installEventFilter(this);
}

UnsavedGuard* UnsavedGuard::Install(QDialog* dlg, std::function<void()> save, std::function<bool()> changed) {
    return new UnsavedGuard(dlg, std::move(save), std::move(changed));
}

bool UnsavedGuard::MayDiscard(QDialog* dlg) {
    // Only a direct child is taken, so a guard of a dialog nested inside this one is never used
    // for it.
    auto* guard = dlg->findChild<UnsavedGuard*>(QString(), Qt::FindDirectChildrenOnly);
    return !guard || guard->mayDiscard();
}

UnsavedGuard::Leave UnsavedGuard::AskBeforeLeaving(QDialog* dlg) {
    auto* guard = dlg->findChild<UnsavedGuard*>(QString(), Qt::FindDirectChildrenOnly);
    return guard ? guard->askBeforeLeaving() : Leave::Discard;
}

bool UnsavedGuard::HasChanges(QDialog* dlg) {
    auto* guard = dlg->findChild<UnsavedGuard*>(QString(), Qt::FindDirectChildrenOnly);
    bool changed = false;
    // When the Guarded call does not finish, `changed` stays false.
    if (guard) Guarded([&] { changed = guard->Changed(); });
    return changed;
}

UnsavedGuard::Leave UnsavedGuard::askBeforeLeaving() {
    // A question is already open, so a second one is refused rather than stacked.
    if (m_asking) return Leave::Stay;
    bool changed = false;
    // When the change test fails, the dialog stays, so nothing is lost.
    if (!Guarded([&] { changed = Changed(); })) return Leave::Stay;
    if (!changed) return Leave::Discard;
    // Set while the question box runs its own loop, so an Escape or close arriving meanwhile gets
    // Stay or false instead of a second question.
    m_asking = true;
    const int answer = TDialogs::ShowQuestionCancel(
        m_dialog->windowTitle(), DM ? DM->Lng(QStringLiteral("infChangesDialog")) : QStringLiteral("infChangesDialog"));
    m_asking = false;
    if (answer == kYes) return Leave::Store;
    if (answer == kNo) return Leave::Discard;
    return Leave::Stay;
}

UnsavedGuard* UnsavedGuard::CountValues() {
    m_countValues = true;
    return this;
}

UnsavedGuard* UnsavedGuard::IgnoreValuesOf(QWidget* w) {
    m_ignored.append(w);
    return this;
}

QStringList UnsavedGuard::Values() const {
    QStringList out;
    const QList<QWidget*> widgets = m_dialog->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        // Parts of a compound control are skipped; the control itself is listed once with its
        // value.
        if (InsideCompound(w, m_dialog)) continue;
        if (std::any_of(m_ignored.begin(), m_ignored.end(),
                        [w](const QWidget* i) { return i == w || i->isAncestorOf(w); }))
            continue;
        // Each entry carries the class and object name, so a value moved from one field to another
        // still shows as a change.
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
                             QStringLiteral(": ");
        if (auto* e = qobject_cast<const QLineEdit*>(w)) {
            if (!e->isReadOnly()) out << name + e->text();
        } else if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) {
            if (!p->isReadOnly()) out << name + p->toPlainText();
        } else if (auto* t = qobject_cast<const QTextEdit*>(w)) {
            if (!t->isReadOnly()) out << name + t->toHtml();
        } else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
            out << name + s->text();
        } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
            // Both the index and the text are kept, so an edited text with the same index also
            // counts as a change.
            out << name + QString::number(c->currentIndex()) + QLatin1Char(' ') + c->currentText();
        } else if (auto* cb = qobject_cast<const TColorButton*>(w)) {
            out << name + QString::number(cb->Value());
        } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
            // Checkable buttons, and colour buttons, which show their value
            // by their look.
            if (b->isCheckable()) out << name + (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            else if (b->property("colorValue").isValid()) out << name + b->property("colorValue").toString();
            else if (!b->styleSheet().isEmpty()) out << name + b->styleSheet();
        } else if (auto* q = qobject_cast<const QsciScintilla*>(w)) {
            if (!q->isReadOnly()) out << name + q->text();
        } else if (auto* v = qobject_cast<const QAbstractItemView*>(w)) {
            // A view with no model has nothing to compare and gives no entry.
            if (!v->model()) continue;
            QString text;
            ModelText(v->model(), v->rootIndex(), text);
            out << name + text;
        }
    }
    return out;
}

void UnsavedGuard::TakeSnapshot() {
    m_snapshot = Values();
}

bool UnsavedGuard::ValuesChanged() const {
    return Values() != m_snapshot;
}

bool UnsavedGuard::Changed() const {
    // For example, with CountValues() and a callback that returns false, an edited line field
    // still makes this true.
    return (m_countValues && ValuesChanged()) || (m_changed && m_changed());
}

bool UnsavedGuard::mayDiscard() {
    // Returning false here keeps the dialog open while its question is being asked.
    if (m_asking) return false;
    // Nothing can have been typed into a dialog that was never shown.
    if (!m_shown) return true;
    bool changed = false;
    if (!Guarded([&] { changed = Changed(); })) return false;
    if (!changed) return true;
    m_asking = true;
    const int answer = TDialogs::ShowQuestionCancel(
        m_dialog->windowTitle(), DM ? DM->Lng(QStringLiteral("infChangesDialog")) : QStringLiteral("infChangesDialog"));
    m_asking = false;
    if (answer == kNo) return true;
    if (answer == kYes) {
        // The save may destroy the dialog; the QPointer becomes null then, and the dialog is not
        // touched again.
        QPointer<QDialog> dlg = m_dialog;
        Guarded(m_save);
        // A save that only stored the pending item leaves the dialog open.
        if (dlg && dlg->isVisible()) {
            bool still = true;
            Guarded([&] { still = Changed(); });
            // This closes the dialog as Escape would, because the save left nothing unsaved.
            if (!still) dlg->reject();
        }
    }
    // After Yes or Cancel, the caller must not discard: the dialog is either closed already or
    // stays.
    return false;
}

bool UnsavedGuard::eventFilter(QObject* watched, QEvent* event) {
    // Apart from the dialog, only the code editors are watched; their filters are installed when
    // the dialog is shown.
    if (watched != m_dialog) {
        // A code editor takes Escape for itself; unless it closes its own
        // completion list or tip, Escape there is the dialog's.
        auto* code = qobject_cast<QsciScintilla*>(watched);
        if (code && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !code->isListActive() &&
                !code->isCallTipActive()) {
                if (mayDiscard()) m_dialog->reject();
                // Escape is consumed either way, so the editor never handles it as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
        // A show from the window system, such as restoring the window, keeps the first snapshot,
        // so edits made before it still count.
        if (event->spontaneous()) break;
        TakeSnapshot();
        m_shown = true;
        for (QsciScintilla* code : m_dialog->findChildren<QsciScintilla*>())
            code->installEventFilter(this);
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) break;
        const QWidget* focus = QApplication::focusWidget();
        // Consuming Escape here keeps a multi-line text from ending the dialog; such a text never
        // closes on Escape.
        if (focus && m_dialog->isAncestorOf(focus) && IsMultiLineText(focus)) return true;
        if (!mayDiscard()) return true;
        // When discarding is allowed, the key passes on and the dialog's own Escape handling
        // rejects it.
        break;
    }
    case QEvent::Close:
        // A hidden dialog has nothing to lose, so only a visible one is asked about.
        if (m_dialog->isVisible() && !mayDiscard()) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
