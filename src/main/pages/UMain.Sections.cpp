// The section tree tab of the main window.
#include "main/document/Section.Html.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "editors/Editors.Props.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/SharedTexts.h"
#include "main/window/Icons.h"
#include "main/pages/Section.Editor.h"
#include "platform/HtmlEd.h"
#include "main/data/Sections.Core.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/Formats.h"
#include "platform/Query.h"

#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// Item data roles of column 0, numbered up from Qt::UserRole; column 1 also keeps the type under
// Qt::UserRole + 1, which is the same number as RoleTipo.
enum SecRole { RoleId = Qt::UserRole, RoleTipo, RoleState, RolePos, RoleParent };

// Writes one section row into a tree item: the row's fields under the roles of column 0, title and
// state icon in column 0, type name and icon in column 1, and modification date in column 2.
// LoadSections, NewSection and EditSection all go through it, so NodeS, sibling moves and the
// commands below can read the same roles back from any item.
void fillSectionItem(QTreeWidgetItem* it, const TTSec& r) {
    it->setData(0, RoleId, r.Id);
    it->setData(0, RoleTipo, r.Tipo);
    it->setData(0, RoleState, r.State);
    it->setData(0, RolePos, r.Pos);
    it->setData(0, RoleParent, r.IdParent);
    it->setData(1, Qt::UserRole + 1, r.Tipo);
    it->setText(0, r.Titulo);
    // Only State 1 gets image 1; every other state value, not just 0, shows image 0.
    it->setIcon(0, Icons::Image(r.State == 1 ? 1 : 0));
    // A type outside SectionTypeNames leaves the type text empty instead of indexing past the
    // list.
    it->setText(1, r.Tipo >= 0 && r.Tipo < SectionTypeNames.size() ? SectionTypeNames[r.Tipo] : QString());
    it->setIcon(1, Icons::Image(SectionTypeImage(r.Tipo)));
    // A zero FechaMod leaves the date column blank.
    it->setText(2, r.FechaMod == 0 ? QString() : FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn"), r.FechaMod));
    it->setTextAlignment(2, Qt::AlignCenter);
}

// Returns the item delta places away under the same parent, or among the top-level items, and null
// when that place is out of range. For example, the first child with delta -1 gives j = -1 and so
// null, which is why moves never cross parent levels.
QTreeWidgetItem* sibling(QTreeWidgetItem* it, int delta) {
    QTreeWidgetItem* parent = it->parent();
    QTreeWidget* tree = it->treeWidget();
    const int idx = parent ? parent->indexOfChild(it) : tree->indexOfTopLevelItem(it);
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    const int j = idx + delta;
    if (j < 0 || j >= n) return nullptr;
    return parent ? parent->child(j) : tree->topLevelItem(j);
}
} // namespace

// Depth-first search for the item whose RoleId equals id. A null node searches every top-level
// tree in turn, and the first match in pre-order is returned, or null when there is none.
QTreeWidgetItem* TFMain::NodeS(QTreeWidgetItem* node, int id) const {
    if (node) {
        if (node->data(0, RoleId).toInt() == id) return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QTreeWidgetItem* f = NodeS(node->child(i), id)) return f;
        return nullptr;
    }
    for (int i = 0; i < VSTS->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* f = NodeS(VSTS->topLevelItem(i), id)) return f;
    return nullptr;
}

