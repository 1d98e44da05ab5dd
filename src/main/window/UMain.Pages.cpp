// The four pages of the main window and what the shell hears from them.
#include "editors/shared/Editors.Props.h"
#include "foundation/UDM.h"
#include "main/pages/Home.Page.h"
#include "main/pages/Home.Todo.h"
#include "main/pages/Projects.Page.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/Section.Insert.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/Dialogs.h"

#include <QStatusBar>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

void TFMain::buildPages() {
    PageMain = new QStackedWidget(this);
    PageMain->setObjectName(QStringLiteral("PageMain"));
    setCentralWidget(PageMain);

    // Only the home page is built with the window: the others (and the web
    // engine the section editor needs) are built when first asked for, each
    // in its place of the stack.
    m_home = new THomePage(DM->Db());
    PageMain->addWidget(m_home);
    for (int i = 1; i <= 3; ++i) PageMain->addWidget(new QWidget(PageMain));
    connect(m_home, &THomePage::openProject, this, [this](int id) {
        Guarded([&] {
            ShowPage(paProjects);
            projectsPage()->OpenProject(id);
        });
    });
    connect(m_home, &THomePage::openCode, this, [this](int id) {
        Guarded([&] {
            ShowPage(paCode);
            codePage()->OpenFromLink(id);
        });
    });
    connect(m_home, &THomePage::openDiagram, this, [this](const QString& id) {
        Guarded([&] {
            ShowPage(paDiagram);
            diagramPage()->OpenLinkedDiagram(id);
        });
    });
    // Editing and deleting the selected task answer on every page.
    for (QAction* a : m_home->WindowActions()) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    connect(PageMain, &QStackedWidget::currentChanged, this, [this] {
        // Each editor takes input only while it has an item.
        if (TSectionEditor* se = m_projects ? m_projects->sectionEditor() : nullptr)
            se->parentWidget()->setEnabled(m_state.CurProjectId > 0);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        TSectionEditor* se = m_projects ? m_projects->sectionEditor() : nullptr;
        EditorFocus(se && now && se->isAncestorOf(now));
    });
}

// What every page tells the shell, wired the same way for each page when it
// is built. The strip, the status bar panels and the caption belong to the
// page in view: what a page tells goes to its own report, and the window
// shows the report of the page in view (at once, as it is told). A page that
// comes into view is read afresh (ShowPage). homeList is the home page's list
// of the page's items.
void TFMain::wirePage(TPage* page, int homeList) {
    connect(page, &TPage::commandsChanged, this, [this, page] {
        m_reports[page].commands = true;
        ShowPageReport();
    });
    connect(page, &TPage::statusChanged, this, [this, page] {
        m_reports[page].status = true;
        ShowPageReport();
    });
    connect(page, &TPage::captionChanged, this, [this, page](const QString& caption) {
        m_reports[page].caption = caption.isNull() ? QStringLiteral("") : caption;
        ShowPageReport();
    });
    connect(page, &TPage::statusText, this, [this, page](int panel, const QString& text) {
        if (panel < 0 || panel >= 8) return;
        m_reports[page].panels[panel] = text;
        ShowPageReport();
    });
    connect(page, &TPage::settled, this, [this] { CloseWhenSettled(); });
    connect(page, &TPage::zoomChanged, this, [this] { ShowZoom(); });
    connect(page, &TPage::statusMessage, this, [this](const QString& text) { statusBar()->showMessage(text, 10000); });
    connect(page, &TPage::homeListStale, this, [this, homeList] { m_home->MarkStale(THomePage::TList(homeList)); });
    // Linking a diagram into the open section goes to the diagram page and back.
    connect(page, &TPage::pageRequested, this, [this](TPantalla shown) { Guarded([&] { ShowPage(shown); }); });
}

void TFMain::ShowPageReport() {
    const auto* page = qobject_cast<const TPage*>(PageMain->currentWidget());
    if (!page) return;
    const TPageReport report = m_reports.take(page);
    if (report.commands) ApplyPageState();
    if (report.status) UpdateStatusBar();
    if (!report.caption.isNull()) setWindowTitle(report.caption);
    for (auto it = report.panels.cbegin(); it != report.panels.cend(); ++it) StatPanel[it.key()]->setText(it.value());
}

