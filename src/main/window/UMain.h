#pragma once
// The main window: four pages (home, projects and sections, diagrams, code
// snippets), the current items, the unsaved-change questions and the settings
// saved at close.
#include "foundation/UState.h"
#include "foundation/UTypes.h"
#include "main/pages/Page.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QDialog;
class QFrame;
class TSectionEditor;
class TDiagramPage;
class TCodePage;
class THomeTodo;

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    // state: the working state shared with the pages and the data module.
    explicit TFMain(TState& state, QWidget* parent = nullptr);
    ~TFMain() override;

    // Runs a modal dialog; tests replace it to answer dialogs.
    std::function<int(QDialog*)> RunDialog;

    // ---- shell ----
    void ApplyPageState();
    void EnableItemActions();
    void DisableItemActions();
    void LoadHomeLists();
    void CheckChangesDrawing();
    void CheckChangesCode();
    void CheckChangesSection();
    void moHomeExecute();
    void moProjectsExecute();
    void moDiagramsExecute();
    void moCodeExecute();
    void PageMainChange();
    void RzPageProPageChange(int index);
    void confSettingsExecute();
    // ---- texts, shortcuts, status bar ----
    void LoadCaptions();
    void SetShortcuts();
    void UpdateStatusBar();
    void ShowZoom();
    void StatBarPanelClick(int panel);
    void navInfoExecute();
    // ---- projects ----
    void LoadProjects(const QString& text, int mode, int cat);
    void FillProjectCategories();
    void SearchProjects();
    void NewProject();
    void EditProject();
    void DeleteProject();
    void ToggleProjectState();
    // Makes the project current and shows it, as a link on the home page does.
    void OpenProjectFromLink(int id);
    // ---- sections ----
    void LoadSections();
    void ShowSectionContent();
    void NewSection();
    void EditSection();
    void DeleteSection();
    void MoveSection(bool up);
    void ToggleSectionVisible();
    void UpdateDataTemplateFlag();
    // The content editor of the current section, chosen by its type (IDTIPO).
    void EditSpecialSection(int tipo);
    // The content editor of section idSection of the current project, chosen
    // by its stored type; the section is built again from its rows as the
    // section tree's edit command does. word: for a glossary, a word that
    // starts a new entry. True when the section (or its data) was stored.
    bool EditSpecialSectionById(int idSection, const QString& word = {});
    // The keyboard goes to the section editor.
    void FocusEditor();
    // ---- common commands ----
    void navAddExecute();
    void navEditExecute();
    void navDelExecute();
    void navSaveExecute();
    void navSearchExecute();
    void navClearSearchExecute();
    void navListaExecute();

    // Unsaved edits of the three kinds of item (each asked about separately).
    void SetSectionChanged(bool changed);
    void SetCodeChanged(bool changed);
    void SetDrawChanged(bool changed);
    bool SectionChanged() const { return m_state.SectionChanged; }
    bool CodeChanged() const { return m_state.CodeChanged; }
    bool DrawChanged() const { return m_state.DrawChanged; }

    // Hooks of the pages embedded in the window (set by the pages).
    std::function<void()> SaveSection;
    std::function<void()> SaveCode;
    std::function<void()> SaveDrawing;
    // Drop the unsaved edits (the No answer of the unsaved-change question).
    std::function<void()> DiscardSection;
    std::function<void()> DiscardCode;
    std::function<void()> DiscardDrawing;
    // Loads a section into the editor.
    std::function<void(int)> ShowSection;
    std::function<void()> GenerateProject;
    // Asks for the name of a file to write (filter, suggested name); empty when cancelled.
    std::function<QString(const QString&, const QString&)> AskSaveFile;
    std::function<void(const QString&, bool)> ShowHtml; // html, editable
    // Gives the project's style sheet to the section editor.
    std::function<void(const QString&)> ApplyProjectStyles;
    // Renders the data-template section again (when needGenerateTemplate).
    std::function<void()> RenderDataTemplate;

    // State read by tests and by the pages.
    bool needGenerateTemplate = false;
    bool needHomeProject = true, needHomeDraw = true, needHomeCode = true;
    bool readedPro = false, readedDraw = false, readedCode = false, readedSec = false;
    bool cambioSec = false, cambioPro = false, cambioDraw = false, cambioCode = false;
    bool fHayDataTemplate = false;
    bool fFillFiltro = false;
    bool fClosingProgram = false;
    bool fCancelClose = false;
    bool fLinkingDiagram = false;
    bool LinkedDrawToProject = false;
    bool shiftPress = false;
    QString fCurProject, fCurSection, fIdDrw;
    int fTipoSec = -1;
    int FSortColPro = -1;
    Qt::SortOrder FSortDirPro = Qt::AscendingOrder;
    QString CurrentEditorHtml;
    bool CurrentEditorReadOnly = true;

    QAction* action(const QString& name) const;
    // Adds an action of an embedded page to the window's shortcut table (and to
    // the window, so that its shortcut works). Formatting actions of an editor
    // should carry Qt::WidgetWithChildrenShortcut so they never clash with the window's own.
    void RegisterAction(const QString& name, QAction* a);
    // Opens the settings dialog of a page; returns true when it was accepted.
    std::function<bool(TPantalla, int /*projectTab*/)> OpenSettings;
    // The zoom shown in the status bar and its reset (set by the pages).
    std::function<int()> CurrentZoom;
    std::function<void()> ResetZoom;
    std::function<bool()> PickLanguage;
    // The HTML source viewer of the open section (status bar panel 6).
    std::function<void()> EditSectionSource;
    QTreeWidget* VSTP = nullptr;
    QTreeWidget* VSTS = nullptr;
    QStackedWidget* PageMain = nullptr;
    QTabWidget* RzPagePro = nullptr;
    QLabel* StatPanel[8] = {};
    QTextBrowser* HomePanel[3] = {};
    QLineEdit* EdSearchPro = nullptr;
    QComboBox* cbFiltCatPro = nullptr;
    QMenu* PopProject = nullptr;
    QMenu* PopSeccion = nullptr;
    QMenu* PopExport = nullptr;
    QWidget* HtmlEdArea = nullptr;

    // Pages that other parts of the program put in place.
    // The commands that a page carries out (print, import, settings, exports).
    void SetPageCommand(TPantalla page, const QString& name, std::function<void()> fn);
    bool HasPageCommand(const QString& name) const;
    void RunPageCommand(const QString& name);
    void SetDiagramPage(QWidget* page);
    void SetCodePage(QWidget* page);
    void SetSectionEditor(QWidget* editor);
    // The section editor got or lost the keyboard focus (its keys win while it has it).
    void EditorFocus(bool inEditor);
    TSectionEditor* sectionEditor() const { return m_sectionEditor; }
    TDiagramPage* diagramPage() const { return m_diagramPage; }
    TCodePage* codePage() const { return m_codePage; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void buildActions();
    void buildEmbeddedPages();
    void LimitToHandledCommands();
    void buildPages();
    void buildStatusBar();
    QWidget* buildHomePage();
    QWidget* buildProjectPage();
    void SaveOnClose();
    void VSTPFocusChanged();
    void VSTSFocusChanged();
    void SwitchProject(int id, const QString& name);
    void OpenProjectQueries(int id);
    void UpdateSectionMoveActions();
    void PopProjectPopup();
    void PopSeccionPopup();
    void setCaptionForPage();
    QTreeWidgetItem* NodeS(QTreeWidgetItem* node, int id) const;
    int runDialog(QDialog* dlg);
    void guarded(const std::function<void()>& fn);
    // The page the item commands act on (null on the home page).
    TPage* activePage() const;

    QHash<QString, QAction*> m_actions;
    QHash<QPair<int, QString>, std::function<void()>> m_pageCommands;
    QToolBar* m_leftBar = nullptr;
    QToolButton* toolExport = nullptr;
    QWidget* m_searchBarPro = nullptr;
    QWidget* m_listPanelPro = nullptr;
    QSplitter* m_proSplitter = nullptr;
    QStackedWidget* m_diagramHost = nullptr;
    QStackedWidget* m_codeHost = nullptr;
    QStackedWidget* m_editorHost = nullptr;
    TSectionEditor* m_sectionEditor = nullptr;
    TDiagramPage* m_diagramPage = nullptr;
    TCodePage* m_codePage = nullptr;
    std::unique_ptr<TPage> m_projectsPage;
    THomeTodo* m_todo = nullptr;
    void AddTaskFromPage();
    // Lets edits typed into the section editor and not yet reported arrive.
    void FlushSectionEdits();
    void ApplyProjectCss(const QString& css);
    void UpdateSettingsCommand();
    bool m_editorHasFocus = false;
    QList<QPair<QPointer<QAction>, QList<QKeySequence>>> m_suspendedKeys;
    QList<QPair<QAction*, QString>> m_formatActions;
    bool iniForm = true;
    TState& m_state;
    int m_curProjectState = 0;
    int m_zoom = 100;
};

extern TFMain* FMain;

// The item commands of the project page (its list and tree tabs).
std::unique_ptr<TPage> makeProjectsPageCommands(TFMain& w, TState& state);
