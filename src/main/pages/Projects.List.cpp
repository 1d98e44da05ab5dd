// The project list tab of the main window.
#include "assistant/Editors.Sources.h"
#include "editors/shared/Editors.Props.h"
#include "platform/Dialogs.h"
#include "foundation/Project.Templates.h"
#include "foundation/Select.Template.h"
#include "platform/Query.h"
#include "foundation/UDM.h"
#include "main/document/Document.Generate.h"
#include "main/pages/Document.Job.h"
#include "foundation/SharedTexts.h"
#include "main/pages/Icons.h"
#include "main/data/Projects.Core.h"
#include "main/pages/Projects.Page.h"
#include "main/pages/Section.Editor.h"
#include "platform/Formats.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// Item data roles in column 0 of a project row. The creation and modification dates are kept here
// as raw day counts, so that sorting compares numbers rather than the formatted text.
enum ProRole { RoleId = Qt::UserRole, RoleState, RoleIdCat, RoleCrea, RoleModi };

// A day count of zero has no date and shows as an empty cell. Any other value is formatted as
// day-month-year with hours and minutes.
QString listDate(double days) { return days == 0 ? QString() : FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn"), days); }

// Items of the project list sort as the list always did: the first click on a
// column shows the greatest values first.
class ProjectItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The comparison is inverted: it returns true when this row is the greater one. An ascending
    // sort therefore puts the greatest values on top. For example, a first click on the creation
    // column sorts ascending and shows the newest project first.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Columns 3 and 4 compare the stored day counts from their roles, because the
        // day-month-year text would not sort by date.
        if (col == 3 || col == 4) {
            const int role = col == 3 ? RoleCrea : RoleModi;
            return data(0, role).toDouble() > other.data(0, role).toDouble();
        }
        // Every other column compares its text case-sensitively, with the same inversion.
        return text(col).compare(other.text(col), Qt::CaseSensitive) > 0;
    }
};

// What the project dialog holds, as the row takes it.
ProjectFields fieldsOf(TFProject& dlg) {
    // Only the dialog's project fields are copied. Dates are not part of ProjectFields; the
    // callers supply them.
    ProjectFields f;
    f.IdCat = dlg.IdCate();
    f.State = dlg.State();
    f.Code = dlg.Code();
    f.Version = dlg.Version();
    f.Name = dlg.Title();
    f.Coment = dlg.Comment();
    f.Author = dlg.Author();
    return f;
}

TTPro rowOf(int id, const ProjectFields& f, const QString& catego) {
    // The dates are left unset. EditProject fills them in from the existing row and the current
    // time before the row is shown.
    TTPro r;
    r.Id = id;
    r.State = static_cast<qint16>(f.State);
    r.IdCat = f.IdCat;
    r.Codigo = f.Code;
    r.Titulo = f.Name;
    r.Catego = catego;
    r.Version = f.Version;
    return r;
}

// Writes a whole row, both the values that sorting uses (roles) and the visible texts, so the same
// function serves both filling the list and refreshing a row after an edit.
void fillProjectItem(QTreeWidgetItem* it, const TTPro& r) {
    it->setData(0, RoleId, r.Id);
    it->setData(0, RoleState, r.State);
    it->setData(0, RoleIdCat, r.IdCat);
    it->setData(0, RoleCrea, r.FechaCrea);
    it->setData(0, RoleModi, r.FechaModi);
    it->setText(0, r.Codigo);
    it->setText(1, r.Titulo);
    it->setText(2, r.Catego);
    it->setText(3, listDate(r.FechaCrea));
    it->setText(4, listDate(r.FechaModi));
    it->setText(5, r.Version);
    // A state of 1 takes image 16; any other state takes image 17. ToggleProjectState uses the
    // same rule.
    it->setIcon(0, Icons::Image(r.State == 1 ? 16 : 17));
    for (int c : {0, 3, 4, 5}) it->setTextAlignment(c, Qt::AlignCenter);
}
} // namespace

