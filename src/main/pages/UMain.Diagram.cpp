// The diagram page: list, search, categories and the commands on diagrams.
// The editor's tool bar and panels are in UMain.DiagramBar.cpp.
#include "main/pages/UMain.Diagram.h"
#include "editors/figures/Diagram.Shadow.h"
#include "editors/figures/DiagramPreviewM.h"
#include "editors/figures/Editors.CtrlDiagram.h"
#include "editors/shared/Diagram.FormatBar.h"
#include "editors/shared/Editors.Props.h"
#include "editors/settings/Settings.Draw.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "main/document/Section.Insert.Core.h"
#include "main/pages/Diagram.Export.h"
#include "foundation/SharedTexts.h"
#include "platform/SafePath.h"
#include "platform/WholeFile.h"
#include "platform/Formats.h"
#include "platform/diagram/Diagram.Image.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Returns the text of a language id through DM; while DM is null the id itself comes back, so a
// caption is never left blank.
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
// Role under which column 0 of each list row keeps the diagram's id; every search for a row by id
// (after sorting, saving, deleting or following a link) reads this role.
constexpr int kIdRole = Qt::UserRole + 1;
} // namespace

// The build steps run before LoadCaptions because it reads widgets they create, such as the search
// box made in buildLayout; the editor starts disabled until a row is opened.
TDiagramPage::TDiagramPage(TState& state, QWidget* parent) : TPage(parent), m_state(state) {
    setObjectName(QStringLiteral("TabDiagram"));
    m_editor = new TDiagramEditor(this);
    buildLayout();
    buildEditorBar();
    buildLeftPanel();
    buildContextMenu();
    // Each bar's height is fixed at its size hint, so the bars keep that height whatever the
    // splitter does.
    for (QToolBar* tb : {ToolBarDiagram, ToolBarDiagram2})
        tb->setFixedHeight(tb->sizeHint().height());
    // Hook that asks for a .dgr file, starting in the folder FileFolders gives for dir, and
    // remembers the choice; a cancelled dialog yields an empty string.
    openDiagramFile = [this](const QString& dir) {
        const QString file = QFileDialog::getOpenFileName(this, QString(), FileFolders::Start(dir),
                                                          QStringLiteral("Archivo de diagrama (*.dgr)"));
        FileFolders::Remember(file);
        return file;
    };
    // Hook for a modal save dialog: ext is the default suffix for a name typed without one, and an
    // empty string comes back when the dialog is cancelled.
    saveFileName = [this](const QString& dir, const QString& filter, const QString& ext) {
        QFileDialog dlg(this, QString(), FileFolders::Start(dir), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(ext);
        // The chosen type gives the extension of a name typed without one.
        connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& f) {
            // For example, choosing "Imagen PNG (*.png)" gives "png", so a typed name "plan" is
            // saved as plan.png.
            const QString suffix = FilterSuffix(f);
            if (!suffix.isEmpty()) dlg.setDefaultSuffix(suffix);
        });
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };
    // Property hook: when editing, the dialog is started on CurDrawId, otherwise on 0 for a new
    // diagram; on cancel it returns false and leaves p untouched, and the title is trimmed.
    m_propertyDialog = [this](bool edit, TDrawProps& p) {
        TFDraw dlg(this);
        dlg.Iniciar(edit, edit ? m_state.CurDrawId : 0);
        if (dlg.exec() != QDialog::Accepted) return false;
        p.IdCate = dlg.IdCate();
        p.Titulo = dlg.Title().trimmed();
        p.Catego = dlg.Category();
        p.ChangeCat = dlg.ChangeCat();
        return true;
    };
    // Hook that edits a class block's text in place: text holds the old value on entry and the new
    // one only when the dialog is accepted.
    classTextDialog = [this](QString& text) {
        TFDataDiagram dlg(this);
        dlg.Iniciar(text);
        if (dlg.exec() != QDialog::Accepted) return false;
        text = dlg.Data();
        return true;
    };
    TDiagram* d = diagram();
    // m_cambioDraw is set while the page itself loads a diagram, so loading never counts as an
    // edit; with no open diagram (id 0) nothing is marked either.
    connect(d, &TDiagram::modified, this, [this] {
        if (!m_cambioDraw && currentId() > 0) setChanged(true);
        // A change may have moved or grown the selected control (a class
        // grown by its members or its font, an undo): the boxes follow it.
        if (!m_cambioDraw && !diagram()->selection().isEmpty())
            guard([this] { ShowSelectionProps(diagram()->selection().first()); });
    });
    // Each diagram signal runs through guard, so an exception in a handler becomes an error
    // message instead of escaping the slot.
    connect(d, &TDiagram::orderedSelectionChanged, this, [this] { guard([this] { onSelectionChanged(); }); });
    connect(d, &TDiagram::controlMouseUp, this,
            [this](QGraphicsItem* it) { guard([&] { onMouseUpOnControl(it); }); });
    // A UML class block gets its text dialog as soon as it is inserted, the same as when it is
    // double-clicked.
    connect(d, &TDiagram::controlInserted, this, [this](QGraphicsItem* it) {
        if (it->type() == ctBlock && static_cast<DBlock*>(it)->isUmlClass())
            guard([&] { classBlockText(static_cast<DBlock*>(it)); });
    });
    connect(d, &TDiagram::controlDoubleClicked, this, [this](QGraphicsItem* it) {
        if (it->type() == ctBlock && static_cast<DBlock*>(it)->isUmlClass())
            guard([&] { classBlockText(static_cast<DBlock*>(it)); });
    });
    // The view's zoom changes are passed on as the page's own signal.
    connect(m_editor->view(), &TDiagramView::zoomChanged, this, &TDiagramPage::zoomChanged);
    LoadCaptions();
    setEditorEnabled(false);
    updateActions();
}

