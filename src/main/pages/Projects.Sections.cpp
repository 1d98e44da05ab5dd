// The section tree tab of the main window.
#include "main/document/Section.Edit.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "main/special/Special.Editors.h"
#include "main/special/Special.Gantt.Core.h"
#include "editors/shared/Editors.Props.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/SharedTexts.h"
#include "main/data/Projects.Core.h"
#include "main/pages/Icons.h"
#include "main/pages/Section.Editor.h"
#include "platform/HtmlEd.h"
#include "main/data/Sections.Core.h"
#include "main/pages/Projects.Page.h"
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
// Data roles kept on column 0 of each tree item. Each item carries its section's id, type, state,
// position and parent id, so selecting, moving, toggling and editing can work from the item
// without reading the database. RoleId starts at Qt::UserRole, so none of them clashes with Qt's
// own display roles.
enum SecRole { RoleId = Qt::UserRole, RoleTipo, RoleState, RolePos, RoleParent };

// Writes one section row into a tree item: the roles on column 0, the type again on column 1 under
// Qt::UserRole + 1, and the three visible columns. Load, new and edit all go through it, so items
// look the same however they were made. State 1 gets icon 1 and any other state icon 0. A type
// outside SectionTypeNames shows no name, and a FechaMod of 0 shows no date.
void fillSectionItem(QTreeWidgetItem* it, const TTSec& r) {
    it->setData(0, RoleId, r.Id);
    it->setData(0, RoleTipo, r.Tipo);
    it->setData(0, RoleState, r.State);
    it->setData(0, RolePos, r.Pos);
    it->setData(0, RoleParent, r.IdParent);
    it->setData(1, Qt::UserRole + 1, r.Tipo);
    it->setText(0, r.Titulo);
    it->setIcon(0, Icons::Image(r.State == 1 ? 1 : 0));
    it->setText(1, r.Tipo >= 0 && r.Tipo < SectionTypeNames.size() ? SectionTypeNames[r.Tipo] : QString());
    it->setIcon(1, Icons::Image(SectionKinds::Icon(r.Tipo)));
    it->setText(2, r.FechaMod == 0 ? QString() : FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn"), r.FechaMod));
    it->setTextAlignment(2, Qt::AlignCenter);
}

// Returns the item delta places away under the same parent, or among the top-level items, and
// nullptr past either end. For example, the first child with delta -1 gives j = -1 and returns
// nullptr. Moves therefore never leave their level.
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

// Depth-first search for the item whose RoleId equals id, returning the first match. A null node
// starts the search at every top-level item. It returns nullptr when nothing matches, which is the
// case for id 0 after a deletion.
QTreeWidgetItem* TProjectsPage::NodeS(QTreeWidgetItem* node, int id) const {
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

// Fills the tree from the database rows of the current project. The overall flow is clear the
// tree, rebuild it with signals blocked, then select the first section with signals live so that
// section opens. With no project, only the tree is emptied.
void TProjectsPage::LoadSections() {
    fHayDataTemplate = false;
    if (m_state.CurProjectId > 0) {
        const QList<TTSec> rows = SectionsCore::Load(DM->Db(), m_state.CurProjectId);
        {
            // With signals blocked, clearing and rebuilding never call VSTSFocusChanged on a
            // half-built tree. CurSectionId is reset to 0 so that selecting the first item
            // afterwards counts as a change of section and opens it.
            const QSignalBlocker block(VSTS);
            VSTS->clear();
            fTipoSec = -1;
            m_state.CurSectionId = 0;
            // Parents first, whatever their order in the rows; a section whose
            // parent is not in the tree is shown at the top level.
            std::vector<QTreeWidgetItem*> items(static_cast<size_t>(rows.size()), nullptr);
            for (const SectionsCore::TTreeNode& node : SectionsCore::TreeOrder(rows)) {
                const TTSec& r = rows[node.row];
                QTreeWidgetItem* it = node.parent < 0 ? new QTreeWidgetItem(VSTS)
                                                      : new QTreeWidgetItem(items[static_cast<size_t>(node.parent)]);
                // Kept by row index so a later child can find the item of its parent row.
                items[static_cast<size_t>(node.row)] = it;
                fillSectionItem(it, r);
                if (r.Tipo == SectionType::DataTemplate) fHayDataTemplate = true;
            }
            VSTS->expandAll();
            VSTS->setCurrentItem(nullptr);
        }
        // Set outside the blocker, so the current-item signal fires and the first section is
        // opened by the usual path.
        if (QTreeWidgetItem* first = VSTS->topLevelItem(0)) {
            VSTS->setCurrentItem(first);
            VSTS->scrollToItem(first);
        } else {
            // A project with no sections shows an empty document.
            ShowProjectDocument(QString());
        }
        // Marks the tree as loaded, so that returning to the section tab does not load it again.
        readedSec = true;
    } else {
        const QSignalBlocker block(VSTS);
        VSTS->clear();
    }
    UpdateSectionMoveActions();
}

// Up and down are enabled only when the current item has a neighbour on its own level in that
// direction.
void TProjectsPage::UpdateSectionMoveActions() {
    QTreeWidgetItem* it = VSTS->currentItem();
    act("secUp")->setEnabled(it && sibling(it, -1));
    act("secDown")->setEnabled(it && sibling(it, 1));
}

// Runs when the current tree item changes, and opens the section that item stands for.
void TProjectsPage::VSTSFocusChanged() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    // The row made current is the one shown selected (after a row made
    // current while another section was left, a click's selection may still
    // be on the row clicked).
    if (!it->isSelected()) {
        const QSignalBlocker block(VSTS);
        VSTS->setCurrentItem(it);
    }
    const int id = it->data(0, RoleId).toInt();
    // CheckChangesSection is asked only when the section actually changes. When it fails, the
    // previous item is made current again with signals blocked, so this handler does not run a
    // second time.
    if (id != m_state.CurSectionId && !CheckChangesSection()) {
        // The edits could not be stored: the section stays open with them.
        if (QTreeWidgetItem* current = NodeS(nullptr, m_state.CurSectionId)) {
            const QSignalBlocker block(VSTS);
            VSTS->setCurrentItem(current);
        }
        return;
    }
    // A pending data-template render is done before anything else about the new section.
    if (needGenerateTemplate) RenderDataTemplate();
    UpdateSectionMoveActions();
    // Reselecting the open section refreshes only the move actions.
    if (id == m_state.CurSectionId) return;
    fIdDrw.clear();
    cambioSec = true;
    m_editorHost->setEnabled(true);
    // CurSectionId and fTipoSec are set before ShowSectionContent, which reads both.
    // SetSectionChanged(false) comes after, so loading the text is not counted as an edit.
    m_state.CurSectionId = id;
    fTipoSec = it->data(0, RoleTipo).toInt();
    ShowSectionContent();
    fCurSection = it->text(0);
    SetSectionChanged(false);
    emit statusChanged();
}

// Refreshes the date column of one section from its stored DATEMOD, in the same format as
// fillSectionItem. A value of 0 shows blank, and an id with no item does nothing.
void TProjectsPage::ShowSectionDate(int idSection) {
    QTreeWidgetItem* it = NodeS(nullptr, idSection);
    if (!it) return;
    const double mod =
        DM->Db().scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = " + QString::number(idSection)).toDouble();
    it->setText(2, mod == 0 ? QString() : FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn"), mod));
}

// Does nothing while no section is open. Editability is worked out from the section type and the
// project state before the editor loads the text.
void TProjectsPage::ShowSectionContent() {
    if (m_state.CurSectionId <= 0) return;
    if (fTipoSec == SectionType::Gantt && !m_state.pathCurPro.isEmpty()) {
        // A plan whose picture file is missing (a new section, a copied
        // database) gets it drawn before the section shows it.
        SpecialGantt::EnsurePicture(DM->Db(), m_state.CurSectionId, m_state.pathCurPro,
                                    SpecialGantt::PlanSettings(m_state.setCurPro));
    }
    m_sectionEditable = SectionsCore::Editable(fTipoSec, m_curProjectState);
    m_sectionEditor->ShowSectionContent(m_state.CurSectionId);
}

// Any pending edits are dealt with before the dialog opens. The new section is added as a
// top-level item. POSIT and DATEMOD are read back because Insert assigns them. Making the item
// current with signals live opens it through VSTSFocusChanged.
void TProjectsPage::NewSection() {
    if (m_state.CurProjectId <= 0) return;
    CheckChangesSection();
    TFSection dlg(this);
    dlg.Iniciar(false, m_state.CurProjectId, 0);
    if (dlg.exec() == QDialog::Accepted) {
        SectionFields f;
        f.Name = dlg.Title();
        f.Tipo = dlg.Type();
        f.State = dlg.State();
        f.PageBreak = dlg.PageBreak();
        f.PrintTitle = dlg.PrintTitle();
        f.HeadStyle = dlg.HeadType();
        const int id = SectionsCore::Insert(DM->Db(), m_state.CurProjectId, f, Clock::nowDays());
        if (f.Tipo == SectionType::DataTemplate) fHayDataTemplate = true;
        TTSec r;
        r.Id = id;
        r.Tipo = f.Tipo;
        r.State = f.State;
        r.Titulo = f.Name;
        r.Pos = DM->Db().scalar("SELECT POSIT FROM SECTIONS WHERE IDSECTION = " + QString::number(id)).toInt();
        r.FechaMod = DM->Db().scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = " + QString::number(id)).toDouble();
        auto* it = new QTreeWidgetItem(VSTS);
        fillSectionItem(it, r);
        VSTS->setCurrentItem(it);
        VSTS->scrollToItem(it);
        m_state.needMakePro = true;
        emit homeListStale();
        emit commandsChanged();
    }
    // The editor gets focus whether or not the dialog was accepted, but only while it is enabled.
    if (m_editorHost->isEnabled()) FocusEditor();
}

// Parent and position come from the item's roles, since the dialog does not change them. FechaMod
// reuses the same now that was passed to Update, so the tree matches the database without reading
// it again. The content is reloaded only when the type changed, and the data-template flag is
// recounted because the type may have moved into or out of DataTemplate.
void TProjectsPage::EditSection() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    TFSection dlg(this);
    dlg.Iniciar(true, m_state.CurProjectId, m_state.CurSectionId);
    if (dlg.exec() == QDialog::Accepted) {
        SectionFields f;
        f.Name = dlg.Title();
        f.Tipo = dlg.Type();
        f.State = dlg.State();
        f.PageBreak = dlg.PageBreak();
        f.PrintTitle = dlg.PrintTitle();
        f.HeadStyle = dlg.HeadType();
        const double now = Clock::nowDays();
        SectionsCore::Update(DM->Db(), m_state.CurSectionId, f, now);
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
        const bool typeChanged = fTipoSec != f.Tipo;
        fTipoSec = f.Tipo;
        if (typeChanged) ShowSectionContent();
        m_state.needMakePro = true;
        UpdateDataTemplateFlag();
        emit homeListStale();
        emit commandsChanged();
        emit statusChanged();
    }
    FocusEditor();
}

// Swaps the two stored positions, both in the database and in the roles, then moves the item to
// the neighbour's index. Target is taken before removal. Moving up from index 2: other is at 1,
// removing index 2 leaves it at 1, and inserting at 1 puts the item before it. Moving down from 1:
// target is 2, removal shifts other to 1, and inserting at 2 puts the item after it.
void TProjectsPage::MoveSection(bool up) {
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
        const QSignalBlocker block(VSTS);
        QTreeWidgetItem* parent = it->parent();
        // The expanded state is saved before the item is taken out and restored after it is
        // reinserted. Signals stay blocked so that making it current again does not reopen the
        // section.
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

void TProjectsPage::ToggleSectionVisible() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    // State 0 becomes 1, and any other value becomes 0. The icon follows the same rule as
    // fillSectionItem.
    const int state = it->data(0, RoleState).toInt() == 0 ? 1 : 0;
    it->setData(0, RoleState, state);
    it->setIcon(0, Icons::Image(state == 1 ? 1 : 0));
    SectionsCore::SetState(DM->Db(), it->data(0, RoleId).toInt(), state);
    m_state.needMakePro = true;
}

// Prepares the visibility entry of the context menu. It is hidden when no item is current.
// Otherwise its text names the action for the current state, and its data holds that state.
void TProjectsPage::PopSeccionPopup() {
    QAction* a = act("menuVisible");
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

void TProjectsPage::DeleteSection() {
    QTreeWidgetItem* it = VSTS->currentItem();
    if (!it) return;
    const int id = it->data(0, RoleId).toInt();
    // The subsections go with their section, and the question says so.
    const qsizetype under = SectionsCore::Subtree(DM->Db(), id).size() - 1;
    const QString question = under > 0 ? DM->Lng(QStringLiteral("queRemoveSectionTree")).arg(under)
                                       : DM->Lng(QStringLiteral("queRemoveSection"));
    if (!TDialogs::ShowQuestion(window()->windowTitle(), question)) return;
    // The section to select next is chosen before deletion: the previous sibling, else the next
    // sibling, else the parent.
    QTreeWidgetItem* neighbour = sibling(it, -1);
    if (!neighbour) neighbour = sibling(it, 1);
    if (!neighbour) neighbour = it->parent();
    SectionsCore::Delete(DM->Db(), id);
    {
        const QSignalBlocker block(VSTS);
        delete it;
        VSTS->setCurrentItem(nullptr);
    }
    // The open-section state is cleared before the neighbour becomes current. VSTSFocusChanged
    // then sees a new id and finds SectionChanged false, so it does not ask about the deleted
    // section's edits.
    m_state.CurSectionId = 0;
    fTipoSec = -1;
    m_state.SectionChanged = false;
    fCurSection.clear();
    if (neighbour) {
        VSTS->setCurrentItem(neighbour);
    } else {
        ShowProjectDocument(QString());
        m_editorHost->setEnabled(false);
    }
    emit commandsChanged();
    emit statusChanged();
    UpdateDataTemplateFlag();
    m_state.needMakePro = true;
    UpdateSectionMoveActions();
}

// A known kind with no special editor opens the plain section dialog. Otherwise the special editor
// is chosen from the stored type of the current section, and tipo plays no part in that choice.
void TProjectsPage::EditSpecialSection(int tipo) {
    if (m_state.CurSectionId <= 0) return;
    if (SectionKinds::Find(tipo) && !SpecialEditors::For(tipo)) {
        EditSection();
        return;
    }
    EditSpecialSectionById(m_state.CurSectionId);
}

// Runs the special editor for the stored type of idSection and returns true only when that editor
// reports TemplateData or Rebuilt. A TemplateData result marks the template for rendering and
// enables table-data insertion. A Rebuilt result reloads the section when it is the open one.
bool TProjectsPage::EditSpecialSectionById(int idSection, const QString& word) {
    if (idSection <= 0 || m_state.CurProjectId <= 0) return false;
    SqlDatabase& db = DM->Db();
    const SpecialEditors::Editor editor = SpecialEditors::For(SectionsCore::Read(db, idSection).Tipo);
    if (!editor) return false;
    const bool current = idSection == m_state.CurSectionId;
    const auto setHtml = [this](int id, const QString& html) { m_sectionEditor->SetSectionHtml(id, html); };
    const SpecialEditors::Request request{this,    db,   m_state.CurProjectId, idSection, current,
                                          m_state.pathCurPro, m_state.setCurPro, word, setHtml};
    const SpecialEditors::Result result = editor(request);
    if (result == SpecialEditors::Result::TemplateData) {
        m_state.needMakePro = true;
        needGenerateTemplate = true;
        fHayDataTemplate = true;
        if (QAction* a = window()->findChild<QAction*>(QStringLiteral("InsertTableData"))) a->setEnabled(true);
        // The dialog's Guardar stored the data; the template in the editor is
        // untouched and has nothing more to save (edits typed in it before
        // are still asked about when the section is left).
        emit homeListStale();
        return true;
    }
    if (result != SpecialEditors::Result::Rebuilt) return false;
    if (current) {
        // The builders stored the current section as a save does: it shows its new text, clean.
        ShowSectionContent();
        SetSectionChanged(false);
    }
    m_state.needMakePro = true;
    emit homeListStale();
    return true;
}


// Recounts data-template sections from the database rather than trusting the current flag.
void TProjectsPage::UpdateDataTemplateFlag() { fHayDataTemplate = SectionsCore::CountDataTemplates(DM->Db(), m_state.CurProjectId) > 0; }

// Tab 0 shows the project document. There, edits are offered for saving and any pending template
// is rendered; the whole document is rebuilt only when needMakePro is set, and the stored HTML is
// shown otherwise. Any other tab is the section tab: it loads the tree the first time, and reloads
// the open section only when it has no unsaved edits, so those edits stay in the editor.
void TProjectsPage::ProjectTabChanged(int index) {
    if (index == 0) {
        CheckChangesSection();
        if (needGenerateTemplate) RenderDataTemplate();
        m_sectionEditor->setSectionTabShown(false);
        if (m_state.needMakePro) GenerateProject();
        else if (m_state.CurProjectId > 0) ShowProjectDocument(ProjectsCore::StoredHtml(DM->Db(), m_state.CurProjectId));
        fCurSection.clear();
        emit commandsChanged();
        emit statusChanged();
        return;
    }
    m_sectionEditor->setSectionTabShown(true);
    if (readedSec) {
        if (m_state.CurSectionId > 0) {
            if (!m_state.SectionChanged) ShowSectionContent();
            if (QTreeWidgetItem* it = VSTS->currentItem()) fCurSection = it->text(0);
        }
    } else {
        LoadSections();
    }
    emit commandsChanged();
    emit statusChanged();
}