// The page is a vertical splitter. At the top is a tab widget holding the project list (tab 0) and
// the current project's section tree (tab 1). At the bottom is the editor host, which starts with
// a placeholder label.
void TProjectsPage::buildLayout() {
    setObjectName(QStringLiteral("TabProject"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_proSplitter = new QSplitter(Qt::Vertical, this);
    m_proSplitter->setObjectName(QStringLiteral("ProSplitter"));
    lay->addWidget(m_proSplitter);

    m_listPanelPro = new QWidget;
    m_listPanelPro->setObjectName(QStringLiteral("PanListPro"));
    auto* listLay = new QVBoxLayout(m_listPanelPro);
    listLay->setContentsMargins(0, 0, 0, 0);
    RzPagePro = new QTabWidget(m_listPanelPro);
    RzPagePro->setObjectName(QStringLiteral("RzPagePro"));
    listLay->addWidget(RzPagePro);

    // Tab 0: project list with its search bar.
    auto* tabProjects = new QWidget;
    tabProjects->setObjectName(QStringLiteral("TabProjects"));
    auto* pl = new QVBoxLayout(tabProjects);
    pl->setContentsMargins(2, 2, 2, 2);
    m_searchBarPro = new QWidget(tabProjects);
    m_searchBarPro->setObjectName(QStringLiteral("SearchBarPro"));
    auto* sb = new QHBoxLayout(m_searchBarPro);
    sb->setContentsMargins(0, 0, 0, 0);
    EdSearchPro = new QLineEdit(m_searchBarPro);
    EdSearchPro->setObjectName(QStringLiteral("EdSearchPro"));
    EdSearchPro->setClearButtonEnabled(true);
    cbFiltCatPro = new QComboBox(m_searchBarPro);
    cbFiltCatPro->setObjectName(QStringLiteral("cbFiltCatPro"));
    cbFiltCatPro->setMinimumWidth(180);
    sb->addWidget(EdSearchPro, 1);
    sb->addWidget(cbFiltCatPro);
    pl->addWidget(m_searchBarPro);
    // The search bar starts hidden and is shown by the page's Search strip command.
    m_searchBarPro->setVisible(false);
    connect(EdSearchPro, &QLineEdit::returnPressed, this, [this] { Guarded([this] { SearchProjects(); }); });
    // fFillFiltro is set while the category combo is filled or reset from code. During that time
    // an index change must not start a search of its own.
    connect(cbFiltCatPro, &QComboBox::currentIndexChanged, this, [this] {
        if (!fFillFiltro) Guarded([this] { SearchProjects(); });
    });

    VSTP = new QTreeWidget(tabProjects);
    VSTP->setObjectName(QStringLiteral("VSTP"));
    VSTP->setColumnCount(6);
    VSTP->setRootIsDecorated(false);
    VSTP->setUniformRowHeights(true);
    VSTP->setAlternatingRowColors(true);
    VSTP->setContextMenuPolicy(Qt::CustomContextMenu);
    const int widths[] = {120, 360, 150, 125, 125, 80};
    for (int i = 0; i < 6; ++i) VSTP->setColumnWidth(i, widths[i]);
    VSTP->header()->setSectionsClickable(true);
    VSTP->header()->setStretchLastSection(false);
    VSTP->header()->setSortIndicatorShown(false);
    pl->addWidget(VSTP);
    RzPagePro->addTab(tabProjects, QString());
    // A row change goes through Settled under the HeldProject kind. While the page is leaving its
    // item, only the last row change is kept, and it runs once the page has settled.
    connect(VSTP, &QTreeWidget::currentItemChanged, this, [this] { Settled(HeldProject, [this] { VSTPFocusChanged(); }); });
    connect(VSTP, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { EditProject(); }); });
    // Only columns 0 to 4 sort. A click on any other column, such as the version column, would
    // leave the header's arrow on that column, so the arrow is put back.
    connect(VSTP->header(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (col < 0 || col > 4) {
            // The header moved its arrow to the clicked column: it goes back to the sorted one.
            VSTP->header()->setSortIndicatorShown(FSortColPro >= 0);
            if (FSortColPro >= 0)
                VSTP->header()->setSortIndicator(FSortColPro, FSortDirPro == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                : Qt::AscendingOrder);
            return;
        }
        // A click on a new column starts with the ascending order, which shows the greatest values
        // first. A repeated click on the same column flips the order.
        if (col != FSortColPro) {
            FSortColPro = col;
            FSortDirPro = Qt::AscendingOrder;
        } else {
            FSortDirPro = FSortDirPro == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
        VSTP->sortItems(FSortColPro, FSortDirPro);
        VSTP->header()->setSortIndicatorShown(true);
        VSTP->header()->setSortIndicator(FSortColPro, FSortDirPro == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                        : Qt::AscendingOrder);
        // The selected project stays selected and in view.
        if (QTreeWidgetItem* cur = VSTP->currentItem()) {
            cur->setSelected(true);
            VSTP->scrollToItem(cur);
        }
    });
    PopProject = new QMenu(this);
    PopProject->setObjectName(QStringLiteral("PopProject"));
    PopProject->addAction(act("menuState"));
    QAction* regen = PopProject->addAction(QStringLiteral("Regenerar todo el proyecto"));
    regen->setObjectName(QStringLiteral("menuRegenerate"));
    connect(regen, &QAction::triggered, this, [this] { Guarded([this] { RegenerateProject(); }); });
    QAction* fuentes = PopProject->addAction(QStringLiteral("Fuentes de código..."));
    fuentes->setObjectName(QStringLiteral("menuFuentes"));
    connect(fuentes, &QAction::triggered, this, [this] {
        Guarded([this] {
            if (m_state.CurProjectId <= 0) return;
            TFSources dlg(this);
            dlg.Iniciar(m_state.CurProjectId);
            dlg.exec();
        });
    });
    connect(VSTP, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The state item of the popup is updated for the focused row before the menu opens.
        PopProjectPopup();
        PopProject->popup(VSTP->viewport()->mapToGlobal(pos));
    });

    // Tab 1: section tree with its side tool bar.
    auto* tabCur = new QWidget;
    tabCur->setObjectName(QStringLiteral("TabCurProject"));
    auto* cl = new QHBoxLayout(tabCur);
    cl->setContentsMargins(2, 2, 2, 2);
    VSTS = new QTreeWidget(tabCur);
    VSTS->setObjectName(QStringLiteral("VSTS"));
    VSTS->setColumnCount(3);
    VSTS->setColumnWidth(0, 420);
    VSTS->setColumnWidth(1, 220);
    VSTS->setColumnWidth(2, 120);
    VSTS->setUniformRowHeights(true);
    VSTS->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree's expansion branches are drawn in column 1, not in column 0.
    VSTS->setTreePosition(1);
    cl->addWidget(VSTS, 1);
    auto* secBar = new QToolBar(tabCur);
    ToolBarOverflow::Install(secBar);
    secBar->setObjectName(QStringLiteral("SecToolBar"));
    secBar->setOrientation(Qt::Vertical);
    secBar->setIconSize(QSize(20, 20));
    secBar->addAction(act("secUp"));
    secBar->addAction(act("secDown"));
    cl->addWidget(secBar);
    RzPagePro->addTab(tabCur, QString());
    // The project id is captured when the change happens. A change held while the page left a
    // section is dropped if another project became current in the meantime, because the tree then
    // shows other sections.
    connect(VSTS, &QTreeWidget::currentItemChanged, this, [this] {
        // Held while a section is left, it runs only while the tree still shows
        // the same project's sections.
        Settled(HeldSection, [this, project = m_state.CurProjectId] {
            if (project == m_state.CurProjectId) VSTSFocusChanged();
        });
    });
    connect(VSTS, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) {
        // The double-clicked node carries in column 1, under role UserRole+1, the value that
        // EditSpecialSection receives.
        if (it) Guarded([&] { EditSpecialSection(it->data(1, Qt::UserRole + 1).toInt()); });
    });
    PopSeccion = new QMenu(this);
    PopSeccion->setObjectName(QStringLiteral("PopSeccion"));
    PopSeccion->addAction(act("menuVisible"));
    connect(VSTS, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopSeccionPopup();
        PopSeccion->popup(VSTS->viewport()->mapToGlobal(pos));
    });
    // Tab changes are also held while the page is leaving its item, under their own kind, HeldTab.
    connect(RzPagePro, &QTabWidget::currentChanged, this,
            [this] { Settled(HeldTab, [this] { ProjectTabChanged(RzPagePro->currentIndex()); }); });

    m_proSplitter->addWidget(m_listPanelPro);
    m_editorHost = new QStackedWidget;
    m_editorHost->setObjectName(QStringLiteral("HtmlEdArea"));
    auto* emptyEditor = new QLabel;
    emptyEditor->setObjectName(QStringLiteral("HtmlEdPlaceholder"));
    emptyEditor->setAlignment(Qt::AlignCenter);
    emptyEditor->setStyleSheet(QStringLiteral("background: white; color: #9AA5B1;"));
    m_editorHost->addWidget(emptyEditor);
    m_proSplitter->addWidget(m_editorHost);
    // The editor area gets the larger initial share and all extra height when the window grows.
    m_proSplitter->setSizes({220, 500});
    m_proSplitter->setStretchFactor(1, 1);
}