TDiagramPage::~TDiagramPage() = default;

// Anything that escapes Guarded, including values that are not std::exception, ends here as a
// generic error message, so no exception leaves a call made through guard.
void TDiagramPage::guard(const std::function<void()>& f) {
    // The diagram layer may throw what is not a std::exception as well.
    try {
        Guarded(f);
    } catch (...) {
        TDialogs::ShowError(QStringLiteral("Error"));
    }
}

// Each action keeps its language id in the "lngId" property for LoadCaptions, runs its function
// through guard and is registered by name, so action() can look it up later.
QAction* TDiagramPage::makeAction(const QString& name, const QString& lngId, const std::function<void()>& f) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setProperty("lngId", lngId);
    connect(a, &QAction::triggered, this, [this, f] { guard(f); });
    m_actions.insert(name, a);
    return a;
}

// For an unknown name value() yields nullptr; the double-click handler and setLinkImageEnabled
// check for this before using "linkImage".
QAction* TDiagramPage::action(const QString& name) const {
    return m_actions.value(name);
}

// The window's command strip receives the actions in this fixed order; any name that is not
// registered is skipped.
QList<QAction*> TDiagramPage::commands() const {
    QList<QAction*> out;
    for (const char* n : {"navAdd", "navEdit", "navDel", "navImport", "navSave", "navPrint", "exportImage",
                          "exportDGR", "navSettings"})
        if (QAction* a = action(QString::fromLatin1(n))) out << a;
    return out;
}