void TFMain::LoadSections() {
    // Cleared here and set again only by a type 8 row met during the rebuild.
    fHayDataTemplate = false;
    if (m_state.CurProjectId > 0) {
        const QList<TTSec> rows = SectionsCore::Load(DM->Db(), m_state.CurProjectId);
        {
            const QSignalBlocker block(VSTS);
            VSTS->clear();
            // The old items are gone, so no section stays current until one is selected again.
            fTipoSec = -1;
            m_state.CurSectionId = 0;
            // Parents first, whatever their order in the rows; a section whose
            // parent is not in the tree is shown at the top level.
            std::vector<QTreeWidgetItem*> items(static_cast<size_t>(rows.size()), nullptr);
            // TreeOrder gives each row after its parent, and node.parent indexes rows, so
            // items[node.parent] already holds the parent item when a child is made.
            for (const SectionsCore::TTreeNode& node : SectionsCore::TreeOrder(rows)) {
                const TTSec& r = rows[node.row];
                QTreeWidgetItem* it = node.parent < 0 ? new QTreeWidgetItem(VSTS)
                                                      : new QTreeWidgetItem(items[static_cast<size_t>(node.parent)]);
                items[static_cast<size_t>(node.row)] = it;
                fillSectionItem(it, r);
                if (r.Tipo == 8) fHayDataTemplate = true;
            }
            VSTS->expandAll();
            // Leaving no current item inside the blocker makes the later selection of the first
            // item a real change, seen once the signals run again.
            VSTS->setCurrentItem(nullptr);
        }
        if (QTreeWidgetItem* first = VSTS->topLevelItem(0)) {
            VSTS->setCurrentItem(first);
            VSTS->scrollToItem(first);
        } else if (ShowHtml) {
            ShowHtml(QString(), false);
        }
        // Marks the tree as loaded, so RzPageProPageChange shows the current section on later
        // visits without reloading.
        readedSec = true;
    } else {
        // Without a project, the tree is only emptied; readedSec and the current section are left
        // as they were.
        const QSignalBlocker block(VSTS);
        VSTS->clear();
    }
    UpdateSectionMoveActions();
}

// Up needs a previous sibling and Down a next one, under the same parent.
void TFMain::UpdateSectionMoveActions() {
    QTreeWidgetItem* it = VSTS->currentItem();
    action("secUp")->setEnabled(it && sibling(it, -1));
    action("secDown")->setEnabled(it && sibling(it, 1));
}

// Handles a change of current item. Pending edits are checked while CurSectionId still names the
// old section, and the move actions are updated even when the same section is picked again. Only
// then, for a new section, are its queries reopened, read-only state set and content shown, with
// cambioSec true while the content loads.
void TFMain::VSTSFocusChanged() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    const int id = it->data(0, RoleId).toInt();
    if (id != m_state.CurSectionId) CheckChangesSection();
    if (needGenerateTemplate && RenderDataTemplate) RenderDataTemplate();
    UpdateSectionMoveActions();
    if (id == m_state.CurSectionId) return;
    fIdDrw.clear();
    cambioSec = true;
    m_editorHost->setEnabled(true);
    m_state.CurSectionId = id;
    fTipoSec = it->data(0, RoleTipo).toInt();
    for (Query* q : {DM->QySections, DM->QyRepSection}) {
        q->Close();
        q->setSqlLine(2, QStringLiteral(" IDSECTION = ") + QString::number(id));
        q->Open();
    }
    const bool editable = SectionsCore::Editable(fTipoSec, m_curProjectState);
    CurrentEditorReadOnly = !editable;
    action("edSection")->setEnabled(true);
    EnableItemActions();
    toolExport->setEnabled(fTipoSec == 8);
    action("exportCsv")->setVisible(fTipoSec == 8);
    ShowSectionContent();
    cambioSec = false;
    // Reset after the content is shown, so loading it is not counted as an unsaved edit.
    m_state.SectionChanged = false;
    action("navSave")->setEnabled(false);
    fCurSection = it->text(0);
    UpdateStatusBar();
}

// Reads the current section's content for its type and gives it to ShowSection when set, or else
// to ShowHtml with the editable flag. Nothing happens without a current section.
void TFMain::ShowSectionContent() {
    if (m_state.CurSectionId <= 0) return;
    CurrentEditorHtml = SectionsCore::Content(DM->Db(), m_state.CurSectionId, fTipoSec);
    CurrentEditorReadOnly = !SectionsCore::Editable(fTipoSec, m_curProjectState);
    if (ShowSection) ShowSection(m_state.CurSectionId);
    else if (ShowHtml) ShowHtml(CurrentEditorHtml, !CurrentEditorReadOnly);
}

