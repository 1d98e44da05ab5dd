/*
 * Edits the terms of one glossary section as a list of cards beside a word line and a definition
 * memo. fill loads the section's terms into list items; choosing an item shows its term through
 * showTerm, after the card switch and the unsaved guard have asked about typing not yet accepted.
 * Accept and delete write to the database at once and refill the list. takeShown records what the
 * controls show so that Edited can compare against it, and aReading marks text changes made by
 * code so onEdited ignores them.
 */
#include "editors/structured/Editors.Glossary.h"

#include "editors/shared/Editors.Cards.h"
#include "editors/shared/Editors.Unsaved.h"
#include "editors/structured/Editors.Glossary.Core.h"
#include "platform/Dialogs.h"
#include "platform/Sqlite.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace EditorCards;

TFGlossary::TFGlossary(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FGlossary"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowTitle(Lng(QStringLiteral("prsGlossary")));
    auto* bar = new QToolBar(this);
    ToolBarOverflow::Install(bar);
    bar->setObjectName(QStringLiteral("barGlo"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addGlo = MakeAction(this, QStringLiteral("addGlo"), QStringLiteral("praAdd"),
                        QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { addGloExecute(); });
    aceptarGlo = MakeAction(this, QStringLiteral("aceptarGlo"), QStringLiteral("praAccept"),
                            QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { aceptarGloExecute(); });
    // The shortcut list replaces the single shortcut, so Ctrl with either Return or keypad Enter
    // accepts.
    aceptarGlo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // An entry typed and not yet accepted is asked about before the dialog
    // closes and before another term is shown.
    UnsavedGuard::Install(this, [this] { aceptarGloExecute(); }, [this] { return Edited(); });
    delGlo = MakeAction(this, QStringLiteral("delGlo"), QStringLiteral("praDelete"),
                        QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { delGloExecute(); });
    cancelAction = MakeAction(this, QStringLiteral("cancelAction"), QStringLiteral("praCancelEdit"),
                              QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { cancelActionExecute(); });
    SetCardActionIcons(this, addGlo, aceptarGlo, delGlo, cancelAction);
    for (QAction* a : {addGlo, aceptarGlo, cancelAction, delGlo})
        bar->addAction(a);

    VDR = MakeCardList(this);
    m_switch = new TCardSwitch(this, VDR, [this] { aceptarGloExecute(); },
                               [this](QListWidgetItem* item) { showTerm(item); });
    connect(VDR, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* cur, QListWidgetItem* prev) { onCurrentChanged(cur, prev); });

    edWord = new QLineEdit(this);
    edWord->setObjectName(QStringLiteral("edWord"));
    edWord->setMaxLength(GlossaryCore::kMaxWord);
    MemTxt = new QPlainTextEdit(this);
    MemTxt->setObjectName(QStringLiteral("MemTxt"));
    connect(edWord, &QLineEdit::textChanged, this, [this] { onEdited(); });
    connect(MemTxt, &QPlainTextEdit::textChanged, this, [this] { onEdited(); });

    QSplitter* split = CardEditorSplitter(this, VDR, Lng(QStringLiteral("gloWord")), edWord,
                                          Lng(QStringLiteral("gloDefinition")), MemTxt);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addWidget(split);
    RouteActionKeys(this, {edWord, MemTxt});
    // Accept and cancel start disabled; onEdited enables them at the first change typed.
    aceptarGlo->setEnabled(false);
    cancelAction->setEnabled(false);
    resize(700, 600);
}

void TFGlossary::Iniciar(SqlDatabase& db, int idProject, int IdSec, const QString& addWord) {
    m_db = &db;
    m_idProject = idProject;
    aIdSec = IdSec;
    // fill(0) chooses no item, so no term is shown until one is picked.
    fill(0);
    delGlo->setEnabled(false);
    aWord = addWord.left(GlossaryCore::kMaxWord);
    // The word is only kept here; showEvent starts the entry with it when the dialog first shows.
    m_addWord = aWord;
    aCambio = false;
    // Recorded after the fill so the empty controls count as unedited.
    takeShown();
}

void TFGlossary::takeShown() {
    m_shownWord = edWord->text();
    m_shownText = MemTxt->toPlainText();
}

bool TFGlossary::Edited() const {
    return edWord->text() != m_shownWord || MemTxt->toPlainText() != m_shownText;
}

void TFGlossary::fill(int selectId) {
    // aReading is cleared before the selection below, so choosing the item runs onCurrentChanged
    // and shows its term.
    aReading = true;
    VDR->clear();
    QListWidgetItem* sel = nullptr;
    for (const TTReq& r : GlossaryCore::Load(*m_db, aIdSec)) {
        auto* it = new QListWidgetItem(VDR);
        it->setData(IdRole, r.Id);
        it->setData(CodeRole, r.Code);
        it->setData(TextRole, r.Descrip);
        it->setData(Qt::AccessibleTextRole, r.Code);
        // The item whose id equals selectId is chosen after the loop.
        if (r.Id == selectId) sel = it;
    }
    aReading = false;
    if (sel) {
        VDR->setCurrentItem(sel);
        VDR->scrollToItem(sel);
    }
}

void TFGlossary::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show acts; m_shown keeps a later show from starting another entry.
    if (m_shown) return;
    m_shown = true;
    if (m_addWord.isEmpty()) return;
    const QString word = m_addWord;
    m_addWord.clear();
    addGloExecute();
    // The word is set after addGloExecute emptied the controls and outside aReading, so onEdited
    // enables accept and Edited reports true.
    edWord->setText(word);
    MemTxt->setFocus();
}