void TDiagramPage::buildLayout() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    ToolBarDraws = new QToolBar(this);
    ToolBarOverflow::Install(ToolBarDraws);
    ToolBarDraws->setObjectName(QStringLiteral("ToolBarDraws"));
    ToolBarDraws->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarDraws->addAction(makeAction("navAdd", "praAdd", [this] { AddDraw(); }));
    ToolBarDraws->addAction(makeAction("navEdit", "praEdit", [this] { EditDraw(); }));
    ToolBarDraws->addAction(makeAction("navDel", "praDelete", [this] { DeleteDraw(); }));
    ToolBarDraws->addAction(makeAction("navImport", "praImport", [this] { ImportDraw(); }));
    QAction* save = makeAction("navSave", "praSave", [this] { SaveDrawing(); });
    save->setEnabled(false); // nothing edited yet (also with an empty library)
    save->setShortcut(QKeySequence::Save);
    // Ctrl+S fires only while focus is inside this page, so it cannot clash with another page's
    // save shortcut.
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ToolBarDraws->addAction(save);
    ToolBarDraws->addAction(makeAction("navPrint", "praPrint", [this] { PrintPreview(); }));
    ToolBarDraws->addAction(makeAction("exportImage", "praExport", [this] { ExportImage(); }));
    // The empty language id makes LoadCaptions skip this action; its text is set once, here, from
    // docExportDiagram.
    ToolBarDraws->addAction(makeAction("exportDGR", "", [this] { ExportDgr(); }));
    action("exportDGR")->setText(DM->Lng(QStringLiteral("docExportDiagram")));
    ToolBarDraws->addAction(makeAction("navSettings", "praSettings", [this] { EditSettings(); }));
    ToolBarDraws->addSeparator();
    EdSearchDraw = new QLineEdit(this);
    EdSearchDraw->setObjectName(QStringLiteral("EdSearchDraw"));
    EdSearchDraw->setClearButtonEnabled(true);
    EdSearchDraw->setMaximumWidth(260);
    connect(EdSearchDraw, &QLineEdit::returnPressed, this, [this] { guard([this] { SearchDraws(); }); });
    ToolBarDraws->addWidget(EdSearchDraw);
    cbFiltCatDraw = new QComboBox(this);
    cbFiltCatDraw->setObjectName(QStringLiteral("cbFiltCatDraw"));
    cbFiltCatDraw->setMinimumWidth(160);
    // The flag is set while the combo is refilled or reset in code, so those index changes do not
    // each start a search.
    connect(cbFiltCatDraw, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_fFillFiltro) guard([this] { SearchDraws(); });
    });
    ToolBarDraws->addWidget(cbFiltCatDraw);
    top->addWidget(ToolBarDraws);

    auto* split = new QSplitter(Qt::Vertical, this);
    VSTD = new QTreeWidget(split);
    VSTD->setObjectName(QStringLiteral("VSTD"));
    VSTD->setRootIsDecorated(false);
    VSTD->setColumnCount(3);
    VSTD->setHeaderLabels(
        {QStringLiteral("Diagrama"), QStringLiteral("Categoría"), QStringLiteral("Fecha - Hora")});
    VSTD->setColumnWidth(0, 340);
    VSTD->setColumnWidth(1, 180);
    VSTD->setColumnWidth(2, 110);
    VSTD->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    VSTD->header()->setSectionsClickable(true);
    VSTD->setUniformRowHeights(true);
    connect(VSTD->header(), &QHeaderView::sectionClicked, this, [this](int col) {
        // Clicking the sorted column again flips the direction, and any other column starts
        // ascending: two clicks on "Categoría" give ascending, then descending.
        m_sortAsc = (col == m_sortCol) ? !m_sortAsc : true;
        m_sortCol = col;
        // The open diagram's row is found again after the rebuild and made current with signals
        // blocked, so re-sorting does not reopen it.
        const int keep = currentId();
        sortList();
        for (int i = 0; i < VSTD->topLevelItemCount(); ++i)
            if (VSTD->topLevelItem(i)->data(0, kIdRole).toInt() == keep) {
                const QSignalBlocker b(VSTD);
                VSTD->setCurrentItem(VSTD->topLevelItem(i));
            }
    });
    // Opening a diagram may ask about the one being left: a change of the
    // row that comes while the question is open is taken once it is answered.
    connect(VSTD, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        if (!cur) return;
        Settled(0, [this] {
            const LeavingScope leaving(*this);
            // The row is read again when the deferred call runs, so the row that is current at
            // that moment is opened, not necessarily cur.
            if (QTreeWidgetItem* it = VSTD->currentItem()) guard([&] { openDiagram(it->data(0, kIdRole).toInt()); });
        });
    });
    // A double click links the image when the "linkImage" action exists and is enabled; otherwise
    // it opens the property dialog.
    connect(VSTD, &QTreeWidget::itemDoubleClicked, this, [this] {
        guard([this] {
            if (action("linkImage") && action("linkImage")->isEnabled())
                emit linkImageRequested();
            else
                EditDraw();
        });
    });
    // The list's menu: the focused diagram as a figure of the section open
    // on the projects page.
    QAction* linkSection =
        makeAction("linkDrawSection", "praLinkImage", [this] { emit linkDrawSectionRequested(); });
    VSTD->setContextMenuPolicy(Qt::CustomContextMenu);
    // The action is enabled afresh each time the menu opens, and only when both a diagram and a
    // project section are open.
    connect(VSTD, &QWidget::customContextMenuRequested, this, [this, linkSection](const QPoint& pos) {
        linkSection->setEnabled(m_state.CurDrawId > 0 && m_state.CurSectionId > 0);
        QMenu menu(VSTD);
        menu.addAction(linkSection);
        menu.exec(VSTD->viewport()->mapToGlobal(pos));
    });
    auto* editorArea = new QWidget(split);
    auto* ev = new QVBoxLayout(editorArea);
    ev->setContentsMargins(0, 0, 0, 0);
    ev->setSpacing(0);
    ToolBarDiagram = new QToolBar(editorArea);
    ToolBarOverflow::Install(ToolBarDiagram);
    ToolBarDiagram->setObjectName(QStringLiteral("ToolBarDiagram"));
    ToolBarDiagram->setIconSize(QSize(18, 18));
    ev->addWidget(ToolBarDiagram);
    // The second row of the same bar: font, angle, alignment, shadow, link and groups.
    ToolBarDiagram2 = new QToolBar(editorArea);
    ToolBarOverflow::Install(ToolBarDiagram2);
    ToolBarDiagram2->setObjectName(QStringLiteral("ToolBarDiagram2"));
    ToolBarDiagram2->setIconSize(QSize(18, 18));
    ev->addWidget(ToolBarDiagram2);
    // A row with the fixed-width left panel beside the editor, which takes all the remaining
    // width.
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    PanLeftEditor = new QWidget(editorArea);
    PanLeftEditor->setObjectName(QStringLiteral("PanLeftEditor"));
    PanLeftEditor->setFixedWidth(170);
    row->addWidget(PanLeftEditor);
    row->addWidget(m_editor, 1);
    ev->addLayout(row, 1);
    // The list sits above the editor; the stretch factor gives any extra height to the editor,
    // starting at 160 and 600 pixels.
    split->addWidget(VSTD);
    split->addWidget(editorArea);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 600});
    top->addWidget(split, 1);
}

void TDiagramPage::LoadCaptions() {
    // Actions with an empty language id keep the text they were given.
    for (QAction* a : m_actions) {
        const QString id = a->property("lngId").toString();
        if (id.isEmpty()) continue;
        a->setText(DM ? DM->Lng(id) : id);
        a->setToolTip(DM ? DM->LngHint(id) : id);
    }
    EdSearchDraw->setPlaceholderText(lng("edhSearchDiagram"));
    butZoom->setToolTip(lng("praZoom"));
    m_format->loadCaptions();
    // The flag keeps the category combo's handler from searching while the "all" entry is renamed.
    m_fFillFiltro = true;
    if (cbFiltCatDraw->count() > 0) cbFiltCatDraw->setItemText(0, lng("praAll"));
    m_fFillFiltro = false;
    if (shadowSelector) {
        // LngDiagram is padded to 19 entries so that indexes 0 to 18 are valid; an empty entry 3
        // is taken to mean the array was never filled.
        QStringList l = LngDiagram;
        while (l.size() < 19)
            l << QString();
        if (l.at(3).isEmpty()) {
            // The main window fills the array; standalone the page reads the same ids.
            const char* ids[] = {"praSave",
                                 "praCancel",
                                 "docShadowColor",
                                 "docShadow",
                                 "docNoShadow",
                                 "",
                                 "docShadowSettings",
                                 "objBlock",
                                 "objLibrary",
                                 "objData",
                                 "docTitle",
                                 "hgrCategory",
                                 "infCaptionBlockEmpty",
                                 "docFitToWindow",
                                 "docColumns",
                                 "docPages",
                                 "docContinuos",
                                 "docPageWidth",
                                 "docTwoPages"};
            // Entry 5 has an empty id, so its slot stays an empty string.
            for (int i = 0; i < 19; ++i)
                l[i] = *ids[i] ? lng(ids[i]) : QString();
            LngDiagram = l;
        }
        shadowSelector->ApplyLng(LngDiagram);
    }
}