// Checks the current section's pending edits before the dialog. On accept it inserts the row and
// appends the new item at the top level. The editor gets focus whether or not the dialog was
// accepted, when its area is enabled.
void TFMain::NewSection() {
    if (m_state.CurProjectId <= 0) return;
    CheckChangesSection();
    TFSection dlg(this);
    dlg.Iniciar(false, m_state.CurProjectId, 0);
    if (runDialog(&dlg) == QDialog::Accepted) {
        SectionFields f;
        f.Name = dlg.EdTitulo->text();
        // The type is the combo index, so the combo's order has to match the type numbers.
        f.Tipo = dlg.cbTipo->currentIndex();
        f.State = dlg.State();
        f.PageBreak = dlg.PageBreak();
        f.PrintTitle = dlg.PrintTitle();
        f.HeadStyle = dlg.HeadType();
        const int id = SectionsCore::Insert(DM->Db(), m_state.CurProjectId, f, Clock::nowDays());
        if (f.Tipo == 8) fHayDataTemplate = true;
        TTSec r;
        r.Id = id;
        r.Tipo = f.Tipo;
        r.State = f.State;
        r.Titulo = f.Name;
        // Position and date are read back from the row Insert wrote rather than worked out here.
        r.Pos = DM->Db().scalar("SELECT POSIT FROM SECTIONS WHERE IDSECTION = " + QString::number(id)).toInt();
        r.FechaMod = DM->Db().scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = " + QString::number(id)).toDouble();
        // A new section always goes at the end of the top level, with IdParent left at its
        // default.
        auto* it = new QTreeWidgetItem(VSTS);
        fillSectionItem(it, r);
        VSTS->setCurrentItem(it);
        VSTS->scrollToItem(it);
        m_state.needMakePro = true;
        needHomeProject = true;
        action("navSave")->setEnabled(false);
        action("navEdit")->setEnabled(true);
        action("edSection")->setEnabled(true);
    }
    if (HtmlEdArea->isEnabled()) FocusEditor();
}

// Stores the dialog's properties for the current section and rewrites its item. Parent and
// position come from the item's roles, and one timestamp is used for both database and item so
// they show the same date.
void TFMain::EditSection() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    TFSection dlg(this);
    dlg.Iniciar(true, m_state.CurProjectId, m_state.CurSectionId);
    if (runDialog(&dlg) == QDialog::Accepted) {
        SectionFields f;
        f.Name = dlg.EdTitulo->text();
        f.Tipo = dlg.cbTipo->currentIndex();
        f.State = dlg.State();
        f.PageBreak = dlg.PageBreak();
        f.PrintTitle = dlg.PrintTitle();
        f.HeadStyle = dlg.HeadType();
        const double now = Clock::nowDays();
        SectionsCore::Update(DM->Db(), m_state.CurSectionId, f, now);
        // Only open queries are refreshed; closed ones stay closed.
        for (Query* q : {DM->QySections, DM->QyRepSection})
            if (q->Active()) q->Refresh();
        fCurSection = f.Name;
        TTSec r;
        r.Id = m_state.CurSectionId;
        r.IdParent = it->data(0, RoleParent).toInt();
        r.Pos = it->data(0, RolePos).toInt();
        r.Tipo = f.Tipo;
        r.State = f.State;
        r.Titulo = f.Name;
        r.FechaMod = now;
        fillSectionItem(it, r);
        // Compared before fTipoSec is overwritten; content and export commands change only with
        // the type.
        const bool typeChanged = fTipoSec != f.Tipo;
        fTipoSec = f.Tipo;
        if (typeChanged) {
            ShowSectionContent();
            toolExport->setEnabled(fTipoSec == 8);
            action("exportCsv")->setVisible(fTipoSec == 8);
            LimitToHandledCommands();
        }
        UpdateStatusBar();
        m_state.needMakePro = true;
        // Editing properties leaves pending content edits in place, so Save stays enabled if there
        // were any.
        action("navSave")->setEnabled(m_state.SectionChanged);
        // Counted from the database, since the type change may have added or removed the last type
        // 8 section.
        UpdateDataTemplateFlag();
        needHomeProject = true;
    }
    FocusEditor();
}