void TProjectsPage::FillProjectCategories() {
    // The combo is refilled with fFillFiltro raised, so clearing it and setting index 0 do not
    // trigger searches. The first entry, "all", carries category 0.
    fFillFiltro = true;
    cbFiltCatPro->clear();
    cbFiltCatPro->addItem(DM->Lng(QStringLiteral("praAll")), 0);
    SqlStatement st = DM->Db().prepare(QStringLiteral("SELECT IDCATPROJECT,NAME FROM CATPROJECT ORDER BY NAME"));
    while (st.next()) cbFiltCatPro->addItem(st.text(1), static_cast<int>(st.integer(0)));
    cbFiltCatPro->setCurrentIndex(0);
    fFillFiltro = false;
}

void TProjectsPage::SearchProjects() {
    const QString text = EdSearchPro->text();
    // With no valid combo entry the category is 0, the same value the "all" entry carries.
    const int cat = cbFiltCatPro->currentIndex() >= 0 ? cbFiltCatPro->currentData().toInt() : 0;
    // The mode is 0 for an empty search text and 1 when there is text to search for.
    LoadProjects(text, text.isEmpty() ? 0 : 1, cat);
}

void TProjectsPage::LoadProjects(const QString& text, int mode, int cat) {
    // The current search is remembered so that NewProject can check whether the new project would
    // match it.
    m_listText = text;
    m_listMode = mode;
    m_listCat = cat;
    const QList<TTPro> rows = ProjectsCore::Load(DM->Db(), text, mode, cat);
    QTreeWidgetItem* remembered = nullptr;
    {
        // The list is rebuilt with its signals blocked, so that clearing and refilling it do not
        // start project switches for passing rows.
        const QSignalBlocker block(VSTP);
        VSTP->clear();
        for (const TTPro& r : rows) {
            auto* it = new ProjectItem(VSTP);
            fillProjectItem(it, r);
            if (r.Id == m_state.CurProjectId) remembered = it;
        }
        if (FSortColPro >= 0) VSTP->sortItems(FSortColPro, FSortDirPro);
        // Leaving no row current inside the blocked section means the later setCurrentItem on the
        // target always emits a change.
        VSTP->setCurrentItem(nullptr);
    }
    // The project that was current keeps its row after a reload. Otherwise the first row is
    // chosen, and with an empty result no row is chosen.
    QTreeWidgetItem* target = remembered ? remembered : VSTP->topLevelItem(0);
    readedPro = true;
    readedSec = false;
    fIdDrw.clear();
    if (target) {
        // Clearing the current id makes VSTPFocusChanged treat the target as a new project, so
        // SwitchProject runs again even when the same project is reselected.
        m_state.CurProjectId = 0;
        VSTP->setCurrentItem(target);
        VSTP->scrollToItem(target);
    }
    emit commandsChanged();
}

