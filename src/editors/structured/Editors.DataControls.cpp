/*
 * Binds editing widgets to a Query. TFieldLink copies a field of the current row into a line edit
 * or memo whenever the query moves, resets or changes its row, and writes typing back after
 * putting the row in edit state. FinishCellEdits ends open cell editors of item views over a
 * query. TDBNavigator turns eight buttons into query commands and enables each from the query's
 * state after every command and state signal. TLookupDelegate gives a grid column a combo of
 * lookup rows and posts the chosen key into the detail row. The flags m_loading and m_writing keep
 * a field link from feeding back on itself.
 */
#include "editors/structured/Editors.DataControls.h"

#include "editors/shared/Editors.Cards.h"
#include "platform/Dialogs.h"
#include "platform/Query.h"
#include "platform/QueryModel.h"

#include <QAbstractItemView>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>

using namespace EditorCards;

namespace {
// Fields hold CR LF line ends while controls use LF alone, so "a\r\nb" becomes "a\nb".
QString fromField(const QString& s) {
    QString t = s;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
// Normalizing first makes a lone LF and a CR LF both end as one CR LF: "a\r\nb\nc" becomes
// "a\nb\nc", then "a\r\nb\r\nc".
QString toField(const QString& s) {
    QString t = fromField(s);
    return t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}
} // namespace

TFieldLink::TFieldLink(Query* query, const QString& field, QLineEdit* edit, int maxLength)
    : QObject(edit), m_query(query), m_field(field), m_edit(edit) {
    if (maxLength > 0) edit->setMaxLength(maxLength);
    // textEdited fires only for typing, not for setText, so load never causes a write; the memo
    // has no such signal and relies on m_loading instead.
    connect(edit, &QLineEdit::textEdited, this, [this] { onUserEdit(); });
    connectQuery();
}

TFieldLink::TFieldLink(Query* query, const QString& field, QPlainTextEdit* memo)
    : QObject(memo), m_query(query), m_field(field), m_memo(memo) {
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading) onUserEdit();
    });
    connectQuery();
}

void TFieldLink::connectQuery() {
    connect(m_query, &Query::currentChanged, this, [this] { load(); });
    connect(m_query, &Query::rowsReset, this, [this] { load(); });
    connect(m_query, &Query::rowChanged, this, [this] { load(); });
    // Loading once now shows the current row before any query signal arrives.
    load();
}

void TFieldLink::load() {
    // Any reload signalled while onUserEdit writes the field is skipped, so the control's text is
    // not reset in the middle of typing.
    if (m_writing) return;
    QString text;
    // An inactive or empty query shows as empty text.
    if (m_query->Active() && !m_query->IsEmpty()) text = fromField(m_query->FieldByName(m_field).asString());
    m_loading = true;
    // Only differing text is set, so an equal value does not move the cursor or raise the memo's
    // textChanged.
    if (m_edit && m_edit->text() != text) m_edit->setText(text);
    if (m_memo && m_memo->toPlainText() != text) m_memo->setPlainText(text);
    m_loading = false;
}

void TFieldLink::onUserEdit() {
    if (m_loading || !m_query->Active()) return;
    Guarded([this] {
        m_writing = true;
        // Reset clears m_writing however the lambda leaves, including the early return after a
        // refused Edit.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_writing};
        if (!m_query->Edit()) return;
        // The line edit's text goes in as it is; the memo's is converted to CR LF line ends.
        m_query->FieldByName(m_field).setValue(m_edit ? m_edit->text() : toField(m_memo->toPlainText()));
    });
}

// ---------------------------------------------------------------- navigator

void FinishCellEdits(QWidget* root, Query* query, bool commit) {
    if (!root) return;
    const QList<QAbstractItemView*> views = root->findChildren<QAbstractItemView*>();
    for (QAbstractItemView* view : views) {
        // With a query given, views whose model is not a QueryModel over that query are skipped;
        // with null, every item view under root is handled.
        if (query) {
            auto* model = qobject_cast<QueryModel*>(view->model());
            if (!model || model->query() != query) continue;
        }
        const QModelIndex index = view->currentIndex();
        QWidget* editor = index.isValid() ? view->indexWidget(index) : nullptr;
        QAbstractItemDelegate* delegate = index.isValid() ? view->itemDelegateForIndex(index) : nullptr;
        // Views with no open editor on their current cell have nothing to finish.
        if (!editor || !delegate) continue;
        // commitData makes the view write the editor's text through the delegate before the editor
        // closes; without commit, RevertModelCache drops it.
        if (commit) emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, commit ? QAbstractItemDelegate::NoHint
                                                  : QAbstractItemDelegate::RevertModelCache);
    }
}