// Swaps the stored positions of the current item and its sibling, then moves the item to the
// sibling's index. Moving up from index 2: the sibling is at 1, the target is 1, and removing
// index 2 does not shift it. Moving down from 1: the target is 2, found before removal; the
// sibling falls to 1, and inserting at 2 puts the item after it.
void TFMain::MoveSection(bool up) {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    QTreeWidgetItem* other = sibling(it, up ? -1 : 1);
    if (!other) return;
    const int a = it->data(0, RolePos).toInt();
    const int b = other->data(0, RolePos).toInt();
    SectionsCore::SwapPositions(DM->Db(), it->data(0, RoleId).toInt(), a, other->data(0, RoleId).toInt(), b);
    it->setData(0, RolePos, b);
    other->setData(0, RolePos, a);
    {
        // Signals are blocked so taking out the current item does not select another section on
        // the way.
        const QSignalBlocker block(VSTS);
        QTreeWidgetItem* parent = it->parent();
        // Expansion is saved and put back around the re-insertion.
        const bool expanded = it->isExpanded();
        const int target = parent ? parent->indexOfChild(other) : VSTS->indexOfTopLevelItem(other);
        if (parent) {
            parent->removeChild(it);
            parent->insertChild(target, it);
        } else {
            VSTS->takeTopLevelItem(VSTS->indexOfTopLevelItem(it));
            VSTS->insertTopLevelItem(target, it);
        }
        it->setExpanded(expanded);
        VSTS->setCurrentItem(it);
    }
    VSTS->scrollToItem(other);
    UpdateSectionMoveActions();
    m_state.needMakePro = true;
}

// Flips the state between 0 and 1; any nonzero value becomes 0. Item, icon, row and the open
// section query are all updated.
void TFMain::ToggleSectionVisible() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    const int state = it->data(0, RoleState).toInt() == 0 ? 1 : 0;
    it->setData(0, RoleState, state);
    it->setIcon(0, Icons::Image(state == 1 ? 1 : 0));
    SectionsCore::SetState(DM->Db(), it->data(0, RoleId).toInt(), state);
    if (DM->QySections->Active()) DM->QySections->Refresh();
    m_state.needMakePro = true;
}

// Prepares the visibility menu entry for the current item: it is hidden without one. The text
// depends on whether the state is 0, and the entry's data carries the state.
void TFMain::PopSeccionPopup() {
    QAction* a = action("menuVisible");
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) {
        a->setVisible(false);
        return;
    }
    const int state = it->data(0, RoleState).toInt();
    a->setText(DM->Lng(state == 0 ? QStringLiteral("fosVisible") : QStringLiteral("prsNotVisible")));
    a->setData(state);
    a->setVisible(true);
}

