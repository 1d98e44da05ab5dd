#pragma once
// A dialog holding typed data asks before it throws it away. Once guarded,
// Escape, the Cancel button (through MayDiscard) and the title bar's close
// ask "¿Desea guardar los cambios?" when the dialog holds changes: Yes saves
// as the dialog's OK does, No discards, Cancel stays in the dialog. Without
// changes the dialog closes quietly.
//
// Escape that a field uses itself does only that: an open cell editor, a
// pop-up or a completion list closes; Escape typed in a multi-line text never
// ends the dialog. Escape in a code editor is the dialog's, as in a one-line
// field.
#include <QObject>
#include <QStringList>
#include <functional>

class QDialog;

class UnsavedGuard : public QObject {
    Q_OBJECT
public:
    // Guards `dlg`. `save` does what the dialog's OK does (it ends the dialog
    // when it can). `changed` tells whether the dialog holds changes; without
    // it, whether any typed value of the dialog differs from what it showed
    // when it opened. After a save that leaves the dialog open with nothing
    // changed any more (an editor of records whose save only posts the record),
    // the dialog is closed as Escape would close it.
    static UnsavedGuard* Install(QDialog* dlg, std::function<void()> save, std::function<bool()> changed = {});
    // For a Cancel button: whether the dialog may now be thrown away (not
    // guarded, nothing changed, or the user answered No). After Yes or Cancel
    // it is false: the save has ended the dialog, or the user stays.
    static bool MayDiscard(QDialog* dlg);

    // A dialog of records about to show another record than the one its
    // fields edit: with changes in the fields it asks the close's question.
    // Store: the dialog stores the change first (Yes); Discard: it drops it
    // (No, or nothing was changed); Stay: it stays on the record (Cancel).
    enum class Leave { Store, Discard, Stay };
    static Leave AskBeforeLeaving(QDialog* dlg);
    // Whether the guarded dialog holds changes (false when not guarded).
    static bool HasChanges(QDialog* dlg);

    // The typed values count as well as `changed` (they count alone when no
    // `changed` was given). Returns the guard.
    UnsavedGuard* CountValues();
    // The fields inside `w` (a detail that shows the item selected in a list,
    // which the dialog keeps elsewhere) are left out of the typed values.
    UnsavedGuard* IgnoreValuesOf(QWidget* w);

    // The typed values of the dialog's fields now, one text per field, in the
    // order of the widgets.
    QStringList Values() const;
    // Takes the values the dialog shows now as the unchanged state (done on
    // every showing of the dialog).
    void TakeSnapshot();
    bool ValuesChanged() const;
    bool Changed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UnsavedGuard(QDialog* dlg, std::function<void()> save, std::function<bool()> changed);
    bool mayDiscard();
    Leave askBeforeLeaving();

    QDialog* m_dialog;
    std::function<void()> m_save;
    std::function<bool()> m_changed;
    bool m_countValues = false;
    QList<const QWidget*> m_ignored;
    QStringList m_snapshot;
    bool m_shown = false;
    bool m_asking = false;
};