TDBNavigator::TDBNavigator(Query* query, const QString& name, QWidget* parent) : QWidget(parent), m_query(query) {
    setObjectName(name);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    // icons and ids follow the order of Button, so index i is the value of the button it builds.
    const QStyle::StandardPixmap icons[nbCount] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSkipForward,
                                                   QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,
                                                   QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogApplyButton,
                                                   QStyle::SP_DialogCancelButton, QStyle::SP_BrowserReload};
    const char* ids[nbCount] = {"navFirst", "navLast", "navInsert", "navDelete",
                                "navEditRow", "navPost", "navCancel", "navRefresh"};
    for (int i = 0; i < nbCount; ++i) {
        auto* a = new QAction(style()->standardIcon(icons[i]), Lng(QString::fromLatin1(ids[i])), this);
        // The navigator's name is put before each id so the actions keep distinct names when a
        // window holds more than one navigator.
        a->setObjectName(name + QLatin1Char('_') + QString::fromLatin1(ids[i]));
        a->setToolTip(a->text());
        m_actions[i] = a;
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        lay->addWidget(b);
        connect(a, &QAction::triggered, this, [this, i] { run(static_cast<Button>(i)); });
    }
    lay->addStretch();
    // Any change of state, row or rows of the query refreshes which buttons are enabled.
    connect(query, &Query::stateChanged, this, [this] { updateButtons(); });
    connect(query, &Query::currentChanged, this, [this] { updateButtons(); });
    connect(query, &Query::rowsReset, this, [this] { updateButtons(); });
    updateButtons();
}

void TDBNavigator::run(Button b) {
    Guarded([this, b] {
        if (!m_query->Active()) return;
        // What is being typed into a cell belongs to the row the command acts on.
        FinishCellEdits(window(), m_query, b != nbCancel);
        switch (b) {
        case nbFirst: m_query->First(); break;
        case nbLast: m_query->Last(); break;
        case nbInsert: m_query->Append(); break;
        case nbDelete:
            // Delete on an empty query does nothing.
            if (m_query->IsEmpty()) break;
            // A row still being added is only given up; a stored one goes after a question.
            if (m_query->State() == QueryState::Insert) {
                m_query->Cancel();
                break;
            }
            if (TDialogs::ShowQuestion(window()->windowTitle(), Lng(QStringLiteral("queDeleteRecord"))))
                m_query->Delete();
            break;
        case nbEdit: m_query->Edit(); break;
        case nbPost: m_query->Post(); break;
        case nbCancel: m_query->Cancel(); break;
        case nbRefresh: m_query->Refresh(); break;
        case nbCount: break;
        }
    });
    // Runs after the guarded block so the bar shows the state the command left, whether it
    // succeeded or not.
    updateButtons();
}

void TDBNavigator::updateButtons() {
    const bool active = m_query->Active();
    const bool editing = m_query->State() == QueryState::Edit || m_query->State() == QueryState::Insert;
    const bool rows = active && !m_query->IsEmpty();
    // RecNo is 1-based: on row 1 of 5 First is off and Last on, on row 5 the reverse; both are off
    // while a row is edited or inserted.
    m_actions[nbFirst]->setEnabled(rows && !editing && m_query->RecNo() > 1);
    m_actions[nbLast]->setEnabled(rows && !editing && m_query->RecNo() < m_query->RecordCount());
    // Insert is on whenever the query is active, even while a row is being edited.
    m_actions[nbInsert]->setEnabled(active);
    m_actions[nbDelete]->setEnabled(rows);
    m_actions[nbEdit]->setEnabled(rows && !editing);
    m_actions[nbPost]->setEnabled(editing);
    m_actions[nbCancel]->setEnabled(editing);
    m_actions[nbRefresh]->setEnabled(active && !editing);
}

// ---------------------------------------------------------------- lookup column

TLookupDelegate::TLookupDelegate(Query* detail, const QString& keyField, Query* lookup, const QString& lookupKey,
                                 const QString& displayField, QObject* parent)
    : QStyledItemDelegate(parent), m_detail(detail), m_keyField(keyField), m_lookup(lookup),
      m_lookupKey(lookupKey), m_display(displayField) {}

QWidget* TLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* cb = new QComboBox(parent);
    cb->setObjectName(QStringLiteral("cbLookup"));
    // An inactive lookup query gives an empty combo.
    if (!m_lookup->Active()) return cb;
    const int k = m_lookup->FieldIndex(m_lookupKey), d = m_lookup->FieldIndex(m_display);
    // Each item shows the display field and carries the key as its data, in the lookup query's row
    // order.
    for (int r = 0; r < m_lookup->RecordCount(); ++r)
        cb->addItem(m_lookup->valueAt(r, d).toString(), m_lookup->valueAt(r, k));
    return cb;
}

void TLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* cb = static_cast<QComboBox*>(editor);
    const QVariant key = m_detail->valueAt(index.row(), m_detail->FieldIndex(m_keyField));
    // A null key, or a key not found (findData gives -1), leaves the combo with no choice.
    cb->setCurrentIndex(key.isNull() ? -1 : cb->findData(key));
}

void TLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* cb = static_cast<QComboBox*>(editor);
    // With no choice nothing is written, so a cell opened on an unknown key keeps its value.
    if (cb->currentIndex() < 0) return;
    // The model is not written: the key goes to the query through choose.
    choose(index.row(), cb->currentData());
}

bool TLookupDelegate::choose(int row, const QVariant& key) const {
    bool ok = false;
    Guarded([&] {
        // A row outside the detail query, e.g. row 5 of 5 rows, is refused and false is returned.
        if (!m_detail->Active() || row < 0 || row >= m_detail->RecordCount()) return;
        // Grid rows are 0-based and RecNo 1-based, so row 0 is record 1; the query is moved there
        // before editing.
        if (m_detail->RecNo() != row + 1) m_detail->setRecNo(row + 1);
        if (!m_detail->Edit()) return;
        m_detail->FieldByName(m_keyField).setValue(key);
        // ok becomes true only when Post succeeds; a refused Edit leaves it false.
        ok = m_detail->Post();
    });
    return ok;
}