// ---------------------------------------------------------------- list

void TDiagramPage::FillDrawCategories() {
    guard([&] { doFillDrawCategories(); });
}

// The selected category id is kept across the refill; if that category is gone, findData gives -1
// and the filter falls back to index 0, "all", whose data is 0.
void TDiagramPage::doFillDrawCategories() {
    if (!DM) return;
    m_fFillFiltro = true;
    const int keep = cbFiltCatDraw->currentData().toInt();
    cbFiltCatDraw->clear();
    cbFiltCatDraw->addItem(lng("praAll"), 0);
    for (const auto& c : TDrawData::Categories(DM->Db()))
        cbFiltCatDraw->addItem(c.second, c.first);
    const int idx = cbFiltCatDraw->findData(keep);
    cbFiltCatDraw->setCurrentIndex(idx >= 0 ? idx : 0);
    m_fFillFiltro = false;
}

void TDiagramPage::SearchDraws() {
    guard([&] { doSearchDraws(); });
}

// An empty search box gives mode 0 (list everything) and any text gives mode 1; the category
// combo's data supplies idCat, 0 for "all".
void TDiagramPage::doSearchDraws() {
    const QString text = EdSearchDraw->text();
    LoadDraws(text, text.isEmpty() ? 0 : 1, cbFiltCatDraw->currentData().toInt());
}

// m_rows keeps the rows in the order the database returned them; sorting and every rebuild of the
// tree start from this copy.
void TDiagramPage::fillList(const QList<TTData>& rows) {
    m_rows = rows;
    sortList();
}

// Sorting works on a copy, so m_rows keeps the database order; with m_sortCol at -1 that order is
// shown unchanged.
void TDiagramPage::sortList() {
    QList<TTData> rows = m_rows;
    if (m_sortCol >= 0) {
        const int col = m_sortCol;
        // Compare as the list does: the greater value first in an ascending sort.
        auto cmp = [col](const TTData& a, const TTData& b) {
            int r = 0;
            if (col == 2)
                r = a.Fecha > b.Fecha ? -1 : a.Fecha < b.Fecha ? 1 : 0;
            else {
                const int c = QString::compare(col == 0 ? a.Titulo : a.Catego, col == 0 ? b.Titulo : b.Catego,
                                               Qt::CaseSensitive);
                r = c > 0 ? -1 : c < 0 ? 1 : 0;
            }
            return r;
        };
        // A stable sort keeps rows with equal keys in database order, so equal titles do not swap
        // on each click.
        std::stable_sort(rows.begin(), rows.end(), [&](const TTData& a, const TTData& b) {
            return m_sortAsc ? cmp(a, b) < 0 : cmp(a, b) > 0;
        });
    }
    // Signals are blocked while the tree is cleared and refilled, so the rebuild does not open the
    // rows it creates.
    const QSignalBlocker block(VSTD);
    VSTD->clear();
    for (const TTData& d : rows) {
        auto* it = new QTreeWidgetItem(VSTD);
        it->setText(0, d.Titulo);
        it->setText(1, d.Catego);
        // A date of 0 or less shows an empty cell instead of a formatted one.
        it->setText(2, d.Fecha > 0 ? FormatDateTime(QStringLiteral("dd-mm-yyyy HH:nn"), d.Fecha) : QString());
        it->setTextAlignment(2, Qt::AlignCenter);
        it->setData(0, kIdRole, d.Id);
        it->setSizeHint(0, QSize(0, 18));
    }
}

void TDiagramPage::LoadDraws(const QString& text, int mode, int idCat) {
    guard([&] { doLoadDraws(text, mode, idCat); });
}

// Categories are filled first when the combo is still empty; making the first row current, with
// signals on, opens it through currentItemChanged.
void TDiagramPage::doLoadDraws(const QString& text, int mode, int idCat) {
    if (!DM) return;
    if (cbFiltCatDraw->count() == 0) FillDrawCategories();
    fillList(TDrawData::List(DM->Db(), text, mode, idCat));
    if (VSTD->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = VSTD->topLevelItem(0);
        VSTD->setCurrentItem(first);
        VSTD->scrollToItem(first);
        VSTD->setFocus();
    }
    // Marks the list as read, so that Activate does not read it again on later showings.
    m_readedDraw = true;
    updateActions();
}

// ---------------------------------------------------------------- current diagram

int TDiagramPage::currentId() const {
    return m_state.CurDrawId;
}

// The save action's enabled state is the single record of unsaved edits; setChanged keeps
// DrawChanged in step with it.
bool TDiagramPage::changed() const {
    return action("navSave")->isEnabled();
}