// After confirmation, picks the previous sibling, else the next, while the item is still in the
// tree. It then deletes the row and the item and resets the current section. The neighbour is then
// selected, or, when there is none, the editor and item commands are disabled.
void TFMain::DeleteSection() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    if (!TDialogs::ShowQuestion(windowTitle(), DM->Lng(QStringLiteral("queRemoveSection")))) return;
    QTreeWidgetItem* neighbour = sibling(it, -1);
    if (!neighbour) neighbour = sibling(it, 1);
    DM->QySections->Close();
    SectionsCore::Delete(DM->Db(), it->data(0, RoleId).toInt());
    {
        const QSignalBlocker block(VSTS);
        // Deleting the item also deletes its child items from the tree.
        delete it;
        VSTS->setCurrentItem(nullptr);
    }
    // With CurSectionId at 0, any neighbour id compares as a new section in VSTSFocusChanged, and
    // SectionChanged false keeps the deleted section's edits from counting as pending.
    m_state.CurSectionId = 0;
    fTipoSec = -1;
    m_state.SectionChanged = false;
    fCurSection.clear();
    if (neighbour) {
        VSTS->setCurrentItem(neighbour);
    } else {
        DisableItemActions();
        action("edSection")->setEnabled(false);
        if (ShowHtml) ShowHtml(QString(), false);
        m_editorHost->setEnabled(false);
        UpdateStatusBar();
    }
    UpdateDataTemplateFlag();
    m_state.needMakePro = true;
    UpdateSectionMoveActions();
}

void TFMain::EditSpecialSection(int tipo) {
    using namespace SectionHtml;
    if (m_state.CurSectionId <= 0) return;
    // Each built type gets its editor here, one line a type: a function of
    // main/special/ that edits the section's rows and tells whether it stored anything.
    bool stored = false;
    // Plain types have no special editor; they open the section's properties dialog instead.
    switch (tipo) {
    case stNormal:
    case stTitle:
    case stListImages:
    case stTableContents:
    case stListTables:
        EditSection();
        return;
    default:
        break;
    }
    if (!stored) return;
    ShowSectionContent();
    m_state.needMakePro = true;
    needHomeProject = true;
}

// Focuses the section editor's inner editor when one exists, and HtmlEdArea otherwise.
void TFMain::FocusEditor() {
    if (m_sectionEditor && m_sectionEditor->editor()) m_sectionEditor->editor()->setFocus();
    else HtmlEdArea->setFocus();
}

// Counted in the database rather than by scanning the tree items.
void TFMain::UpdateDataTemplateFlag() { fHayDataTemplate = SectionsCore::CountDataTemplates(DM->Db(), m_state.CurProjectId) > 0; }

// Index 0 is the project list tab. Leaving for it checks the section's edits, regenerates the
// project document when due or else shows the stored project HTML. Any other index is the section
// tree, loaded on the first visit; later visits show the content again unless edits are pending.
void TFMain::RzPageProPageChange(int index) {
    if (index == 0) {
        CheckChangesSection();
        if (needGenerateTemplate && RenderDataTemplate) RenderDataTemplate();
        if (m_sectionEditor) m_sectionEditor->setSectionTabShown(false);
        if (m_state.needMakePro && GenerateProject) {
            GenerateProject();
        } else if (ShowHtml && m_state.CurProjectId > 0) {
            SqlStatement st = DM->Db().prepare(QStringLiteral("SELECT HTML FROM PROJECTS WHERE IDPROJECT = ?"));
            st.bind(1, m_state.CurProjectId);
            // A project without a row shows empty HTML.
            ShowHtml(st.next() ? st.text(0) : QString(), false);
        }
        action("navPrint")->setEnabled(m_state.CurProjectId > 0);
        fCurSection.clear();
        ApplyPageState();
        // Item commands come back only when a project is selected in the list.
        if (VSTP->currentItem()) EnableItemActions();
        UpdateStatusBar();
        return;
    }
    ApplyPageState();
    action("navPrint")->setEnabled(false);
    action("navSearch")->setEnabled(false);
    if (m_sectionEditor) m_sectionEditor->setSectionTabShown(true);
    if (readedSec) {
        if (m_state.CurSectionId > 0) {
            EnableItemActions();
            const int keepDirty = m_state.SectionChanged;
            // Re-reading would replace the editor's unsaved edits, so content is shown again only
            // when nothing is pending.
            if (!keepDirty) ShowSectionContent();
            action("navSave")->setEnabled(m_state.SectionChanged);
            if (QTreeWidgetItem* it = VSTS->currentItem()) fCurSection = it->text(0);
        }
    } else {
        LoadSections();
    }
    UpdateStatusBar();
}