// Puts a page built on first use in the place its placeholder kept.
void TFMain::placePage(int index, QWidget* page) {
    QWidget* placeholder = PageMain->widget(index);
    PageMain->insertWidget(index, page);
    PageMain->removeWidget(placeholder);
    delete placeholder;
}

TProjectsPage* TFMain::projectsPage() {
    if (m_projects) return m_projects;
    // The section editor links figures to the diagram page: that one first.
    TDiagramPage* dp = diagramPage();
    m_projects = new TProjectsPage(m_state);
    placePage(1, m_projects);
    for (QAction* a : m_projects->Actions()) {
        const QString name = a->property("actionName").toString();
        RegisterAction(name.isEmpty() ? a->objectName() : name, a);
    }
    wirePage(m_projects, THomePage::ListProjects);
    m_projects->LinkDiagramPage(dp);
    if (m_code) connect(m_code, &TCodePage::projectCssChanged, m_projects, &TProjectsPage::ApplyProjectCss);
    m_projects->LoadCaptions();
    return m_projects;
}

TDiagramPage* TFMain::diagramPage() {
    if (m_diagrams) return m_diagrams;
    m_diagrams = new TDiagramPage(m_state);
    placePage(2, m_diagrams);
    TDiagramPage* dp = m_diagrams;
    dp->setPropertyDialog([this](bool edit, TDrawProps& props) {
        TFDraw dlg(this);
        dlg.Iniciar(edit, edit ? m_state.CurDrawId : 0);
        if (dlg.exec() != QDialog::Accepted) return false;
        props.IdCate = dlg.IdCate();
        props.ChangeCat = dlg.ChangeCat();
        props.Titulo = dlg.Title();
        props.Catego = dlg.Category();
        return true;
    });
    wirePage(dp, THomePage::ListDiagrams);
    // The picture of a figure in the open section was written again.
    connect(dp, &TDiagramPage::sectionFigureRefreshed, this, [this] {
        if (m_projects) Guarded([this] { m_projects->RefreshSectionFigure(); });
    });
    // The window's item commands carry the keys; the page's own copies don't.
    for (const char* own : {"navAdd", "navEdit", "navDel", "navImport", "navSave", "navPrint", "exportImage",
                            "exportDGR", "navSettings"})
        if (QAction* a = dp->action(QString::fromLatin1(own))) a->setShortcuts({});
    const std::pair<const char*, const char*> diagramKeys[] = {{"DiagramDelete", "acDiaDelete"},
                                                               {"DiagramCopy", "acDiaCopy"},
                                                               {"DiagramCut", "acDiaCut"},
                                                               {"DiagramPaste", "acDiaPaste"}};
    for (const auto& [name, own] : diagramKeys)
        if (QAction* a = dp->action(QString::fromLatin1(own))) RegisterAction(QString::fromLatin1(name), a);
    return m_diagrams;
}

TCodePage* TFMain::codePage() {
    if (m_code) return m_code;
    m_code = new TCodePage(m_state);
    placePage(3, m_code);
    TCodePage* cp = m_code;
    wirePage(cp, THomePage::ListCode);
    if (m_projects) connect(cp, &TCodePage::projectCssChanged, m_projects, &TProjectsPage::ApplyProjectCss);
    if (cp->addCodeTag) RegisterAction(QStringLiteral("addCodeTag"), cp->addCodeTag);
    return m_code;
}

void TFMain::EditorFocus(bool inEditor) {
    if (inEditor == m_editorHasFocus) return;
    m_editorHasFocus = inEditor;
    if (!inEditor) {
        for (const auto& [a, keys] : m_suspendedKeys)
            if (a) a->setShortcuts(keys);
        m_suspendedKeys.clear();
        return;
    }
    // Keys of the editor's own commands win while it has the focus: the
    // window's commands with the same keys give them up meanwhile.
    QSet<QString> editorKeys;
    for (QAction* a : m_projects->sectionEditor()->findChildren<QAction*>())
        if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            for (const QKeySequence& k : a->shortcuts()) editorKeys.insert(k.toString());
    for (QAction* a : actions()) {
        if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut) continue;
        bool clash = false;
        for (const QKeySequence& k : a->shortcuts()) clash = clash || editorKeys.contains(k.toString());
        if (!clash) continue;
        m_suspendedKeys.append({a, a->shortcuts()});
        a->setShortcuts({});
    }
}