void TDiagramPage::setChanged(bool on) {
    // A read-only diagram can never become changed, so it is never offered for saving.
    if (on && diagram()->readOnly()) on = false;
    // Nothing is emitted when the state does not change, so repeated modified signals cost
    // nothing.
    if (action("navSave")->isEnabled() == on) return;
    action("navSave")->setEnabled(on);
    m_state.DrawChanged = on;
    emit changedChanged(on);
    emit commandsChanged();
}

void TDiagramPage::setEditorEnabled(bool on) {
    m_editor->setEnabled(on);
    ToolBarDiagram->setEnabled(on);
    ToolBarDiagram2->setEnabled(on);
    PanLeftEditor->setEnabled(on);
}

void TDiagramPage::clearEditor() {
    // Loading an empty byte array leaves an empty diagram.
    diagram()->load(QByteArray());
    m_editor->refreshSettings();
}

void TDiagramPage::openDiagram(int id) {
    // Reopening the diagram that is already open does nothing, which keeps its edits and avoids a
    // second question.
    if (id == m_state.CurDrawId) return;
    if (!CheckChangesDrawing()) {
        // The edits could not be saved: the current diagram stays.
        const QSignalBlocker b(VSTD);
        // The row of the diagram that stays open becomes current again, with signals blocked, so
        // the list matches the editor.
        for (int i = 0; i < VSTD->topLevelItemCount(); ++i)
            if (VSTD->topLevelItem(i)->data(0, kIdRole).toInt() == m_state.CurDrawId)
                VSTD->setCurrentItem(VSTD->topLevelItem(i));
        return;
    }
    // The flag stays set until loading is done, so the modified signals that loading emits do not
    // mark the diagram as changed.
    m_cambioDraw = true;
    m_state.CurDrawId = id;
    // Another diagram: not the one a section figure was opened on.
    m_linkedDrawToProject = false;
    bool foreign = false;
    {
        const auto blob = TDrawData::Drawing(DM->Db(), id);
        // A missing or empty drawing gives an empty editor; a drawing the loader reports as
        // Foreign is remembered and announced only after the page is fully set up.
        if (!blob || blob->isEmpty())
            clearEditor();
        else
            foreign = diagram()->load(*blob) == DLoadResult::Foreign;
    }
    m_editor->refreshSettings();
    // A newly opened diagram always starts scrolled to its top-left corner.
    m_editor->view()->horizontalScrollBar()->setValue(0);
    m_editor->view()->verticalScrollBar()->setValue(0);
    const QString name = TDrawData::Name(DM->Db(), id);
    setEditorEnabled(true);
    setChanged(false);
    m_cambioDraw = false;
    updateActions();
    emit commandsChanged();
    emit statusChanged();
    emit captionChanged(kMsgCaption + QStringLiteral(" -> ") + lng("moDiagrams") + QStringLiteral(": ") +
                        name);
    if (foreign) TDialogs::ShowInfo(lng("infForeignDrawing"), true);
    else if (diagram()->flattened()) TDialogs::ShowInfo(lng("infDiagramFlattened"), true);
}

// Returning true lets the caller go on. When closing, a result of 2 returns false and keeps
// everything, 6 saves, and any other result drops the edits; otherwise yes saves and no drops the
// edits.
bool TDiagramPage::CheckChangesDrawing(bool closing) {
    // Text still being typed in a block belongs to this diagram: it is asked about with the rest.
    CommitOpenEdit();
    if (!changed() || m_state.CurDrawId <= 0) return true;
    if (closing) {
        const int r = TDialogs::ShowQuestionCancel(kMsgCaption, lng("infChangesDrawing"));
        if (r == 2) return false;
        if (r == 6) return SaveDrawing();
        setChanged(false);
        return true;
    }
    if (TDialogs::ShowQuestion(kMsgCaption, lng("infChangesDrawing"))) return SaveDrawing();
    setChanged(false);
    return true;
}

bool TDiagramPage::SaveDrawing() {
    // With no open diagram or no DM there is nothing to store, and the caller may go on.
    if (m_state.CurDrawId <= 0 || !DM) return true;
    CommitOpenEdit();
    // A diagram that could not be read is never written back.
    if (diagram()->readOnly()) {
        setChanged(false);
        return true;
    }
    // One timestamp is used for the database, m_rows and the list cell, so all three show the same
    // moment.
    const double savedAt = Clock::nowDays();
    try {
        TDrawData::SaveDrawing(DM->Db(), m_state.CurDrawId, diagram()->save(), savedAt);
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        // The edits stay, and so does the question about them.
        return false; // the edits stay, and so does the question about them
    }
    // When the diagram was opened from a section figure, the figure file in the project folder is
    // redrawn; a name that SafePath refuses throws inside guard and is shown as an error, but the
    // save itself still counts as done.
    if (m_linkedDrawToProject && m_state.CurSectionId > 0) {
        guard([this] {
            const auto figure = TDrawData::FigureName(DM->Db(), m_state.CurDrawId, m_state.CurSectionId);
            // If the section no longer has a figure for this diagram, the link is dropped and
            // later saves skip this step.
            m_linkedDrawToProject = figure.has_value();
            if (figure) {
                const QString file = SafePath::InFolder(m_state.pathCurPro, *figure);
                if (file.isEmpty()) throw std::runtime_error(SafePath::RefusedText(*figure).toStdString());
                AdjustDiagramPng(*diagram(), file);
                emit sectionFigureRefreshed(file);
            }
        });
    }
    // The saved diagram's row: while the list switches to another diagram the
    // selected row is already the next one.
    for (TTData& r : m_rows)
        if (r.Id == m_state.CurDrawId) r.Fecha = savedAt;
    // The row is found by id rather than by current row, because the current row may already be
    // the next diagram.
    for (int i = 0; i < VSTD->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* it = VSTD->topLevelItem(i); it->data(0, kIdRole).toInt() == m_state.CurDrawId)
            it->setText(2, FormatDateTime(QStringLiteral("dd-mm-yyyy HH:nn"), savedAt));
    emit homeListStale();
    setChanged(false);
    return true;
}

