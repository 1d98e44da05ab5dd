/*
 * A dialog that lists the requirements of one section and kind, and edits one at a time in a title
 * line and a text memo. It writes every change through RequirementsCore at once. List items carry
 * the row values in item roles; selecting one copies them into the edit controls, and takeShown
 * records what the controls then held so that Edited can detect an unaccepted change. aReading
 * silences onEdited while the code itself fills the controls. m_keepEditor stops a move from
 * refilling them. aCambio is set by any store, delete or move. Iniciar must run before any action,
 * since the actions use m_db and m_code.
 */
#include "editors/structured/Editors.Requisitos.h"

#include "editors/shared/Editors.Cards.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "platform/Sqlite.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using namespace EditorCards;

TFRequisitos::TFRequisitos(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FRequisitos"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* bar = new QToolBar(this);
    ToolBarOverflow::Install(bar);
    bar->setObjectName(QStringLiteral("barReq"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addReq = MakeAction(this, QStringLiteral("addReq"), QStringLiteral("praAdd"),
                        QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { addReqExecute(); });
    aceptarReq = MakeAction(this, QStringLiteral("aceptarReq"), QStringLiteral("praAccept"),
                            QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { aceptarReqExecute(); });
    // setShortcuts replaces the single key given above, so both the main Return key and the keypad
    // Enter accept.
    aceptarReq->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // An entry typed and not yet accepted is asked about before the dialog
    // closes and before another requirement is shown.
    UnsavedGuard::Install(this, [this] { aceptarReqExecute(); }, [this] { return Edited(); });
    delReq = MakeAction(this, QStringLiteral("delReq"), QStringLiteral("praDelete"),
                        QKeySequence(Qt::ALT | Qt::Key_Delete), [this] { delReqExecute(); });
    // Ctrl+Q belongs to cancel; moving up keeps Alt+Up (and Ctrl+Up in the list).
    reqUp = MakeAction(this, QStringLiteral("reqUp"), QStringLiteral("praMoveUp"), QKeySequence(Qt::ALT | Qt::Key_Up),
                       [this] { reqUpExecute(); });
    reqDown = MakeAction(this, QStringLiteral("reqDown"), QStringLiteral("praMoveDown"),
                         QKeySequence(Qt::ALT | Qt::Key_Down), [this] { reqDownExecute(); });
    cancelAction = MakeAction(this, QStringLiteral("cancelAction"), QStringLiteral("praCancelEdit"),
                              QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { cancelActionExecute(); });
    SetCardActionIcons(this, addReq, aceptarReq, delReq, cancelAction);
    reqUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    reqDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (QAction* a : {addReq, aceptarReq, cancelAction, delReq, reqUp, reqDown})
        bar->addAction(a);

    VDR = MakeCardList(this);
    VDR->setWordWrap(true);
    // The filter takes Ctrl+Up and Ctrl+Down on the list before the list uses them to move its
    // current row.
    VDR->installEventFilter(this);
    // The switch receives the accept step and showRequirement; onCurrentChanged asks it through
    // MayShow whether the previous item may be left.
    m_switch = new TCardSwitch(this, VDR, [this] { aceptarReqExecute(); },
                               [this](QListWidgetItem* item) { showRequirement(item); });
    connect(VDR, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* cur, QListWidgetItem* prev) { onCurrentChanged(cur, prev); });

    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMaxLength(80);
    MemTxt = new QPlainTextEdit(this);
    MemTxt->setObjectName(QStringLiteral("MemTxt"));
    connect(edTitle, &QLineEdit::textChanged, this, [this] { onEdited(); });
    connect(MemTxt, &QPlainTextEdit::textChanged, this, [this] { onEdited(); });

    QSplitter* split = CardEditorSplitter(this, VDR, Lng(QStringLiteral("reqTitle")), edTitle,
                                          Lng(QStringLiteral("reqText")), MemTxt);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addWidget(split);
    RouteActionKeys(this, {edTitle, MemTxt});
    // Nothing has been typed yet, so there is nothing to accept or cancel.
    aceptarReq->setEnabled(false);
    cancelAction->setEnabled(false);
    resize(760, 640);
}

// reload(0) fills the list with no row selected, so the moves and delete start disabled. The empty
// controls become the shown state, and a first accept with aIdReq 0 adds a row.
void TFRequisitos::Iniciar(SqlDatabase& db, qint16 sTipo, int IdSection, ReqCodeFn code) {
    m_db = &db;
    m_code = std::move(code);
    aTipo = sTipo;
    aIdSec = IdSection;
    setWindowTitle(Lng(aTipo == 1 ? QStringLiteral("prsFuncReq") : QStringLiteral("prsNonFuncReq")));
    reload(0);
    reqUp->setEnabled(false);
    reqDown->setEnabled(false);
    delReq->setEnabled(false);
    aCambio = false;
    takeShown();
}

void TFRequisitos::takeShown() {
    m_shownTitle = edTitle->text();
    m_shownText = MemTxt->toPlainText();
}

bool TFRequisitos::Edited() const {
    return edTitle->text() != m_shownTitle || MemTxt->toPlainText() != m_shownText;
}

// Each item keeps every field of its row under its own role, so showing a row reads the item and
// not the database. The accessible text is the code, a full stop and a space, then the title.
QListWidgetItem* TFRequisitos::itemOf(const TTReq& r) const {
    auto* it = new QListWidgetItem;
    it->setData(IdRole, r.Id);
    it->setData(PosRole, r.Pos);
    it->setData(CodeRole, r.Code);
    it->setData(TitleRole, r.Title);
    it->setData(TextRole, r.Descrip);
    it->setData(Qt::AccessibleTextRole, r.Code + QStringLiteral(". ") + r.Title);
    return it;
}

void TFRequisitos::reload(int selectId) {
    // If selectId is not in the new list (0 included), no item is selected and the edit controls
    // keep what they hold.
    aReading = true;
    VDR->clear();
    QListWidgetItem* sel = nullptr;
    for (const TTReq& r : RequirementsCore::Load(*m_db, aTipo, aIdSec, m_code)) {
        QListWidgetItem* it = itemOf(r);
        VDR->addItem(it);
        if (r.Id == selectId) sel = it;
    }
    aReading = false;
    if (sel) {
        // Selecting the item fires currentItemChanged, which shows the row through
        // onCurrentChanged unless m_keepEditor is set.
        VDR->setCurrentItem(sel);
        VDR->scrollToItem(sel);
    }
}

void TFRequisitos::onCurrentChanged(QListWidgetItem* item, QListWidgetItem* previous) {
    // A null item (the list was cleared), a move in progress, or the switch refusing to leave
    // previous all keep the controls as they are; only the move buttons are brought up to date.
    if (!item || m_keepEditor || !m_switch->MayShow(previous)) {
        updateMoves();
        return;
    }
    showRequirement(item);
}

void TFRequisitos::showRequirement(QListWidgetItem* item) {
    aReading = true;
    aIdReq = item->data(IdRole).toInt();
    // aTitle and aText keep the stored values so that cancel can put them back.
    aTitle = item->data(TitleRole).toString();
    aText = item->data(TextRole).toString();
    edTitle->setText(aTitle);
    MemTxt->setPlainText(aText);
    aReading = false;
    takeShown();
    delReq->setEnabled(true);
    updateMoves();
}

// Example: with 3 items and row 0, up is off and down is on; row 2 is the reverse; with no current
// row (-1), both are off.
void TFRequisitos::updateMoves() {
    const int row = VDR->currentRow();
    reqUp->setEnabled(row > 0);
    reqDown->setEnabled(row >= 0 && row < VDR->count() - 1);
}

void TFRequisitos::onEdited() {
    // Accept and cancel are enabled on the first change the user makes. Accepting or deleting
    // disables them again.
    if (aReading) return;
    aceptarReq->setEnabled(true);
    cancelAction->setEnabled(true);
}

void TFRequisitos::addReqExecute() {
    // A change of the requirement shown is not emptied away without a word.
    switch (UnsavedGuard::AskBeforeLeaving(this)) {
    case UnsavedGuard::Leave::Stay: return;
    case UnsavedGuard::Leave::Store: aceptarReqExecute(); break;
    case UnsavedGuard::Leave::Discard: break;
    }
    // Add stays disabled until the next accept or delete. aIdReq 0 makes the next accept insert a
    // row instead of updating one.
    addReq->setEnabled(false);
    aIdReq = 0;
    aReading = true;
    edTitle->clear();
    MemTxt->clear();
    aReading = false;
    takeShown();
    edTitle->setFocus();
}

void TFRequisitos::aceptarReqExecute() {
    // Text typed in the memo keeps CR LF line ends in the database.
    const QString text = MemoTextCrLf(MemTxt);
    const QString title = edTitle->text();
    int id = aIdReq;
    if (id != 0 && !RequirementsCore::Update(*m_db, id, title, text)) id = 0; // the row is gone: add it again
    // Add places the row after the highest stored position, so a new requirement always lands
    // last.
    if (id == 0) id = RequirementsCore::Add(*m_db, aTipo, aIdSec, title, text, m_code).Id;
    takeShown(); // what the controls hold is stored now
    // takeShown has already run, so when reload selects the stored row the switch finds nothing
    // unaccepted to ask about; the row is shown again from the list, which also refreshes aTitle
    // and aText.
    reload(id);
    aceptarReq->setEnabled(false);
    cancelAction->setEnabled(false);
    addReq->setEnabled(true);
    aCambio = true;
}

// A stored requirement gets back the values it was shown with, and a new entry is emptied.
// takeShown then makes Edited false.
void TFRequisitos::cancelActionExecute() {
    aReading = true;
    if (aIdReq != 0) {
        edTitle->setText(aTitle);
        MemTxt->setPlainText(aText);
    } else {
        edTitle->clear();
        MemTxt->clear();
    }
    aReading = false;
    takeShown();
}

void TFRequisitos::delReqExecute() {
    // There is nothing to delete while a new entry is being typed or while no item is current.
    if (aIdReq == 0 || !VDR->currentItem()) {
        delReq->setEnabled(false);
        return;
    }
    const QString q = Lng(aTipo == 1 ? QStringLiteral("queDeleteReq") : QStringLiteral("queDeleteNoReq"));
    if (!TDialogs::ShowQuestion(windowTitle(), q)) return;
    // The row is kept so the list scrolls near the deleted item. Example: deleting row 4 of 5
    // leaves 4 items and scrolls to row min(4, 3) = 3.
    const int row = VDR->currentRow();
    RequirementsCore::Remove(*m_db, aTipo, aIdSec, aIdReq, m_code);
    aCambio = true;
    // Nothing deleted stays in the edit controls: the next accept adds a new requirement.
    aIdReq = 0;
    aTitle.clear();
    aText.clear();
    reload(0);
    aReading = true;
    // The list is left with no current row, so updateMoves turns both moves off.
    VDR->setCurrentRow(-1);
    VDR->clearSelection();
    edTitle->clear();
    MemTxt->clear();
    aReading = false;
    takeShown();
    if (VDR->count() > 0) VDR->scrollToItem(VDR->item(qMin(row, VDR->count() - 1)));
    delReq->setEnabled(false);
    updateMoves();
    addReq->setEnabled(true);
    aceptarReq->setEnabled(false);
    cancelAction->setEnabled(false);
}

void TFRequisitos::move(int direction) {
    QListWidgetItem* f = VDR->currentItem();
    const int row = VDR->currentRow();
    // The move stops at either end: row 0 cannot go up, and the last row cannot go down.
    if (!f || row + direction < 0 || row + direction >= VDR->count()) return;
    const int idF = f->data(IdRole).toInt();
    const int idN = VDR->item(row + direction)->data(IdRole).toInt();
    // Only the two rows are exchanged in the database; the list is then rebuilt from it.
    RequirementsCore::Exchange(*m_db, aTipo, idF, idN, m_code);
    aCambio = true;
    // The moved requirement stays the focused one: what the edit controls hold
    // (a new entry, or changes not accepted yet) is left as it is.
    m_keepEditor = true;
    // With m_keepEditor set, the selection that reload makes does not call showRequirement, so
    // whatever was typed stays.
    reload(idF);
    m_keepEditor = false;
    updateMoves();
}

bool TFRequisitos::eventFilter(QObject* o, QEvent* e) {
    if (o == VDR && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only Ctrl on its own counts as the modifier. The event is consumed, so the list's own
        // move of the current row does not follow.
        if (k->modifiers() == Qt::ControlModifier && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            Guarded([&] { move(k->key() == Qt::Key_Up ? -1 : 1); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// r is ignored. The result depends only on aCambio, so every way of closing the dialog reports
// whether anything was stored.
void TFRequisitos::done(int r) {
    Q_UNUSED(r);
    QDialog::done(aCambio ? QDialog::Accepted : QDialog::Rejected);
}