// ---- common commands of the item tool bar ----

namespace {
// The project page's share of the item commands: the list tab acts on
// projects, the tree tab on sections.
class ProjectsPageCommands final : public TPage {
public:
    // Routes the item commands of the projects panel to projects or sections by the current tab.
    // Save reaches only the current section.
    ProjectsPageCommands(TFMain& w, TState& state) : m_w(w), m_state(state) {}
    void Add() override { listTab() ? m_w.NewProject() : m_w.NewSection(); }
    void Edit() override { listTab() ? m_w.EditProject() : m_w.EditSection(); }
    void Delete() override { listTab() ? m_w.DeleteProject() : m_w.DeleteSection(); }
    bool Save() override {
        if (m_state.CurSectionId > 0 && m_w.SaveSection) m_w.SaveSection();
        // True even when nothing was saved, so navSaveExecute always clears the section flag for
        // this panel.
        return true;
    }
    bool HasUnsavedChanges() const override { return m_state.SectionChanged && m_state.CurSectionId > 0; }
    void Discard() override {
        if (m_w.DiscardSection) m_w.DiscardSection();
    }
    bool RunCommand(const QString&) override { return false; }

private:
    bool listTab() const { return m_w.RzPagePro->currentIndex() == 0; }
    TFMain& m_w;
    TState& m_state;
};
} // namespace

std::unique_ptr<TPage> makeProjectsPageCommands(TFMain& w, TState& state) {
    return std::make_unique<ProjectsPageCommands>(w, state);
}

// A panel other than these three has no page, so each nav command below does nothing there.
TPage* TFMain::activePage() const {
    switch (Opciones.panActiva) {
    case paProjects: return m_projectsPage.get();
    case paDiagram: return m_diagramPage;
    case paCode: return m_codePage;
    default: return nullptr;
    }
}

void TFMain::navAddExecute() {
    if (TPage* p = activePage()) p->Add();
}

void TFMain::navEditExecute() {
    if (TPage* p = activePage()) p->Edit();
}

void TFMain::navDelExecute() {
    if (TPage* p = activePage()) p->Delete();
}

void TFMain::navSaveExecute() {
    TPage* p = activePage();
    if (!p) return;
    const bool stored = p->Save();
    if (!stored) return; // the edits stay, and so does the question about them
    // The last branch can only be paCode, since activePage returns null for every other panel.
    if (Opciones.panActiva == paProjects) SetSectionChanged(false);
    else if (Opciones.panActiva == paDiagram) SetDrawChanged(false);
    else SetCodeChanged(false);
}

// Works only on the list tab of the projects panel and cycles: a hidden list is shown with its
// search bar; a hidden search bar is shown; a shown one is hidden.
void TFMain::navSearchExecute() {
    if (Opciones.panActiva != paProjects || RzPagePro->currentIndex() != 0) return;
    if (!m_listPanelPro->isVisible()) {
        m_listPanelPro->setVisible(true);
        m_searchBarPro->setVisible(true);
        EdSearchPro->setFocus();
    } else if (!m_searchBarPro->isVisible()) {
        m_searchBarPro->setVisible(true);
        EdSearchPro->setFocus();
    } else {
        m_searchBarPro->setVisible(false);
    }
}

void TFMain::navClearSearchExecute() {
    if (Opciones.panActiva != paProjects) return;
    // fFillFiltro is true while both filter widgets are reset, and SearchProjects then runs once.
    fFillFiltro = true;
    EdSearchPro->clear();
    cbFiltCatPro->setCurrentIndex(0);
    fFillFiltro = false;
    SearchProjects();
}

void TFMain::navListaExecute() {
    if (Opciones.panActiva == paProjects) m_listPanelPro->setVisible(!m_listPanelPro->isVisible());
}