void TDiagramPage::AddDraw() {
    guard([&] { doAddDraw(); });
}

// Unsaved edits are settled before the dialog opens; a missing hook or a cancelled dialog adds
// nothing.
void TDiagramPage::doAddDraw() {
    if (!DM || !CheckChangesDrawing()) return;
    TDrawProps p;
    if (!m_propertyDialog || !m_propertyDialog(false, p)) return;
    const int id = TDrawData::Append(DM->Db(), p.IdCate, p.Titulo);
    TTData row;
    row.Id = id;
    row.IdCat = p.IdCate;
    row.Titulo = p.Titulo;
    // The dialog's category text is used when it has one; otherwise the name is read from the
    // database by id.
    row.Catego = p.Catego.isEmpty() ? TDrawData::CategoryName(DM->Db(), p.IdCate) : p.Catego;
    row.Fecha = Clock::nowDays();
    // The new row is added to m_rows and re-sorted instead of reading the whole list again.
    m_rows << row;
    sortList();
    for (int i = 0; i < VSTD->topLevelItemCount(); ++i)
        if (VSTD->topLevelItem(i)->data(0, kIdRole).toInt() == id)
            VSTD->setCurrentItem(VSTD->topLevelItem(i));
    // CurDrawId is set directly and the editor cleared, because a new diagram has no drawing
    // stored yet.
    m_state.CurDrawId = id;
    clearEditor();
    setEditorEnabled(true);
    setChanged(false);
    m_linkedDrawToProject = false;
    updateActions();
    emit homeListStale();
    // Categories are read again only when the dialog created a new one.
    if (p.ChangeCat) FillDrawCategories();
}

void TDiagramPage::EditDraw() {
    guard([&] { doEditDraw(); });
}

// The dialog is prefilled from the m_rows entry of the current row; after the update, both that
// entry and the row's three cells are rewritten, and the date becomes now.
void TDiagramPage::doEditDraw() {
    QTreeWidgetItem* cur = VSTD->currentItem();
    if (!cur || !DM) return;
    const int id = cur->data(0, kIdRole).toInt();
    TDrawProps p;
    for (const TTData& r : m_rows)
        if (r.Id == id) {
            p.IdCate = r.IdCat;
            p.Titulo = r.Titulo;
            p.Catego = r.Catego;
        }
    if (!m_propertyDialog || !m_propertyDialog(true, p)) return;
    TDrawData::UpdateProps(DM->Db(), id, p.IdCate, p.Titulo);
    for (TTData& r : m_rows)
        if (r.Id == id) {
            r.IdCat = p.IdCate;
            r.Titulo = p.Titulo;
            r.Catego = p.Catego.isEmpty() ? TDrawData::CategoryName(DM->Db(), p.IdCate) : p.Catego;
            r.Fecha = Clock::nowDays();
            cur->setText(0, r.Titulo);
            cur->setText(1, r.Catego);
            cur->setText(2, FormatDateTime(QStringLiteral("dd-mm-yyyy HH:nn"), r.Fecha));
        }
    emit captionChanged(kMsgCaption + QStringLiteral(" -> ") + lng("moDiagrams") + QStringLiteral(": ") +
                        p.Titulo);
    if (p.ChangeCat) FillDrawCategories();
    emit homeListStale();
}

void TDiagramPage::DeleteDraw() {
    guard([&] { doDeleteDraw(); });
}

// Nothing happens unless a row is current and the user confirms the removal.
void TDiagramPage::doDeleteDraw() {
    QTreeWidgetItem* cur = VSTD->currentItem();
    if (!cur || !DM) return;
    if (!TDialogs::ShowQuestion(kMsgCaption, lng("queRemoveDiagram"))) return;
    // What was being typed goes with the diagram.
    m_editor->view()->cancelTextEdit();
    const int id = cur->data(0, kIdRole).toInt();
    const int idx = VSTD->indexOfTopLevelItem(cur);
    // A database error is shown and the list, the editor and CurDrawId all stay as they were.
    try {
        TDrawData::Delete(DM->Db(), id);
    } catch (const SqlError& e) {
        TDialogs::ShowError(e.message());
        return;
    }
    // The deleted diagram's edits are dropped, so they are not asked about when the neighbour
    // opens.
    setChanged(false);
    // The row above is preferred, and the row below is used when the first row was deleted:
    // deleting row 0 of 3 picks row 1; deleting the only row gives null.
    QTreeWidgetItem* neighbour = idx > 0 ? VSTD->topLevelItem(idx - 1) : VSTD->topLevelItem(idx + 1);
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [id](const TTData& r) { return r.Id == id; }),
                 m_rows.end());
    {
        // The list makes another row current on its own when the current one
        // goes: none is current until the neighbour is chosen below, so that
        // choosing it opens it.
        const QSignalBlocker b(VSTD);
        delete cur;
        VSTD->setCurrentItem(nullptr);
    }
    // Setting CurDrawId to 0 makes openDiagram treat the neighbour as a new diagram with nothing
    // to ask about.
    m_state.CurDrawId = 0;
    setEditorEnabled(false);
    if (neighbour) {
        VSTD->setCurrentItem(neighbour);
        neighbour->setSelected(true);
    } else {
        clearEditor();
    }
    updateActions();
    // Without a diagram left, the window's commands on it go off.
    emit commandsChanged();
    emit statusChanged();
    emit homeListStale();
}