void TProjectsPage::VSTPFocusChanged() {
    QTreeWidgetItem* it = VSTP->currentItem();
    if (!it) return;
    // A pending render of the data-template section is completed before the current project can
    // change.
    if (needGenerateTemplate) RenderDataTemplate();
    const int id = it->data(0, RoleId).toInt();
    // Refocusing the same project does nothing unless its document must be made again.
    if (id == m_state.CurProjectId && !m_state.needMakePro) return;
    SwitchProject(id, it->text(1));
}

void TProjectsPage::SwitchProject(int id, const QString& name) {
    // When the open section cannot be stored, the list's focus goes back to the row of the project
    // that stays current. The signals are blocked so that this restore does not start another
    // switch.
    if (!CheckChangesSection()) {
        // The open section's edits could not be stored: its project stays.
        for (int i = 0; i < VSTP->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = VSTP->topLevelItem(i);
            if (row->data(0, RoleId).toInt() != m_state.CurProjectId) continue;
            const QSignalBlocker block(VSTP);
            VSTP->setCurrentItem(row);
        }
        return;
    }
    cambioPro = true;
    // The document on screen is left only for a different project. Reopening the same project
    // keeps it.
    if (id != m_state.CurProjectId) LeaveProjectDocument();
    m_state.CurProjectId = id;
    m_state.CurSectionId = 0;
    fTipoSec = -1;
    // The section editor area is usable only while a real project is current.
    m_editorHost->setEnabled(id > 0);
    readedSec = false;
    m_state.fChangeRepTag = false;
    const ProjectFields row = ProjectsCore::Read(DM->Db(), id);
    m_curProjectState = row.State;
    cambioPro = false;
    RzPagePro->setTabText(1, name);
    fCurProject = name;
    m_state.pathCurPro = ProjectsCore::Folder(Opciones.pathPro, id);
    m_state.ResetSetPro();
    emit commandsChanged();
    emit captionChanged(Caption());
    emit statusChanged();
    // The captions and commands have already been updated. A zero id, or a project no longer in
    // the database, stops here without reading settings or a document.
    if (id <= 0 || !ProjectsCore::Exists(DM->Db(), id)) return;
    m_state.setCurPro = TDM::GetJsonSettings(DM->Db(), id);
    // The project's style sheet, made once and kept in the row.
    if (ProjectsCore::StoredCss(DM->Db(), id).isEmpty())
        ProjectsCore::StoreCss(DM->Db(), id,
                               TDM::GetEstiloProject(DM->Db(), id, m_state.setCurPro, Opciones.setCode));
    m_sectionEditor->selectProject(id);
    // The stored document, or a new one when it must be made again.
    const QString html = ProjectsCore::StoredHtml(DM->Db(), id);
    // A document is built when one is pending or none has been stored. A stored document is shown
    // only when the project list tab is visible, because on tab 1 the editor shows a section.
    if (m_state.needMakePro || html.isEmpty()) GenerateProject();
    else if (RzPagePro->currentIndex() == 0) ShowProjectDocument(html);
}

