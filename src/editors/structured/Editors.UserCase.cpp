// The use-case editor: its pages, buttons and the protocol of the diagram rows.
#include "editors/structured/Editors.UserCase.h"

#include "editors/structured/Editor.Actors.h"
#include "editors/shared/Editors.Cards.h"
#include "editors/structured/Editors.DataControls.h"
#include "editors/structured/Editors.UserCase.Data.h"
#include "platform/Dialogs.h"
#include "foundation/Utils.h"
#include "platform/QueryModel.h"
#include "platform/diagram/Diagram.Image.h"
#include "platform/diagram/Diagram.View.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace EditorCards;

namespace {
// True only for an open query whose current row is being changed or added. The Save button's state
// and every Post call in this form rely on it, so Post is never called on a closed or browsing
// query.
bool editing(const Query* q) {
    return q->Active() && (q->State() == QueryState::Edit || q->State() == QueryState::Insert);
}

// Row-at-a-time grid with one row selectable, no row numbers, 22-pixel rows and the last column
// taking the remaining width.
QTableView* makeGrid(QWidget* parent, const QString& name) {
    auto* g = new QTableView(parent);
    g->setObjectName(name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The id is a Latin-1 key that is passed through Lng, so the label shows the translated text for
// that key.
QLabel* caption(const char* id, QWidget* parent) {
    return new QLabel(Lng(QString::fromLatin1(id)), parent);
}

// With Tab moving focus instead of inserting a tab character, the keyboard can still walk through
// the form past these memos.
QPlainTextEdit* memo(QWidget* parent, const QString& name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setTabChangesFocus(true);
    return m;
}

QLineEdit* line(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}
} // namespace

// Only the tabs and the button row are built here. The data-bound pages need m_data and are built
// in Iniciar, which must run before the dialog is used.
TFUserCase::TFUserCase(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FUserCase"));
    setWindowTitle(Lng(QStringLiteral("prsUseCases")));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    Page = new QTabWidget(this);
    Page->setObjectName(QStringLiteral("Page"));
    TabList = new QWidget(Page);
    TabList->setObjectName(QStringLiteral("TabList"));
    TabDrawing = new QWidget(Page);
    TabDrawing->setObjectName(QStringLiteral("TabDrawing"));
    Page->addTab(TabList, Lng(QStringLiteral("uscList")));
    Page->addTab(TabDrawing, Lng(QStringLiteral("uscDiagrams")));

    butAdd = new QPushButton(Lng(QStringLiteral("uscAdd")), this);
    butAdd->setObjectName(QStringLiteral("butAdd"));
    butAdd->setToolTip(LngHint(QStringLiteral("uscAdd")));
    butDelete = new QPushButton(Lng(QStringLiteral("praDelete")), this);
    butDelete->setObjectName(QStringLiteral("butDelete"));
    butAceptar = new QPushButton(Lng(QStringLiteral("praSave")), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    // Save stays disabled until updateAccept finds a use-case or diagram row in Edit or Insert
    // state.
    butAceptar->setEnabled(false);
    butActors = new QPushButton(Lng(QStringLiteral("uscActors")), this);
    butActors->setObjectName(QStringLiteral("butActors"));
    // Without this, a focused push button becomes the dialog's default, and Enter pressed in a
    // field would click it.
    for (QPushButton* b : {butAdd, butDelete, butAceptar, butActors})
        b->setAutoDefault(false);
    // Each command runs inside Guarded rather than straight from the signal.
    connect(butAdd, &QPushButton::clicked, this, [this] { Guarded([this] { butAddClick(); }); });
    connect(butDelete, &QPushButton::clicked, this, [this] { Guarded([this] { butDeleteClick(); }); });
    connect(butAceptar, &QPushButton::clicked, this, [this] { Guarded([this] { butAceptarClick(); }); });
    connect(butActors, &QPushButton::clicked, this, [this] { Guarded([this] { butActorsClick(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(butAdd);
    buttons->addWidget(butDelete);
    buttons->addWidget(butAceptar);
    buttons->addStretch();
    buttons->addWidget(butActors);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Page);
    lay->addLayout(buttons);
    // The form sees the Insert key before its controls.
    qApp->installEventFilter(this);
    resize(1180, 700);
}

// The event filter is removed first, so a key press that arrives during teardown cannot reach
// butAddClick on a half-destroyed form.
TFUserCase::~TFUserCase() {
    qApp->removeEventFilter(this);
    if (m_data) {
        // The callbacks are cleared before Close, so row changes made while closing do not call
        // onCambioRegistro or updateCanvas on widgets that are going away.
        m_data->OnCambioRegistro = {};
        m_data->OnChangeUseCase = {};
        m_data->OnChangeDiagram = {};
        Guarded([this] { m_data->Close(); });
    }
    // The grids and fields read their rows until they go: they go before the rows do.
    Page->disconnect(this);
    delete Page;
    Page = nullptr;
}

// The order matters. The callbacks and both pages exist before Open, because Open's first row
// changes already reach onCambioRegistro, which uses Diagram and DiagramSave.
void TFUserCase::Iniciar(SqlDatabase& db, int IdProject, int IdSection, const QString& projectFolder) {
    m_db = &db;
    m_projectFolder = projectFolder;
    m_data = std::make_unique<TUseCaseData>(db);
    m_data->OnCambioRegistro = [this](qint16 t, int v) { onCambioRegistro(t, v); };
    m_data->OnChangeUseCase = [this](QObject*) { updateAccept(); };
    m_data->OnChangeDiagram = [this](QObject*) {
        updateAccept();
        updateCanvas();
    };
    buildListPage();
    buildDrawingPage();
    connect(Page, &QTabWidget::currentChanged, this, [this](int i) { Guarded([this, i] { onPageChanged(i); }); });
    // Called once by hand because the connection is made after the first tab is already current.
    // The list page therefore starts without the Ctrl+C/X/V shortcuts of the diagram actions.
    onPageChanged(0);
    // Steps 2 to 5: the actors, the use cases with their steps, a disabled
    // canvas until a diagram row is reached, the diagrams, the links.
    Diagram->setEnabled(false);
    // No drawing has been loaded yet, so there is nothing unsaved. The enabled state of
    // DiagramSave is read throughout as the mark of an unsaved drawing.
    DiagramSave->setEnabled(false);
    m_data->Open(IdProject, IdSection);
    updateAccept();
}

void TFUserCase::buildListPage() {
    TUseCaseData* d = m_data.get();
    gridUseCase = makeGrid(TabList, QStringLiteral("gridUseCase"));
    auto* ucModel = new QueryModel(d->QyUseCase, gridUseCase);
    ucModel->setColumns({{QStringLiteral("CODE"), Lng(QStringLiteral("fdeCode")), true},
                         {QStringLiteral("VERS"), Lng(QStringLiteral("hgrVersion")), true},
                         {QStringLiteral("NAME"), Lng(QStringLiteral("edbName")), true}});
    ucModel->attach(gridUseCase);
    // The use-case grid is only for choosing a row. Its values are edited through the line edits
    // and memos below, which are bound to the same query.
    gridUseCase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridUseCase->setColumnWidth(0, 90);
    gridUseCase->setColumnWidth(1, 70);

    edCode = line(TabList, QStringLiteral("edCode"));
    edVers = line(TabList, QStringLiteral("edVers"));
    edName = line(TabList, QStringLiteral("edName"));
    new TFieldLink(d->QyUseCase, QStringLiteral("CODE"), edCode, 30);
    new TFieldLink(d->QyUseCase, QStringLiteral("VERS"), edVers, 20);
    new TFieldLink(d->QyUseCase, QStringLiteral("NAME"), edName, 120);
    memPreCond = memo(TabList, QStringLiteral("memPreCond"));
    memPostCond = memo(TabList, QStringLiteral("memPostCond"));
    memDescrip = memo(TabList, QStringLiteral("memDescrip"));
    new TFieldLink(d->QyUseCase, QStringLiteral("PRECOND"), memPreCond);
    new TFieldLink(d->QyUseCase, QStringLiteral("POSTCOND"), memPostCond);
    new TFieldLink(d->QyUseCase, QStringLiteral("DESCRIP"), memDescrip);

    auto* left = new QWidget(TabList);
    auto* ll = new QGridLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(gridUseCase, 0, 0, 1, 3);
    ll->addWidget(caption("fdeCode", left), 1, 0);
    ll->addWidget(caption("hgrVersion", left), 1, 1);
    ll->addWidget(caption("edbName", left), 1, 2);
    ll->addWidget(edCode, 2, 0);
    ll->addWidget(edVers, 2, 1);
    ll->addWidget(edName, 2, 2);
    ll->setColumnStretch(2, 1);
    ll->addWidget(caption("uscPreCond", left), 3, 0, 1, 3);
    ll->addWidget(memPreCond, 4, 0, 1, 3);
    ll->addWidget(caption("uscPostCond", left), 5, 0, 1, 3);
    ll->addWidget(memPostCond, 6, 0, 1, 3);
    ll->addWidget(caption("uscDescrip", left), 7, 0, 1, 3);
    ll->addWidget(memDescrip, 8, 0, 1, 3);
    // Extra height is shared in shares of 3, 1, 1 and 2 between the grid and the three memos. For
    // example, 140 spare pixels give 60, 20, 20 and 40.
    ll->setRowStretch(0, 3);
    ll->setRowStretch(4, 1);
    ll->setRowStretch(6, 1);
    ll->setRowStretch(8, 2);

    // Include and extend links: the other use cases of the section by name.
    auto linkGrid = [&](Query* q, const QString& name, const char* title, TDBNavigator** nav,
                        TLookupDelegate** lookup) {
        QTableView* g = makeGrid(TabList, name);
        auto* m = new QueryModel(q, g);
        m->setColumns({{QStringLiteral("USERCASE"), Lng(QString::fromLatin1(title))}});
        m->attach(g);
        *lookup = new TLookupDelegate(q, QStringLiteral("LINKUSERCASE"), d->QyOtherUseCase, QStringLiteral("IDUSECASE"),
                                      QStringLiteral("NAME"), g);
        g->setItemDelegateForColumn(0, *lookup);
        // Unlike the read-only use-case grid, link and step cells open an editor on any trigger.
        g->setEditTriggers(QAbstractItemView::AllEditTriggers);
        *nav = new TDBNavigator(q, QStringLiteral("nav") + name.mid(4), TabList);
        return g;
    };
    gridInclude = linkGrid(d->QyIncUseCase, QStringLiteral("gridInclude"), "uscIncludeUseCase", &navInclude,
                           &lookupInclude);
    gridExtend = linkGrid(d->QyExtUseCase, QStringLiteral("gridExtend"), "uscExtendUseCase", &navExtend,
                          &lookupExtend);

    gridSteps = makeGrid(TabList, QStringLiteral("gridSteps"));
    auto* stModel = new QueryModel(d->QySequence, gridSteps);
    stModel->setColumns({{QStringLiteral("ACTOR"), Lng(QStringLiteral("uscActor"))}});
    stModel->attach(gridSteps);
    // Each step stores IDACTOR and shows the actor's NAME from QyActors. Actors edited in the
    // Actors dialog are therefore what this lookup offers.
    lookupActor = new TLookupDelegate(d->QySequence, QStringLiteral("IDACTOR"), d->QyActors, QStringLiteral("IDACTOR"),
                                      QStringLiteral("NAME"), gridSteps);
    gridSteps->setItemDelegateForColumn(0, lookupActor);
    gridSteps->setEditTriggers(QAbstractItemView::AllEditTriggers);
    navSteps = new TDBNavigator(d->QySequence, QStringLiteral("navSteps"), TabList);
    memAction = memo(TabList, QStringLiteral("memAction"));
    memSystem = memo(TabList, QStringLiteral("memSystem"));
    new TFieldLink(d->QySequence, QStringLiteral("ACTION"), memAction);
    // memSystem is bound to the step's DESCRIP column.
    new TFieldLink(d->QySequence, QStringLiteral("DESCRIP"), memSystem);

    auto* right = new QWidget(TabList);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(gridInclude, 2);
    rl->addWidget(navInclude);
    rl->addWidget(gridExtend, 2);
    rl->addWidget(navExtend);
    auto* band = new QLabel(Lng(QStringLiteral("uscFlowEvents")), right);
    band->setObjectName(QStringLiteral("lbFlowEvents"));
    band->setAlignment(Qt::AlignCenter);
    band->setStyleSheet(QStringLiteral("background:#05AA6E; color:white; font-weight:bold; padding:3px;"));
    rl->addWidget(band);
    rl->addWidget(gridSteps, 2);
    rl->addWidget(navSteps);
    auto* stepMemos = new QGridLayout;
    stepMemos->addWidget(caption("uscActions", right), 0, 0);
    stepMemos->addWidget(caption("uscSystem", right), 0, 1);
    stepMemos->addWidget(memAction, 1, 0);
    stepMemos->addWidget(memSystem, 1, 1);
    rl->addLayout(stepMemos, 2);

    auto* split = new QSplitter(Qt::Horizontal, TabList);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    // Spare width is split 3 to 2 between the use-case fields and the links and steps.
    split->setStretchFactor(1, 2);
    auto* lay = new QVBoxLayout(TabList);
    lay->addWidget(split);
}

// ---------------------------------------------------------------- commands

void TFUserCase::PostPending() {
    // Cell edits are finished before the rows post, so a value still inside a grid editor is part
    // of what gets posted.
    FinishCellEdits(this, nullptr, true);
    if (m_data) m_data->PostPending();
}

void TFUserCase::butAddClick() {
    PostPending();
    // Committing before Append keeps text typed in a diagram block with the diagram being left.
    Diagram->view()->commitTextEdit();
    if (Page->currentIndex() == 0) {
        m_data->QyUseCase->Append();
        edCode->setFocus();
    } else {
        // The drawing shown is kept before the canvas is emptied for the new row.
        if (DiagramSave->isEnabled()) DiagramSaveExecute();
        diagram()->clearDiagram();
        // The undo history is cleared too; otherwise undo could bring shapes of the previous
        // diagram into the new row.
        diagram()->undoStack()->clear();
        DiagramSave->setEnabled(false);
        m_data->QyUseCaseDraw->Append();
        // The new row is in Insert state, so updateCanvas enables the canvas for it even though it
        // has no id yet.
        updateCanvas();
        edDrawCode->setFocus();
    }
}

void TFUserCase::butDeleteClick() {
    const bool list = Page->currentIndex() == 0;
    Query* q = list ? m_data->QyUseCase : m_data->QyUseCaseDraw;
    // An empty or closed query is ignored silently, before any question is asked.
    if (!q->Active() || q->IsEmpty()) return;
    if (!TDialogs::ShowQuestion(windowTitle(), Lng(QStringLiteral("queDeleteUseCaseRow")))) return;
    if (list) {
        m_data->DeleteCurrentUseCase();
    } else {
        // The drawing of the row being deleted is not saved on the way out.
        DiagramSave->setEnabled(false);
        m_data->DeleteCurrentDiagram(m_projectFolder);
        // After the delete, the row that becomes current is loaded if it has an id above zero.
        // Otherwise the canvas is left blank.
        if (m_data->CurrentDiagramId() > 0)
            loadDiagram();
        else
            diagram()->clearDiagram();
        updateCanvas();
    }
    updateAccept();
}

// Only rows in Edit or Insert are posted. An unsaved drawing is not written here; only
// DiagramSaveExecute does that.
void TFUserCase::butAceptarClick() {
    FinishCellEdits(this, nullptr, true);
    if (editing(m_data->QyUseCase)) m_data->QyUseCase->Post();
    if (editing(m_data->QyUseCaseDraw)) m_data->QyUseCaseDraw->Post();
    updateAccept();
}

void TFUserCase::butActorsClick() {
    PostPending();
    // The Actors dialog runs modally on the same QyActors query that lookupActor reads from.
    TFActors dlg(m_data->QyActors, this);
    dlg.exec();
}

void TFUserCase::updateAccept() {
    if (!m_data) return;
    butAceptar->setEnabled(editing(m_data->QyUseCase) || editing(m_data->QyUseCaseDraw));
}

void TFUserCase::onPageChanged(int index) {
    if (m_data) {
        // Leaving either page posts the row being edited in both queries, so a switch of tabs
        // never carries an unposted row along.
        if (editing(m_data->QyUseCase)) m_data->QyUseCase->Post();
        if (editing(m_data->QyUseCaseDraw)) m_data->QyUseCaseDraw->Post();
    }
    // On the list page the text editors keep Ctrl+C, Ctrl+X and Ctrl+V.
    const bool drawing = index == 1;
    // Copy, cut and paste shortcuts are set only on the diagram page, leaving the standard text
    // shortcuts to the list page's editors.
    acCopy->setShortcut(drawing ? QKeySequence(QStringLiteral("Ctrl+C")) : QKeySequence());
    acCut->setShortcut(drawing ? QKeySequence(QStringLiteral("Ctrl+X")) : QKeySequence());
    acPaste->setShortcut(drawing ? QKeySequence(QStringLiteral("Ctrl+V")) : QKeySequence());
}

// ---------------------------------------------------------------- diagram rows

void TFUserCase::onCambioRegistro(int aTipo, int aValue) {
    // Text still being typed in a block belongs to the diagram being left.
    if (aTipo == 0 || aTipo == 2) Diagram->view()->commitTextEdit();
    // For types 0 and 2 with a positive id, an unsaved drawing is written before the row changes.
    // For example, aTipo 0, aValue 5 with Save enabled saves the drawing. The same call with Save
    // disabled only commits the text.
    if ((aTipo == 0 || aTipo == 2) && aValue > 0 && DiagramSave->isEnabled()) DiagramSaveExecute();
    // Types 1 and 3 with a positive id load that row's drawing, which also clears the unsaved
    // mark. With any type, an id of zero or less disables the canvas.
    if ((aTipo == 1 || aTipo == 3) && aValue > 0) loadDiagram();
    Diagram->setEnabled(aValue > 0);
}

void TFUserCase::updateCanvas() {
    // A diagram row being added may be drawn on too: its drawing is posted with it.
    Diagram->setEnabled(m_data->CurrentDiagramId() > 0 ||
                        m_data->QyUseCaseDraw->State() == QueryState::Insert);
}

// A closed or empty query, a null DRAWING or an empty blob all leave a blank canvas. Undo and the
// unsaved mark are reset in every case, so a freshly loaded drawing is never treated as changed.
void TFUserCase::loadDiagram() {
    TDiagram* d = diagram();
    d->clearDiagram();
    Query* q = m_data->QyUseCaseDraw;
    if (q->Active() && !q->IsEmpty()) {
        Field f = q->FieldByName(QStringLiteral("DRAWING"));
        if (!f.isNull()) {
            mes = f.asBytes();
            if (!mes.isEmpty()) d->load(mes);
        }
    }
    d->undoStack()->clear();
    DiagramSave->setEnabled(false);
}

void TFUserCase::DiagramSaveExecute() {
    Query* q = m_data->QyUseCaseDraw;
    // With no current diagram row there is nothing to write into. The unsaved mark stays as it
    // was.
    if (!q->Active() || q->IsEmpty()) return;
    Diagram->view()->commitTextEdit();
    mes = diagram()->save();
    // If the row cannot enter Edit, nothing is written and DiagramSave stays enabled, so the
    // drawing still counts as unsaved.
    if (!q->Edit()) return;
    q->FieldByName(QStringLiteral("DRAWING")).setValue(mes);
    q->Post();
    DiagramSave->setEnabled(false);
    // The picture is rendered only after the row has posted. It is written to the file named from
    // the project folder and the current diagram id.
    TUtils::AdjustPng(RenderDiagram(*diagram()), TUseCaseData::ImageFile(m_projectFolder, m_data->CurrentDiagramId()));
}

// accept, reject and Escape all pass through done, so each way of closing stores the drawing and
// pending edits first. Before Iniciar there is no data, and only the base close runs.
void TFUserCase::done(int r) {
    // Nothing typed or drawn is lost by closing: the caller rebuilds the
    // section from the rows right after.
    Guarded([this] {
        if (!m_data) return;
        Diagram->view()->commitTextEdit();
        if (DiagramSave->isEnabled()) DiagramSaveExecute();
        PostPending();
    });
    QDialog::done(r);
}

bool TFUserCase::eventFilter(QObject* o, QEvent* e) {
    // The filter is installed on the whole application, so it first narrows events to key presses
    // on widgets inside this dialog's window.
    if (e->type() == QEvent::KeyPress && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only a bare Insert key counts. The add runs on whichever page is showing, then the list
        // page is brought forward. Returning true keeps the focused control from also getting the
        // key.
        if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier) {
            Guarded([this] { butAddClick(); });
            Page->setCurrentIndex(0);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