void TDiagramPage::ImportDraw(const QString& fileIn) {
    guard([&] { doImportDraw(fileIn); });
}

// Import replaces the contents of the open diagram, so a diagram must be open; confirmation is
// asked only when it already has 3 or more controls.
void TDiagramPage::doImportDraw(const QString& fileIn) {
    if (m_state.CurDrawId <= 0) return;
    CommitOpenEdit();
    if (diagram()->controlCount() >= 3 && !TDialogs::ShowQuestion(kMsgCaption, lng("infReplaceDraw"))) return;
    // The folder is created so the file dialog can start in it.
    QDir().mkpath(Opciones.pathDrawSamples);
    const QString file = fileIn.isEmpty() ? openDiagramFile(Opciones.pathDrawSamples) : fileIn;
    if (file.isEmpty()) return;
    QFile f(file);
    QByteArray data;
    // A file that cannot be opened leaves data empty and goes to the same format check.
    if (f.open(QIODevice::ReadOnly)) data = f.readAll();
    if (!TDiagram::isOurFormat(data)) {
        TDialogs::ShowError(lng("infNoDiagramFile") + QStringLiteral("\n") + file);
        return;
    }
    m_cambioDraw = true;
    diagram()->load(data);
    m_editor->refreshSettings();
    m_cambioDraw = false;
    // Imported contents are marked changed and are stored only when the diagram is saved.
    setChanged(true);
    updateActions();
    if (diagram()->flattened()) TDialogs::ShowInfo(lng("infDiagramFlattened"), true);
}

void TDiagramPage::ExportImage(const QString& fileIn) {
    guard([&] { doExportImage(fileIn); });
}

// Takes the text after "(*." up to the first space, semicolon or ")": "Mapa de bits (*.bmp)" gives
// "bmp", and "X (*.a *.b)" gives "a". A filter without "(*." gives an empty string, and one with
// no end character gives the rest of the string.
QString FilterSuffix(const QString& filter) {
    const int star = filter.indexOf(QLatin1String("(*."));
    if (star < 0) return {};
    const int end = filter.indexOf(QRegularExpression(QStringLiteral("[ ;)]")), star + 3);
    return filter.mid(star + 3, end < 0 ? -1 : end - star - 3);
}

void TDiagramPage::doExportImage(const QString& fileIn) {
    if (m_state.CurDrawId <= 0) return;
    CommitOpenEdit();
    QString file =
        fileIn.isEmpty()
            ? saveFileName(
                  m_imageFolder,
                  QStringLiteral("Imagen PNG (*.png);;Mapa de bits (*.bmp);;Gráfico vectorial SVG (*.svg)"),
                  QStringLiteral("png"))
            : fileIn;
    if (file.isEmpty()) return;
    // The next picture is offered the folder of this one.
    if (fileIn.isEmpty()) m_imageFolder = QFileInfo(file).absolutePath();
    // A name without a suffix gets .png: "plano" becomes "plano.png".
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
    // The writer knows png, bmp and svg in lower case only: other names get a message, not silence.
    const QFileInfo fi(file);
    const QString suffix = fi.suffix().toLower();
    // Only a known suffix written in other case, such as "plan.PNG", takes this path; unknown
    // suffixes go to the writer and get its message.
    if (fi.suffix() != suffix && (suffix == u"png" || suffix == u"bmp" || suffix == u"svg")) {
        // Written under a lower-case name beside it, then given the name the user chose.
        const QString part =
            fi.path() + QStringLiteral("/.") + fi.completeBaseName() + QStringLiteral(".part.") + suffix;
        ExportDiagramImage(*diagram(), part);
        // The old file is removed first, because QFile::rename does not overwrite an existing
        // file.
        QFile::remove(file);
        if (!QFile::rename(part, file)) {
            QFile::remove(part);
            // The exception is shown by guard, as in every call made through it.
            throw std::runtime_error(
                QStringLiteral("No se ha podido escribir el archivo %1").arg(file).toStdString());
        }
        return;
    }
    bool known = false;
    try {
        known = ExportDiagramImage(*diagram(), file);
    } catch (const std::exception& e) {
        // The writer's own sentence (its cause: a full disk, a missing folder) follows.
        const QString cause = QString::fromUtf8(e.what());
        TDialogs::ShowError(lng("infWriteFileFailed") + QStringLiteral("\n") + file +
                            (cause.isEmpty() ? QString() : QStringLiteral("\n") + cause));
        return;
    }
    // The writer returns false for a suffix it does not handle, and the user is told which file
    // was refused.
    if (!known) TDialogs::ShowError(lng("infDiagramImageFormat") + QStringLiteral("\n") + file);
}

void TDiagramPage::ExportDgr(const QString& fileIn) {
    guard([&] { doExportDgr(fileIn); });
}