void TProjectsPage::OpenProject(int id) {
    CheckChangesSection();
    // The list first, with the current project as it is; then the row of the
    // project, whose focus makes it current.
    RzPagePro->setCurrentIndex(0);
    if (!readedPro) LoadProjects(QString(), 0, -1);
    // Returns false when the project has no row in the list as it is filtered now. When the row is
    // already current and its project is open, nothing is done.
    auto focusRow = [this, id] {
        for (int i = 0; i < VSTP->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = VSTP->topLevelItem(i);
            if (it->data(0, RoleId).toInt() != id) continue;
            if (VSTP->currentItem() == it && m_state.CurProjectId == id) return true;
            VSTP->setCurrentItem(it);
            // Making the row current goes through Settled and may be held while the page is
            // leaving its item. In that case the project is switched directly here, so that it is
            // open when OpenProject returns.
            if (m_state.CurProjectId != id) SwitchProject(id, it->text(1));
            VSTP->scrollToItem(it);
            return true;
        }
        return false;
    };
    if (focusRow()) return;
    // Not in the filtered list: show all projects again.
    fFillFiltro = true;
    EdSearchPro->clear();
    cbFiltCatPro->setCurrentIndex(0);
    fFillFiltro = false;
    LoadProjects(QString(), 0, -1);
    focusRow();
}

