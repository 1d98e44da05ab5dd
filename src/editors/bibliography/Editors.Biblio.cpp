/*
 * Runs the references editor dialog over one TBiblioDoc. The toolbar actions change the document,
 * BuildList renders it into the panel, and ShowReference, ClearEditor and FieldValues move one
 * reference between the document and the fields. Iniciar must run first: it loads the section's
 * DATA and the project's formats. The selection is held in lastPos and lastId, fAdding marks a new
 * entry not yet in the document, m_shown holds what the fields showed when last filled, and
 * fFillData mutes change signals while the code fills the fields. Accept, delete and move write
 * DATA at once through WriteData and set aCambio, which done turns into the dialog's result.
 */
#include "editors/bibliography/Editors.Biblio.h"

#include "editors/shared/Editors.DateField.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.Biblio.h"
#include "foundation/UDM.h"
#include "platform/ToolBarOverflow.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace BiblioEdit;

namespace {
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
QString hint(const char* id) {
    return DM ? DM->LngHint(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFBiblio::TFBiblio(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FBiblio"));
    setWindowTitle(lng("prsBibliography"));
    auto* top = new QVBoxLayout(this);

    auto* bar = new QToolBar(this);
    ToolBarOverflow::Install(bar);
    bar->setObjectName(QStringLiteral("barBiblio"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is added to the dialog as well as to the bar, with WindowShortcut context, so
    // its keys work while focus is in any widget of the dialog.
    auto action = [this, bar](const char* name, const char* textId, QList<QKeySequence> keys) {
        auto* a = new QAction(lng(textId), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint(textId));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        bar->addAction(a);
        return a;
    };
    addBiblio = action("addBiblio", "edbAddRef", {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    aceptarBiblio = action("aceptarBiblio", "edbAcceptRef",
                           {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // An entry typed and not yet accepted is asked about before the dialog
    // closes and before another reference is shown.
    UnsavedGuard::Install(this, [this] { aceptarBiblioExecute(); }, [this] { return Edited(); });
    cancelBiblio = action("cancelBiblio", "edbCancelRef", {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    bar->addSeparator();
    delBiblio = action("delBiblio", "edbDelRef", {QKeySequence(Qt::ALT | Qt::Key_Delete)});
    BiblioUp = action("BiblioUp", "edbUpRef", {QKeySequence(Qt::CTRL | Qt::Key_Up)});
    BiblioDown = action("BiblioDown", "edbDownRef", {QKeySequence(Qt::CTRL | Qt::Key_Down)});
    top->addWidget(bar);
    connect(addBiblio, &QAction::triggered, this, &TFBiblio::addBiblioExecute);
    connect(aceptarBiblio, &QAction::triggered, this, &TFBiblio::aceptarBiblioExecute);
    connect(delBiblio, &QAction::triggered, this, &TFBiblio::delBiblioExecute);
    connect(cancelBiblio, &QAction::triggered, this, &TFBiblio::cancelBiblioExecute);
    connect(BiblioUp, &QAction::triggered, this, [this] { moveExecute(-1); });
    connect(BiblioDown, &QAction::triggered, this, [this] { moveExecute(1); });

    auto* split = new QSplitter(Qt::Vertical, this);
    HtList = new QTextBrowser(split);
    HtList->setObjectName(QStringLiteral("HtList"));
    // Anchors in the list are not followed; eventFilter turns a press on an item into a selection
    // instead.
    HtList->setOpenLinks(false);
    // Key presses reach the browser itself and mouse presses reach its viewport, so the filter
    // watches both.
    HtList->installEventFilter(this);
    HtList->viewport()->installEventFilter(this);
    split->addWidget(HtList);

    auto* editor = new QWidget(split);
    auto* row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    cbType = new QComboBox(editor);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The combo index is the stored reference type: ShowReference sets it from ReadRef and
    // FieldValues reads it back. These six ids therefore keep this order, which the format dialog
    // also uses for its kinds.
    for (const char* id : {"edbArticle", "edbBook", "edbEBook", "edbWeb", "edbThesis", "edbJournal"})
        cbType->addItem(lng(id));
    edTitle = lineEdit(editor, "edTitle");
    edPublisher = lineEdit(editor, "edPublisher");
    edIsbn = lineEdit(editor, "edIsbn");
    edPlace = lineEdit(editor, "edPlace");
    edPages = lineEdit(editor, "edPages");
    edYear = lineEdit(editor, "edYear");
    edYear->setMaxLength(60);
    edUrl = lineEdit(editor, "edUrl");
    dtConsult = new QDateTimeEdit(editor);
    dtConsult->setObjectName(QStringLiteral("dtConsult"));
    dtConsult->setTimeSpec(Qt::UTC);
    // The minimum is the no-date value, and QDateTimeEdit shows the special value text when the
    // value equals its minimum, so a reference without a date reads as edbNoDate.
    dtConsult->setMinimumDateTime(Biblio::NoConsultDate());
    dtConsult->setSpecialValueText(lng("edbNoDate"));
    DateField::Setup(dtConsult, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    form->addRow(lng("edbType"), cbType);
    form->addRow(lng("hgrTitle"), edTitle);
    form->addRow(lng("edbPublisher"), edPublisher);
    form->addRow(lng("edbIsbn"), edIsbn);
    form->addRow(lng("edbPlace"), edPlace);
    form->addRow(lng("docPages"), edPages);
    form->addRow(lng("edbYearDate"), edYear);
    form->addRow(lng("edbConsult"), dtConsult);
    form->addRow(lng("edbUrl"), edUrl);
    row->addLayout(form, 3);

    auto* authors = new QGroupBox(lng("edbAuthors"), editor);
    auto* al = new QVBoxLayout(authors);
    gridAuthors = new QTableWidget(0, 2, authors);
    gridAuthors->setObjectName(QStringLiteral("gridAuthors"));
    gridAuthors->setHorizontalHeaderLabels({lng("edbName"), lng("edbSurname")});
    gridAuthors->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gridAuthors->verticalHeader()->setVisible(false);
    gridAuthors->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridAuthors->setSelectionMode(QAbstractItemView::SingleSelection);
    al->addWidget(gridAuthors);
    auto* ab = new QHBoxLayout;
    butAddAuthor = new QToolButton(authors);
    butAddAuthor->setObjectName(QStringLiteral("butAddAuthor"));
    butAddAuthor->setText(lng("edbAddAuthor"));
    butAddAuthor->setToolTip(hint("edbAddAuthor"));
    butDelAuthor = new QToolButton(authors);
    butDelAuthor->setObjectName(QStringLiteral("butDelAuthor"));
    butDelAuthor->setText(lng("edbDelAuthor"));
    butDelAuthor->setToolTip(hint("edbDelAuthor"));
    ab->addWidget(butAddAuthor);
    ab->addWidget(butDelAuthor);
    ab->addStretch(1);
    al->addLayout(ab);
    row->addWidget(authors, 2);
    split->addWidget(editor);
    split->setStretchFactor(0, 1);
    top->addWidget(split, 1);

    // The new row gets two empty items so item() is not null for it, and its first cell opens for
    // typing. Accept is enabled even though Edited() ignores a row with neither name.
    connect(butAddAuthor, &QToolButton::clicked, this, [this] {
        const int r = gridAuthors->rowCount();
        gridAuthors->insertRow(r);
        gridAuthors->setItem(r, 0, new QTableWidgetItem);
        gridAuthors->setItem(r, 1, new QTableWidgetItem);
        gridAuthors->setCurrentCell(r, 0);
        gridAuthors->editItem(gridAuthors->item(r, 0));
        EditorChanged();
    });
    connect(butDelAuthor, &QToolButton::clicked, this, [this] {
        const int r = gridAuthors->currentRow();
        if (r < 0) return;
        gridAuthors->removeRow(r);
        EditorChanged();
    });
    // Every user change reaches EditorChanged. The line edits use textEdited, which setText does
    // not emit, while the combo and date signals also fire when the code sets them; fFillData
    // mutes those.
    connect(gridAuthors, &QTableWidget::itemChanged, this, &TFBiblio::EditorChanged);
    for (QLineEdit* e : {edTitle, edPublisher, edIsbn, edPlace, edPages, edYear, edUrl})
        connect(e, &QLineEdit::textEdited, this, &TFBiblio::EditorChanged);
    connect(cbType, &QComboBox::currentIndexChanged, this, &TFBiblio::EditorChanged);
    connect(dtConsult, &QDateTimeEdit::dateTimeChanged, this, &TFBiblio::EditorChanged);

    resize(820, 640);
}

TFBiblio::~TFBiblio() = default;

bool TFBiblio::Iniciar(int idBiblio) {
    fIdB = idBiblio;
    aCambio = false;
    fAdding = false;
    lastId = -1;
    lastPos = -1;
    // A failure reading DATA or the formats, or parsing the document, lands in the catch.
    // jsonBiblio is then an empty document, so the dialog's methods still have one to work on, and
    // the section's name is fetched for the message.
    try {
        const SectionData sec = LoadSectionData(DM->Db(), idBiblio);
        jsonStyleBiblio = Biblio::GetJsonBiblio(DM->Db(), sec.idProject);
        jsonBiblio = std::make_unique<TBiblioDoc>(sec.data);
    } catch (const std::exception& e) {
        jsonBiblio = std::make_unique<TBiblioDoc>();
        const QString name =
            DM->Db().scalar(QStringLiteral("SELECT NAME FROM SECTIONS WHERE IDSECTION = ") + QString::number(idBiblio))
                .toString();
        TDialogs::ShowError(lng("infBiblioUnreadable") + QStringLiteral("\n«") + name + QStringLiteral("»: ") +
                            QString::fromUtf8(e.what()));
        return false;
    }
    // The panel's style sheet comes from the project's formats and is set before BuildList, since
    // a default style sheet applies to HTML set after it.
    HtList->document()->setDefaultStyleSheet(Biblio::PanelCss(jsonStyleBiblio));
    BuildList();
    ClearEditor();
    aceptarBiblio->setEnabled(false);
    BiblioUp->setEnabled(false);
    BiblioDown->setEnabled(false);
    delBiblio->setEnabled(false);
    cancelBiblio->setEnabled(false);
    addBiblio->setEnabled(true);
    return true;
}

// Without a loaded document, FillDataBiblio is given an empty text and empty formats; in both
// cases CR LF follows.
QString TFBiblio::BiblioHTML() const {
    return (jsonBiblio ? jsonBiblio->ListHtml(jsonStyleBiblio, LngTexts())
                       : Biblio::FillDataBiblio(QString(), {}, LngTexts())) +
           QStringLiteral("\r\n");
}

// The code passed in is ignored. Every way of closing returns Accepted exactly when a reference
// was accepted, deleted or moved, since each of those has already written DATA.
void TFBiblio::done(int) {
    QDialog::done(aCambio ? QDialog::Accepted : QDialog::Rejected);
}

// The item at lastPos gets the class select and the rest get none. The markup is kept in
// m_panelHtml, and the vertical scroll value is put back after setHtml so a rebuild does not move
// the view.
void TFBiblio::BuildList() {
    QString html = QStringLiteral("<ol id=\"lista\" class=\"olBiblio\">");
    const TLngDictionary texts = LngTexts();
    for (int i = 0; jsonBiblio && i < jsonBiblio->Count(); ++i)
        html += Biblio::ListItemHtml(jsonBiblio->At(i), jsonStyleBiblio, texts,
                                     i == lastPos ? QStringLiteral("select") : QString());
    html += QStringLiteral("</ol>");
    m_panelHtml = html;
    const int scroll = HtList->verticalScrollBar()->value();
    HtList->setHtml(html);
    HtList->verticalScrollBar()->setValue(scroll);
}

// fFillData stays true while the fields are emptied, so the combo and date signals do not enable
// Accept. m_shown is taken afterwards, so Edited() is false on the empty form.
void TFBiblio::ClearEditor() {
    fFillData = true;
    cbType->setCurrentIndex(0);
    for (QLineEdit* e : {edTitle, edPublisher, edIsbn, edPlace, edPages, edYear, edUrl})
        e->clear();
    dtConsult->setDateTime(Biblio::NoConsultDate());
    gridAuthors->setRowCount(0);
    fFillData = false;
    m_shown = FieldValues();
}

void TFBiblio::ShowReference(int pos) {
    // An out-of-range pos, such as -1 when nothing is selected, empties the editor instead.
    if (!jsonBiblio || pos < 0 || pos >= jsonBiblio->Count()) {
        ClearEditor();
        return;
    }
    const TBiblioRef r = ReadRef(jsonBiblio->At(pos));
    fFillData = true;
    // A stored type outside the combo's range shows as the first type. m_shown takes what is
    // shown, so that alone does not count as an edit.
    cbType->setCurrentIndex(r.type >= 0 && r.type < cbType->count() ? r.type : 0);
    gridAuthors->setRowCount(0);
    for (const auto& [first, last] : r.authors) {
        const int row = gridAuthors->rowCount();
        gridAuthors->insertRow(row);
        gridAuthors->setItem(row, 0, new QTableWidgetItem(first));
        gridAuthors->setItem(row, 1, new QTableWidgetItem(last));
    }
    edTitle->setText(r.title);
    edPlace->setText(r.city);
    edPublisher->setText(r.publisher);
    edYear->setText(r.year);
    edUrl->setText(r.url);
    edPages->setText(r.pages);
    edIsbn->setText(r.isbn);
    dtConsult->setDateTime(r.consult);
    lastId = jsonBiblio->IdAt(pos);
    fFillData = false;
    m_shown = FieldValues();
}

// Unlike FieldValues, this changes the grid's current cell, which is why Edited, a const method,
// reads FieldValues instead.
TBiblioRef TFBiblio::EditorValues() {
    // An author cell still being typed into counts.
    if (gridAuthors->currentIndex().isValid()) gridAuthors->setCurrentIndex(QModelIndex());
    return FieldValues();
}

// Example: the fields show the minimum date and m_shown.consult is invalid. Both count as no date,
// so sameDate is true. Likewise, an added author row left empty on both sides is filtered from
// both lists and does not make the entry edited.
bool TFBiblio::Edited() const {
    const TBiblioRef now = FieldValues();
    // Author rows with neither name are not stored, so they change nothing.
    const auto authors = [](const TBiblioRef& r) {
        QList<QPair<QString, QString>> out;
        for (const auto& a : r.authors)
            if (!a.first.isEmpty() || !a.second.isEmpty()) out.append(a);
        return out;
    };
    const auto noDate = [](const QDateTime& d) { return !d.isValid() || d <= Biblio::NoConsultDate(); };
    const bool sameDate = noDate(now.consult) ? noDate(m_shown.consult) : now.consult == m_shown.consult;
    return now.type != m_shown.type || now.title != m_shown.title || now.city != m_shown.city ||
           now.publisher != m_shown.publisher || now.year != m_shown.year || now.url != m_shown.url ||
           now.pages != m_shown.pages || now.isbn != m_shown.isbn || authors(now) != authors(m_shown) || !sameDate;
}

// A cell without an item reads as empty. Rows with neither name are kept here and dropped later by
// WriteRef.
TBiblioRef TFBiblio::FieldValues() const {
    TBiblioRef r;
    r.type = cbType->currentIndex();
    r.title = edTitle->text();
    r.city = edPlace->text();
    r.publisher = edPublisher->text();
    r.year = edYear->text();
    r.url = edUrl->text();
    r.pages = edPages->text();
    r.isbn = edIsbn->text();
    r.consult = dtConsult->dateTime();
    for (int row = 0; row < gridAuthors->rowCount(); ++row) {
        auto cell = [this, row](int c) {
            const QTableWidgetItem* it = gridAuthors->item(row, c);
            return it ? it->text() : QString();
        };
        r.authors.append({cell(0), cell(1)});
    }
    return r;
}

void TFBiblio::EditorChanged() {
    if (fFillData) return;
    aceptarBiblio->setEnabled(true);
    cancelBiblio->setEnabled(true);
}

// Example with 3 references: lastPos 0 enables only Down, lastPos 2 only Up, lastPos 1 both, and
// -1 neither.
void TFBiblio::UpdateMoveActions() {
    const int n = jsonBiblio ? jsonBiblio->Count() : 0;
    BiblioUp->setEnabled(lastPos > 0);
    BiblioDown->setEnabled(lastPos >= 0 && lastPos < n - 1);
}

// A failed write is shown and not rethrown; the document in memory keeps the change.
void TFBiblio::WriteData() {
    try {
        StoreSectionData(DM->Db(), fIdB, jsonBiblio->Text());
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
    }
}

void TFBiblio::selectPosition(int pos) {
    // Choosing the reference already selected, or an invalid position, does nothing and asks
    // nothing.
    if (!jsonBiblio || pos < 0 || pos >= jsonBiblio->Count() || pos == lastPos) return;
    // The reference being edited is not left without a word.
    const int id = jsonBiblio->IdAt(pos);
    switch (UnsavedGuard::AskBeforeLeaving(this)) {
    case UnsavedGuard::Leave::Stay:
        return;
    case UnsavedGuard::Leave::Store:
        aceptarBiblioExecute();
        pos = jsonBiblio->PositionOfId(id);
        if (pos < 0 || pos == lastPos) return;
        break;
    case UnsavedGuard::Leave::Discard:
        break;
    }
    fAdding = false;
    lastPos = pos;
    BuildList();
    ShowReference(pos);
    aceptarBiblio->setEnabled(false);
    cancelBiblio->setEnabled(false);
    addBiblio->setEnabled(true);
    delBiblio->setEnabled(true);
    UpdateMoveActions();
}

void TFBiblio::addBiblioExecute() {
    if (!jsonBiblio) return;
    // A change of the reference shown is not emptied away without a word.
    switch (UnsavedGuard::AskBeforeLeaving(this)) {
    case UnsavedGuard::Leave::Stay: return;
    case UnsavedGuard::Leave::Store: aceptarBiblioExecute(); break;
    case UnsavedGuard::Leave::Discard: break;
    }
    // lastPos is left as it is; the new entry gets a position only when accepted, and Accept stays
    // disabled until a field changes.
    fAdding = true;
    ClearEditor();
    addBiblio->setEnabled(false);
    cancelBiblio->setEnabled(true);
    cbType->setFocus();
}

// When adding, Add appends the entry with the next id and it becomes the selection; with nothing
// selected and not adding, nothing happens. The fields keep the typed values and m_shown takes
// them, so Edited() is false afterwards. BuildList runs after lastPos is set so the highlight
// follows, and DATA is written last.
void TFBiblio::aceptarBiblioExecute() {
    if (!jsonBiblio) return;
    const TBiblioRef values = EditorValues();
    if (fAdding) {
        lastPos = jsonBiblio->Add(values);
        lastId = jsonBiblio->IdAt(lastPos);
        fAdding = false;
    } else if (lastPos < 0) {
        return;
    } else {
        jsonBiblio->Assign(lastPos, values);
    }
    m_shown = values;
    BuildList();
    aCambio = true;
    aceptarBiblio->setEnabled(false);
    cancelBiblio->setEnabled(false);
    addBiblio->setEnabled(true);
    delBiblio->setEnabled(true);
    UpdateMoveActions();
    WriteData();
}

// A new entry is dropped. Otherwise the stored reference is shown again, which empties the editor
// when nothing is selected.
void TFBiblio::cancelBiblioExecute() {
    if (fAdding) {
        fAdding = false;
        ClearEditor();
    } else {
        ShowReference(lastPos);
    }
    addBiblio->setEnabled(true);
    aceptarBiblio->setEnabled(false);
    cancelBiblio->setEnabled(false);
}

void TFBiblio::delBiblioExecute() {
    if (!jsonBiblio || lastPos < 0 || lastPos >= jsonBiblio->Count()) return;
    if (!TDialogs::ShowQuestion(windowTitle(), lng("queRemoveBiblio"))) return;
    const int removed = lastPos;
    jsonBiblio->Remove(removed);
    // Examples: removing position 2 with 3 left selects 1; removing position 0 with 1 left selects
    // 0; removing 0 with 2 left selects none, and the editor is emptied.
    lastPos = SelectionAfterDelete(removed, jsonBiblio->Count());
    BuildList();
    if (lastPos >= 0) {
        ShowReference(lastPos);
    } else {
        lastId = -1;
        ClearEditor();
    }
    UpdateMoveActions();
    WriteData();
    delBiblio->setEnabled(false);
    aceptarBiblio->setEnabled(false);
    cancelBiblio->setEnabled(false);
    addBiblio->setEnabled(true);
    fAdding = false;
    aCambio = true;
}

void TFBiblio::moveExecute(int delta) {
    // Move fails at either end, so lastPos changes only when the exchange happened, and it then
    // follows the moved reference.
    if (!jsonBiblio || lastPos < 0 || !jsonBiblio->Move(lastPos, delta)) return;
    lastPos += delta;
    BuildList();
    // A change typed and not accepted yet moves along with its reference.
    if (!Edited()) ShowReference(lastPos);
    UpdateMoveActions();
    aCambio = true;
    WriteData();
}

// With nothing selected, Down selects the last reference and Up the first; with 5 references, Down
// picks position 4. Otherwise a step past either end is ignored.
void TFBiblio::keyMove(int delta) {
    const int n = jsonBiblio ? jsonBiblio->Count() : 0;
    if (n == 0) return;
    if (lastPos < 0) {
        selectPosition(delta > 0 ? n - 1 : 0);
        return;
    }
    const int next = lastPos + delta;
    if (next >= 0 && next < n) selectPosition(next);
}

// Viewport coordinates plus the scroll offsets give document coordinates. FuzzyHit returns a
// position even for a point outside any text, so the block's bounding rectangle must contain the
// point; a click in the empty space below the list thus gives -1.
int TFBiblio::PositionAt(const QPoint& viewportPos) const {
    if (!jsonBiblio) return -1;
    const QPoint docPos = viewportPos + QPoint(HtList->horizontalScrollBar()->value(),
                                               HtList->verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = HtList->document()->documentLayout();
    const int cursorPos = layout->hitTest(docPos, Qt::FuzzyHit);
    if (cursorPos < 0) return -1;
    QTextBlock block = HtList->document()->findBlock(cursorPos);
    if (!block.isValid() || !layout->blockBoundingRect(block).contains(docPos)) return -1;
    // The list item's id is the anchor of the first text of its first block.
    for (; block.isValid(); block = block.previous()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (const QString& name : it.fragment().charFormat().anchorNames()) {
                if (!name.startsWith(QLatin1String("BIB"))) continue;
                bool ok = false;
                const int id = name.mid(3).toInt(&ok);
                return ok ? jsonBiblio->PositionOfId(id) : -1;
            }
        }
    }
    return -1;
}

bool TFBiblio::eventFilter(QObject* watched, QEvent* event) {
    if (watched == HtList->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            const int pos = PositionAt(me->position().toPoint());
            // asks is computed before selectPosition, because afterwards the fields may no longer
            // be edited.
            const bool asks = pos >= 0 && pos != lastPos && Edited();
            if (pos >= 0) selectPosition(pos);
            // The press that opened a question is spent: its release went to the question.
            if (asks) {
                HtList->setFocus(Qt::MouseFocusReason);
                return true;
            }
        }
    } else if (watched == HtList && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Only plain or keypad arrows move the selection; other keys and modified arrows are
        // passed on.
        if (ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier) {
            if (ke->key() == Qt::Key_Down) {
                keyMove(1);
                return true;
            }
            if (ke->key() == Qt::Key_Up) {
                keyMove(-1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