void TFGlossary::onCurrentChanged(QListWidgetItem* item, QListWidgetItem* previous) {
    // A null item, as when the list is cleared, shows nothing; otherwise MayShow, given the item
    // being left, decides whether to go on.
    if (!item || !m_switch->MayShow(previous)) return;
    showTerm(item);
}

void TFGlossary::showTerm(QListWidgetItem* item) {
    aReading = true;
    aIdGlos = item->data(IdRole).toInt();
    aWord = item->data(CodeRole).toString();
    aText = item->data(TextRole).toString();
    edWord->setText(aWord);
    MemTxt->setPlainText(aText);
    aReading = false;
    // The term just shown becomes the base for Edited, so it counts as unedited.
    takeShown();
    delGlo->setEnabled(true);
}

void TFGlossary::onEdited() {
    // Text set by code while aReading holds is not a user edit.
    if (aReading) return;
    aceptarGlo->setEnabled(true);
    cancelAction->setEnabled(true);
}

void TFGlossary::addGloExecute() {
    // A change of the term shown is not emptied away without a word.
    switch (UnsavedGuard::AskBeforeLeaving(this)) {
    case UnsavedGuard::Leave::Stay: return;
    case UnsavedGuard::Leave::Store: aceptarGloExecute(); break;
    case UnsavedGuard::Leave::Discard: break;
    }
    // Add stays off until an accept or a delete turns it back on.
    addGlo->setEnabled(false);
    // aIdGlos 0 marks a new term, so the next accept adds a row rather than updating one.
    aIdGlos = 0;
    aReading = true;
    edWord->clear();
    MemTxt->clear();
    aReading = false;
    takeShown();
    edWord->setFocus();
}

void TFGlossary::aceptarGloExecute() {
    const QString text = MemoTextCrLf(MemTxt);
    const QString word = edWord->text().left(GlossaryCore::kMaxWord);
    int id = aIdGlos;
    if (id > 0 && !GlossaryCore::Update(*m_db, id, word, text)) id = 0; // the row is gone: add it again
    if (id <= 0) id = GlossaryCore::Add(*m_db, m_idProject, aIdSec, word, text);
    takeShown(); // what the controls hold is stored now
    // Refilling chooses the stored term by its id, which shows it and reloads aWord and aText from
    // the list.
    fill(id);
    VDR->setFocus();
    aceptarGlo->setEnabled(false);
    cancelAction->setEnabled(false);
    addGlo->setEnabled(true);
    // aCambio makes done end with Accepted.
    aCambio = true;
}

void TFGlossary::delGloExecute() {
    // With no stored term shown (aIdGlos 0 after an add or a delete) there is nothing to remove;
    // the button is only turned off.
    if (aIdGlos == 0 || !VDR->currentItem()) {
        delGlo->setEnabled(false);
        return;
    }
    if (!TDialogs::ShowQuestion(windowTitle(), Lng(QStringLiteral("queRemoveGlossary")))) return;
    GlossaryCore::Remove(*m_db, aIdGlos);
    aCambio = true;
    // The deleted term leaves the edit controls: the next accept adds a new one.
    aIdGlos = 0;
    aWord.clear();
    aText.clear();
    fill(0);
    // Clearing under aReading keeps accept and cancel from being enabled by onEdited.
    aReading = true;
    VDR->setCurrentRow(-1);
    edWord->clear();
    MemTxt->clear();
    aReading = false;
    takeShown();
    delGlo->setEnabled(false);
    addGlo->setEnabled(true);
    aceptarGlo->setEnabled(false);
    cancelAction->setEnabled(false);
}

void TFGlossary::cancelActionExecute() {
    aReading = true;
    // A stored term gets back its saved word and definition; a new entry is emptied.
    if (aIdGlos > 0) {
        edWord->setText(aWord);
        MemTxt->setPlainText(aText);
    } else {
        edWord->clear();
        MemTxt->clear();
    }
    aReading = false;
    // After the reset, Edited reports false again.
    takeShown();
}

void TFGlossary::done(int r) {
    Q_UNUSED(r);
    // r is ignored: the result is Accepted when any term was stored or deleted while the dialog
    // was open, else Rejected, however the dialog was closed.
    QDialog::done(aCambio ? QDialog::Accepted : QDialog::Rejected);
}
