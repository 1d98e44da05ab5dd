#pragma once
// The main window: a shell of four pages (home, projects and sections,
// diagrams, code snippets). It holds the action strip, the status bar, the
// page switching and the questions asked when the window closes; each
// command of the strip goes once to the active page (TPage). What is current
// lives in the state object and in the pages.
#include "foundation/UState.h"
#include "foundation/UTypes.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class TCodePage;
class TDiagramPage;
class THomePage;
class TPage;
class TProjectsPage;
class TSectionEditor;

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    // state: the working state shared with the pages and the data module.
    explicit TFMain(TState& state, QWidget* parent = nullptr);
    ~TFMain() override;

    // A window action by its name ("navAdd", "moProjects", "edSection", ...).
    QAction* action(const QString& name) const;
    // Adds an action of an embedded page to the window's shortcut table (and to
    // the window, so that its shortcut works). Formatting actions of an editor
    // should carry Qt::WidgetWithChildrenShortcut so they never clash with the window's own.
    void RegisterAction(const QString& name, QAction* a);
    // The section editor got or lost the keyboard focus (its keys win while it has it).
    void EditorFocus(bool inEditor);
    // A click on a status bar panel (1 language, 2 zoom, 6 section source).
    void StatBarPanelClick(int panel);

    // The pages; all but the home page are built when first asked for.
    THomePage* homePage() const { return m_home; }
    TProjectsPage* projectsPage();
    TDiagramPage* diagramPage();
    TCodePage* codePage();
    TSectionEditor* sectionEditor();
    // True while the close questions are being asked.
    bool closingProgram() const { return fClosingProgram; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    // ---- shell ----
    void buildActions();
    void buildStatusBar();
    void buildPages();
    void ShowPage(TPantalla page);
    TPage* activePage();
    TPage* pageOf(TPantalla page);
    void placePage(int index, QWidget* page);
    void wirePage(TPage* page, int homeList);
    // Shows what the page in view told since it was last shown.
    void ShowPageReport();
    void ApplyPageState();
    void navSaveExecute();
    void confSettingsExecute();
    void navInfoExecute();
    void AddTaskFromPage();
    void SaveOnClose();
    // Whether a page is leaving its item (see TPage::Leaving).
    bool PageLeaving() const;
    // A close held while a page was leaving its item is asked for again.
    void CloseWhenSettled();
    // ---- texts, shortcuts, status bar ----
    void LoadCaptions();
    void SetShortcuts();
    void UpdateStatusBar();
    void ShowZoom();
    void UpdateCaption();

    TState& m_state;
    QHash<QString, QAction*> m_actions;
    QStackedWidget* PageMain = nullptr;
    QToolButton* toolExport = nullptr;
    QMenu* PopExport = nullptr;
    QLabel* StatPanel[8] = {};
    THomePage* m_home = nullptr;
    TProjectsPage* m_projects = nullptr;
    TDiagramPage* m_diagrams = nullptr;
    TCodePage* m_code = nullptr;
    // What a page told the shell about the strip, the status bar and the
    // caption since the window last showed it: kept per page, shown for the
    // page in view.
    struct TPageReport {
        bool commands = false; // Commands() may have changed
        bool status = false;   // Status() may have changed
        QString caption;       // null: unchanged
        QMap<int, QString> panels;
    };
    QHash<const TPage*, TPageReport> m_reports;
    bool m_editorHasFocus = false;
    QList<QPair<QPointer<QAction>, QList<QKeySequence>>> m_suspendedKeys;
    bool iniForm = true;
    bool fClosingProgram = false;
    // A close came while a page was leaving its item.
    bool m_closeHeld = false;
    bool fCancelClose = false;
    bool fLinkingDiagram = false;
    // The key press whose command the section editor already ran, by key and
    // time (see eventFilter); pending until its press reached the editor.
    QKeyCombination m_editorKeyDone;
    quint64 m_editorKeyTime = 0;
    bool m_editorKeyPending = false;
    bool shiftPress = false;
};