// The file gets the same bytes that are stored in the database; a name without a suffix gets .dgr,
// and a write error is thrown for guard to show.
void TDiagramPage::doExportDgr(const QString& fileIn) {
    if (m_state.CurDrawId <= 0) return;
    CommitOpenEdit();
    QDir().mkpath(Opciones.pathDrawExport);
    QString file = fileIn.isEmpty()
                       ? saveFileName(Opciones.pathDrawExport, QStringLiteral("Archivo de diagrama (*.dgr)"),
                                      QStringLiteral("dgr"))
                       : fileIn;
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".dgr");
    QString error;
    if (!WholeFile::Write(file, diagram()->save(), &error)) throw std::runtime_error(error.toStdString());
}

void TDiagramPage::PrintPreview() {
    guard([&] { doPrintPreview(); });
}

// Pending block text is committed first, so the preview shows it.
void TDiagramPage::doPrintPreview() {
    if (m_state.CurDrawId <= 0) return;
    CommitOpenEdit();
    TfmDiagramPreviewM preview(this);
    preview.SetDiagram(diagram());
    preview.exec();
}

void TDiagramPage::EditSettings() {
    guard([&] { doEditSettings(); });
}

void TDiagramPage::doEditSettings() {
    // Read-only diagrams keep their settings; accepted settings are applied to the view and mark
    // the diagram as changed.
    if (m_state.CurDrawId <= 0 || diagram()->readOnly()) return;
    TFSetDraw dlg(this);
    dlg.Iniciar(diagram()->settings());
    if (dlg.exec() != QDialog::Accepted) return;
    diagram()->setSettings(dlg.Result());
    m_editor->refreshSettings();
    setChanged(true);
}

void TDiagramPage::OpenLinkedDiagram(const QString& text) {
    guard([&] { doOpenLinkedDiagram(text); });
}

void TDiagramPage::doOpenLinkedDiagram(const QString& text) {
    bool ok = false;
    // The text must be a whole number once trimmed: " 12 " opens diagram 12, and "abc" does
    // nothing.
    const int id = text.trimmed().toInt(&ok);
    if (!ok) return;
    auto rowOf = [this](int id) -> QTreeWidgetItem* {
        for (int i = 0; i < VSTD->topLevelItemCount(); ++i)
            if (VSTD->topLevelItem(i)->data(0, kIdRole).toInt() == id) return VSTD->topLevelItem(i);
        return nullptr;
    };
    // The list is reloaded unfiltered only when the row is not shown but the diagram exists in the
    // database; the flag keeps the cleared filters from starting a search.
    if (!rowOf(id) && DM && SectionInsert::DrawExists(DM->Db(), id)) {
        // A search or a category hides the diagram: the whole list is shown
        // again, so that the diagram opened is the one asked for.
        m_fFillFiltro = true;
        EdSearchDraw->clear();
        if (cbFiltCatDraw->count() > 0) cbFiltCatDraw->setCurrentIndex(0);
        m_fFillFiltro = false;
        fillList(TDrawData::List(DM->Db(), QString(), 0, 0));
    }
    VSTD->clearSelection();
    if (QTreeWidgetItem* it = rowOf(id)) {
        // Making the row current opens it through currentItemChanged; the editor is enabled here
        // only when the diagram is already open, otherwise openDiagram enables it. An id without a
        // row does nothing.
        VSTD->setCurrentItem(it);
        it->setSelected(true);
        VSTD->setFocus();
        ToolBarDiagram->setEnabled(true);
        ToolBarDiagram2->setEnabled(true);
        m_editor->setEnabled(m_state.CurDrawId == id);
        return;
    }
}

void TDiagramPage::setLinkImageEnabled(bool on) {
    if (QAction* a = action("linkImage")) a->setEnabled(on);
}

// Only Import is handled; returning false for every other command leaves it to the caller.
bool TDiagramPage::RunCommand(TStripCommand command) {
    if (command != TStripCommand::Import) return false;
    ImportDraw();
    return true;
}

void TDiagramPage::Export(const QString& kind) {
    if (kind == QLatin1String("exportImage")) ExportImage();
    else if (kind == QLatin1String("exportDiagram")) ExportDgr();
}

// Add and settings are always offered; every other command needs an open diagram, and save also
// needs unsaved edits.
TPageCommands TDiagramPage::Commands() const {
    TPageCommands c;
    c.add = true;
    c.settings = true;
    const bool open = m_state.CurDrawId > 0;
    c.edit = c.del = c.print = c.import = open;
    c.save = open && m_state.DrawChanged;
    if (open) c.exports = {QStringLiteral("exportImage"), QStringLiteral("exportDiagram")};
    return c;
}

TPageStatus TDiagramPage::Status() const {
    TPageStatus s;
    // Only an open diagram puts its name in status field 4.
    if (m_state.CurDrawId > 0) s.text4 = TDrawData::Name(DM->Db(), m_state.CurDrawId);
    return s;
}

void TDiagramPage::Activate() {
    // Only the first showing reads the categories and the list; later showings keep the list as it
    // is.
    if (!readedDraw()) {
        FillDrawCategories();
        LoadDraws(QString(), 0, -1);
    }
}

int TDiagramPage::Zoom() const { return editor()->view()->zoom(); }
// Resets the view to 100 percent zoom.
void TDiagramPage::ResetZoom() { editor()->view()->setZoom(100); }
