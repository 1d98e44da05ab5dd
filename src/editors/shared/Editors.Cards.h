#pragma once
// What the requirement, glossary and use-case editors share: the card list
// (a code badge, an optional title and a wrapped text per row), texts from the
// language file. The exception barrier of their slots is Guarded
// (platform/Dialogs.h).
#include "platform/Dialogs.h"

#include <QStyledItemDelegate>

#include <functional>

class QAction;
class QLineEdit;
class QListWidget;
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
