#pragma once
// The projects page: the project list (tab 0) and the current project's
// section tree (tab 1) above the section editor panel. It owns what is current
// on it (project, section, their names and states), the section's unsaved
// edits, the project document and the content editors of special sections.
#include "foundation/UState.h"
#include "foundation/UTypes.h"
#include "main/pages/AI.Commands.h"
#include "main/pages/Page.Exports.h"
#include "main/pages/Page.h"
#include "main/pages/Section.Insert.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAICommands;
class TDiagramPage;
class TPageExports;
class TSectionEditor;

class TProjectsPage : public TPage, private TAIContext, private TExportsContext, private TInsertContext {
    Q_OBJECT
public:
    explicit TProjectsPage(TState& state, QWidget* parent = nullptr);

    // ---- the page interface ----
    void Add() override;
    void Edit() override;
    void Delete() override;
    bool Save() override;
    bool HasUnsavedChanges() const override { return m_state.SectionChanged && m_state.CurSectionId > 0; }
    void Discard() override;
    void Print() override;
    void Export(const QString& kind) override;
    void Settings() override;
    bool RunCommand(TStripCommand command) override;
    TPageCommands Commands() const override;
    TPageStatus Status() const override;
    void Activate() override;
    void LoadCaptions() override;
    int Zoom() const override;
    void ResetZoom() override;
    bool SaveBeforeClose() override;
    void Closing() override;

    // ---- projects ----
    void LoadProjects(const QString& text, int mode, int cat);
    void FillProjectCategories();
    void SearchProjects();
    // Empties the search text and the category filter and reloads the whole list.
    void ClearProjectSearch();
    void NewProject();
    void EditProject();
    void DeleteProject();
    void ToggleProjectState();
    // The "Modificado" columns of the current project and of the saved section read again after a save.
    void ShowSavedDates(int savedSection);
    // Makes the project current and shows it in the list, as a home-page link does.
    void OpenProject(int id);
    // Makes the document of the current project again (off the window, behind the progress box).
    void GenerateProject();
    // Builds every section of the current project again, then its document.
    void RegenerateProject();
    int ProjectTab() const;
    QString CurrentProjectName() const override { return fCurProject; }

    // ---- sections ----
    void LoadSections();
    void ShowSectionContent();
    // The tree's "modified" column of a section from its stored date.
    void ShowSectionDate(int idSection);
    void NewSection();
    void EditSection();
    void DeleteSection();
    void MoveSection(bool up);
    void ToggleSectionVisible();
    // The content editor of the current section, chosen by its type (IDTIPO).
    void EditSpecialSection(int tipo);
    // The content editor of section idSection of the current project, chosen
    // by its stored type; the section is built again from its rows as the
    // tree's edit command does. word: for a glossary, a word that starts a new
    // entry. True when the section (or its data) was stored.
    bool EditSpecialSectionById(int idSection, const QString& word = {});
    // The unsaved-change question about the open section (Yes saves, No drops the edits).
    // Asks about the open section's unsaved edits; false when they are still
    // there (the save asked for failed), so that the section is not left.
    bool CheckChangesSection();
    // The HTML source viewer of the open section.
    void EditSectionSource();
    // A figure of the open section was drawn again: it is shown, and the section is to be saved.
    void RefreshSectionFigure();
    void FocusEditor();
    bool SectionEditable() const { return m_sectionEditable; }
    // The project's new style sheet in the section editor and its style menus.
    void ApplyProjectCss(const QString& css);
    TSectionEditor* sectionEditor() const { return m_sectionEditor; }
    // Actions of the page that the window gives keys and a place in its shortcut table.
    QList<QAction*> Actions() const;
    // The diagram page that diagram figures are linked from and reopened on.
    void LinkDiagramPage(TDiagramPage* diagrams);

private:
    // The handlers that make another project, section or tab current (held
    // while a section is being left, see TPage::Settled).
    enum HeldKind { HeldProject = 1, HeldSection, HeldTab };
    // The assistant commands' questions about this page.
    int FocusedSectionId() override;
    bool HasFocusedProject() override;
    bool OfferSectionSave() override;
    // The print and export commands' questions: the document the project list
    // tab shows (made first when it is out of date) and the editor's style sheet.
    bool ProjectListShown() override { return ProjectTab() == 0; }
    bool TemplateSectionShown() override;
    QString ProjectDocument(int idProject) override;
    QString ProjectDocumentCss() override;
    // The insert and shortcut commands' questions.
    bool ProjectsPageShown() override;
    int ShownProjectTab() override { return ProjectTab(); }
    bool ProjectHasDataTemplate(int) override { return fHayDataTemplate; }
    bool EditSectionById(int idSection, const QString& word) override {
        return EditSpecialSectionById(idSection, word);
    }
    void buildLayout();
    void buildEditorPanel();
    // The insert commands, the AI commands of the popups, print and exports.
    void buildCommands();
    void PopSeccionAI();
    QAction* act(const char* name) const;
    void VSTPFocusChanged();
    void VSTSFocusChanged();
    void SwitchProject(int id, const QString& name);
    // Leaving the current project (another one becomes current, or the window
    // closes) while its document is due: the stored one is forgotten.
    void LeaveProjectDocument();
    void ProjectTabChanged(int index);
    void UpdateSectionMoveActions();
    void UpdateDataTemplateFlag();
    void RenderDataTemplate();
    void FlushSectionEdits();
    void SetSectionChanged(bool changed);
    void ShowProjectDocument(const QString& html);
    void PopProjectPopup();
    void PopSeccionPopup();
    QString Caption() const;
    QTreeWidgetItem* NodeS(QTreeWidgetItem* node, int id) const;
    QAction* makeAction(const QString& name, const std::function<void()>& slot);

    TState& m_state;
    QTabWidget* RzPagePro = nullptr;
    QTreeWidget* VSTP = nullptr;
    QTreeWidget* VSTS = nullptr;
    QLineEdit* EdSearchPro = nullptr;
    QComboBox* cbFiltCatPro = nullptr;
    QWidget* m_searchBarPro = nullptr;
    QWidget* m_listPanelPro = nullptr;
    QSplitter* m_proSplitter = nullptr;
    QStackedWidget* m_editorHost = nullptr;
    TSectionEditor* m_sectionEditor = nullptr;
    QMenu* PopProject = nullptr;
    QMenu* PopSeccion = nullptr;
    TAICommands* m_ai = nullptr;
    TPageExports* m_exports = nullptr;
    QList<QAction*> m_actions;
    QList<QPair<QAction*, QString>> m_formatActions;

    bool readedPro = false;
    bool readedSec = false;
    bool cambioSec = false;
    bool cambioPro = false;
    bool needGenerateTemplate = false;
    bool fHayDataTemplate = false;
    bool fFillFiltro = false;
    bool fCancelled = false;
    bool m_sectionEditable = false;
    QString fCurProject, fCurSection, fIdDrw;
    int fTipoSec = -1;
    int FSortColPro = -1;
    Qt::SortOrder FSortDirPro = Qt::AscendingOrder;
    // The search the project list shows (text, mode, category).
    QString m_listText;
    int m_listMode = 0, m_listCat = -1;
    int m_curProjectState = 0;
};