void TProjectsPage::NewProject() {
    TFProject dlg(this);
    dlg.Iniciar(false, 0);
    if (dlg.exec() != QDialog::Accepted) return;
    const ProjectFields f = fieldsOf(dlg);
    // The new project is stored with the default styles and the current time as its dates. Its
    // folder is created next to the other projects' folders.
    const int id = ProjectsCore::Insert(DM->Db(), f, Json::dump(TDM::DefaultStyles()), Clock::nowDays());
    QDir().mkpath(ProjectsCore::Folder(Opciones.pathPro, id));
    m_state.needMakePro = false;
    // The list shows the new project as it is stored; a search it does not match is cleared
    // so that the list never shows a project outside its search.
    bool matches = false;
    // The project is looked up with the list's current search exactly as the reload would load it.
    for (const TTPro& r : ProjectsCore::Load(DM->Db(), m_listText, m_listMode, m_listCat))
        if (r.Id == id) matches = true;
    if (!matches) {
        fFillFiltro = true;
        EdSearchPro->clear();
        cbFiltCatPro->setCurrentIndex(0);
        fFillFiltro = false;
        m_listText.clear();
        m_listMode = 0;
        m_listCat = -1;
    }
    CheckChangesSection();
    // LoadProjects keeps the row whose id matches the current one, so setting the id first makes
    // the new project the row that becomes current.
    m_state.CurProjectId = id; // the row selected by the reload
    LoadProjects(m_listText, m_listMode, m_listCat);
    emit commandsChanged();
    // The sections of a template, when the user picks one.
    TFSelectTemplate picker(this);
    if (picker.exec() == QDialog::Accepted) {
        TPlantillas::Aplica(&DM->Db(), id, picker.Seleccionada());
        // Sections applied from a template make the stored document out of date, so it is marked
        // to be made again.
        m_state.needMakePro = true;
    }
    readedSec = false;
    emit homeListStale();
    if (dlg.ChangeCat()) FillProjectCategories();
    // The page ends on the section tree of the new project.
    RzPagePro->setCurrentIndex(1);
}

void TProjectsPage::EditProject() {
    QTreeWidgetItem* it = VSTP->currentItem();
    if (!it) return;
    TFProject dlg(this);
    // The project dialog is opened for the current project, which follows the focused row.
    dlg.Iniciar(true, m_state.CurProjectId);
    if (dlg.exec() != QDialog::Accepted) return;
    const ProjectFields f = fieldsOf(dlg);
    const double now = Clock::nowDays();
    ProjectsCore::Update(DM->Db(), m_state.CurProjectId, f, now);
    fCurProject = f.Name;
    m_curProjectState = f.State;
    TTPro r = rowOf(m_state.CurProjectId, f, dlg.Category());
    // The creation date is kept from the row as it was loaded. The modification date becomes the
    // time just stored in the database.
    r.FechaCrea = it->data(0, RoleCrea).toDouble();
    r.FechaModi = now;
    fillProjectItem(it, r);
    RzPagePro->setTabText(1, f.Name);
    emit captionChanged(Caption());
    emit statusChanged();
    if (dlg.ChangeCat()) FillProjectCategories();
    emit homeListStale();
}

