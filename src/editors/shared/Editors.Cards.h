#pragma once
// What the requirement, glossary and use-case editors share: the card list
// (a code badge, an optional title and a wrapped text per row), texts from the
// language file. The exception barrier of their slots is Guarded
// (platform/Dialogs.h).
#include "platform/Dialogs.h"

#include <QStyledItemDelegate>

#include <functional>

class QAction;
class QDialog;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QSplitter;
class QWidget;

namespace EditorCards {

// Data roles of a card row.
enum Role { IdRole = Qt::UserRole + 1, CodeRole, TitleRole, TextRole, PosRole };

// Caption (and hint) of a language id; the id itself without a data module.
QString Lng(const QString& id);
QString LngHint(const QString& id);

// A named action with the caption and hint of a language id, added to `owner`.
QAction* MakeAction(QWidget* owner, const QString& name, const QString& lngId, const QKeySequence& key,
                    const std::function<void()>& fn);

// Lets the shortcuts of `owner`'s actions work while the focus is in one of
// `editors`, also keys that an edit control would otherwise keep for itself
// (Ctrl+Ins is "copy" in a line edit or a memo).
void RouteActionKeys(QWidget* owner, const QList<QWidget*>& editors);

// The card list of an editor, named "VDR": cards drawn by TCardDelegate, rows
// that follow the list's width, scrolling by pixels.
QListWidget* MakeCardList(QWidget* parent);

// The card list above, and below it the edit controls of one card: a caption
// and `line`, a caption and `memo`. The list takes three parts of the height,
// the edit controls one.
QSplitter* CardEditorSplitter(QWidget* parent, QListWidget* list, const QString& lineCaption, QLineEdit* line,
                              const QString& memoCaption, QPlainTextEdit* memo);

// The standard icons of a card editor's add, accept, delete and cancel actions.
void SetCardActionIcons(QWidget* owner, QAction* add, QAction* accept, QAction* del, QAction* cancel);

// The memo's text with CR LF line ends, as the cards keep it in the database.
QString MemoTextCrLf(const QPlainTextEdit* memo);

// Another card chosen in the list (a click, the arrows, Tab into the list)
// while the edit controls hold a change of the card shown: the dialog's
// close question (UnsavedGuard) is asked, once the click or key is done
// with. Yes stores the change (`store`, the dialog's accept) and then shows
// the chosen card, No shows it without storing, Cancel goes back to the
// edited card with its change. Cards are known by their IdRole.
class TCardSwitch : public QObject {
    Q_OBJECT
public:
    // `show` fills the edit controls with a card.
    TCardSwitch(QDialog* dlg, QListWidget* list, std::function<void()> store,
                std::function<void(QListWidgetItem*)> show);
    // For the list's currentItemChanged (from `previous`): true when the new
    // current card may be shown in the edit controls now; false while the
    // change is being asked about.
    bool MayShow(QListWidgetItem* previous);

private:
    void Resolve();
    QListWidgetItem* ItemOf(int id) const;

    QDialog* m_dialog;
    QListWidget* m_list;
    std::function<void()> m_store;
    std::function<void(QListWidgetItem*)> m_show;
    bool m_pending = false;
    bool m_goingBack = false;
    int m_backId = -1; // the edited card; -1 for none
};

// Draws a card: the code on a green box, the title after it in the same
// bold font, the text wrapped below. Selected cards write in white.
class TCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    static QFont HeadFont();
    static QFont TextFont();
};

} // namespace EditorCards