void TProjectsPage::DeleteProject() {
    QTreeWidgetItem* it = VSTP->currentItem();
    if (!it) return;
    if (!TDialogs::ShowQuestion(window()->windowTitle(), DM->Lng(QStringLiteral("queRemoveProject")))) return;
    const int idx = VSTP->indexOfTopLevelItem(it);
    // The row that takes the focus next is chosen before deletion: the previous row, or the next
    // one when the first row is deleted. With a single row there is none.
    QTreeWidgetItem* neighbour = idx > 0 ? VSTP->topLevelItem(idx - 1) : VSTP->topLevelItem(idx + 1);
    const int id = it->data(0, RoleId).toInt();
    ProjectsCore::Delete(DM->Db(), id);
    // Its document leaves the screen with it.
    m_sectionEditor->showHtml(QString(), false);
    {
        // The item is deleted with signals blocked, so that no row change fires for a row that no
        // longer exists.
        const QSignalBlocker block(VSTP);
        delete it;
        VSTP->setCurrentItem(nullptr);
    }
    // With no current project, selecting the neighbour is seen as a new project and switches to it
    // through the usual focus handler.
    m_state.CurProjectId = 0;
    m_state.CurSectionId = 0;
    fCurProject.clear();
    m_editorHost->setEnabled(false);
    readedSec = false;
    if (neighbour) {
        VSTP->setCurrentItem(neighbour);
    } else {
        RzPagePro->setTabText(1, QString());
    }
    emit commandsChanged();
    emit statusChanged();
    emit homeListStale();
}

void TProjectsPage::ToggleProjectState() {
    QTreeWidgetItem* it = VSTP->currentItem();
    if (!it) return;
    // A state of 0 becomes 1, and any other state becomes 0. The row, its icon and the database
    // are updated together.
    const int state = it->data(0, RoleState).toInt() == 0 ? 1 : 0;
    it->setData(0, RoleState, state);
    it->setIcon(0, Icons::Image(state == 1 ? 16 : 17));
    ProjectsCore::SetState(DM->Db(), it->data(0, RoleId).toInt(), state);
    if (it->data(0, RoleId).toInt() == m_state.CurProjectId) {
        m_curProjectState = state;
        // The open section may become read-only or editable.
        if (m_state.CurSectionId > 0) ShowSectionContent();
    }
    emit statusChanged();
}

void TProjectsPage::PopProjectPopup() {
    QAction* a = findChild<QAction*>(QStringLiteral("menuState"));
    QTreeWidgetItem* it = VSTP->currentItem();
    // Without a focused row the state item is hidden rather than disabled.
    if (!it) {
        a->setVisible(false);
        return;
    }
    const int state = it->data(0, RoleState).toInt();
    // The item's text offers the other state, and the current state is also kept in the action's
    // data.
    a->setText(DM->Lng(state == 0 ? QStringLiteral("praClose") : QStringLiteral("praOpen")));
    a->setData(state);
    a->setVisible(true);
}

void TProjectsPage::ShowSavedDates(int savedSection) {
    const QString project = QString::number(m_state.CurProjectId);
    for (int i = 0; i < VSTP->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = VSTP->topLevelItem(i);
        if (it->data(0, RoleId).toInt() != m_state.CurProjectId) continue;
        // The modification date written by the save is read back from the database and placed in
        // both the sort role and the visible text of the current project's row.
        const double modi = DM->Db().scalar("SELECT DATEMOD FROM PROJECTS WHERE IDPROJECT = " + project).toDouble();
        it->setData(0, RoleModi, modi);
        it->setText(4, listDate(modi));
    }
    // The saved section's row follows its save (it may no longer be the current one).
    ShowSectionDate(savedSection);
}
