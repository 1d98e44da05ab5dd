#include "main/window/UMain.h"

#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/SharedTexts.h"
#include "main/window/Icons.h"
#include "main/data/Projects.Core.h"
#include "main/data/Tasks.Core.h"
#include "main/pages/Home.Todo.h"
#include "main/pages/Section.Editor.h"
#include "platform/HtmlEd.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "Version.h"

#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFMain* FMain = nullptr;

namespace {
QFrame* framed(QWidget* parent, const QString& name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}
} // namespace

TFMain::TFMain(TState& state, QWidget* parent) : QMainWindow(parent), m_state(state) {
    FMain = this;
    iniForm = true;
    setObjectName(QStringLiteral("FMain"));
    RunDialog = [](QDialog* d) { return d->exec(); };
    const int w = static_cast<int>(Json::integer(Opciones.setOp, "width"));
    const int h = static_cast<int>(Json::integer(Opciones.setOp, "height"));
    resize(w > 0 ? w : 1024, h > 0 ? h : 768);
    buildActions();
    buildPages();
    buildStatusBar();
    buildEmbeddedPages();
    qApp->installEventFilter(this);
    Opciones.panActiva = paHome;
    PageMain->setCurrentIndex(0);
    fClosingProgram = false;
    readedCode = readedDraw = false;
    m_state.fChangeRepTag = m_state.fChangeFigure = m_state.fChangeHeadFoot = false;
    needHomeProject = needHomeDraw = needHomeCode = true;
    fLinkingDiagram = false;
    m_state.CurCodeId = m_state.CurDrawId = 0;
    needGenerateTemplate = false;
    fCurProject.clear();
    fCurSection.clear();
    StatPanel[0]->setText(QStringLiteral("<b>v. </b>") + QStringLiteral(MURELO_VERSION_TEXT));
    LoadCaptions();
    ApplyPageState();
    LoadHomeLists();
    UpdateStatusBar();
    LinkedDrawToProject = false;
    iniForm = false;
}

TFMain::~TFMain() {
    if (FMain == this) FMain = nullptr;
}

QAction* TFMain::action(const QString& name) const { return m_actions.value(name); }

void TFMain::guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
    }
}

int TFMain::runDialog(QDialog* dlg) { return RunDialog ? RunDialog(dlg) : dlg->exec(); }

void TFMain::buildActions() {
    auto make = [this](const QString& name, std::function<void()> slot, bool withIcon = true) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        if (withIcon) a->setIcon(Icons::Action(name));
        connect(a, &QAction::triggered, this, [this, slot] { guarded(slot); });
        m_actions.insert(name, a);
        addAction(a);
        return a;
    };
    make("moHome", [this] { moHomeExecute(); });
    make("moProjects", [this] { moProjectsExecute(); });
    make("moDiagrams", [this] { moDiagramsExecute(); });
    make("moCode", [this] { moCodeExecute(); });
    make("navAdd", [this] { navAddExecute(); });
    make("navEdit", [this] { navEditExecute(); });
    make("navDel", [this] { navDelExecute(); });
    make("navSave", [this] { navSaveExecute(); });
    make("navPrint", [this] { RunPageCommand(QStringLiteral("navPrint")); });
    make("navImport", [this] { RunPageCommand(QStringLiteral("navImport")); });
    make("navLista", [this] { navListaExecute(); });
    make("navSearch", [this] { navSearchExecute(); });
    make("navClearSearch", [this] { navClearSearchExecute(); }, false);
    make("confSettings", [this] { confSettingsExecute(); });
    make("navInfo", [this] { navInfoExecute(); });
    make("secUp", [this] { MoveSection(true); });
    make("secDown", [this] { MoveSection(false); });
    make("edSection", [this] {
        if (m_state.CurSectionId > 0) EditSpecialSection(fTipoSec);
    }, false);
    make("taAddTask", [this] { AddTaskFromPage(); }, false);
    make("addChatGPT", [] {}, false);
    make("menuState", [this] { ToggleProjectState(); }, false);
    make("menuVisible", [this] { ToggleSectionVisible(); }, false);
    // Second keys of the page actions.
    for (auto [name, key] : {std::pair{"moHome", "Alt+H"}, {"moProjects", "Alt+P"}, {"moDiagrams", "Alt+D"},
                             {"moCode", "Alt+C"}}) {
        auto* extra = new QAction(this);
        extra->setObjectName(QString::fromLatin1(name) + QStringLiteral("Alt"));
        extra->setShortcut(QKeySequence(QString::fromLatin1(key)));
        QAction* target = m_actions.value(QString::fromLatin1(name));
        connect(extra, &QAction::triggered, target, &QAction::trigger);
        addAction(extra);
    }
    m_actions["navAdd"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Ins")));
    m_actions["navEdit"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    m_actions["navDel"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Del")));
    m_actions["navSave"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    m_actions["navSearch"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F")));
    m_actions["navLista"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    m_actions["navClearSearch"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    m_actions["taAddTask"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    m_actions["edSection"]->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Return")),
                                          QKeySequence(QStringLiteral("Ctrl+Enter"))});

    m_leftBar = new QToolBar(this);
    m_leftBar->setObjectName(QStringLiteral("ToolBarLeft"));
    m_leftBar->setMovable(false);
    m_leftBar->setIconSize(QSize(26, 26));
    m_leftBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::LeftToolBarArea, m_leftBar);
    for (const char* n : {"moHome", "moProjects", "moDiagrams", "moCode"}) m_leftBar->addAction(m_actions[n]);
    m_leftBar->addSeparator();
    for (const char* n : {"navAdd", "navEdit", "navDel", "navSave", "navPrint"}) m_leftBar->addAction(m_actions[n]);
    PopExport = new QMenu(this);
    PopExport->setObjectName(QStringLiteral("PopExport"));
    for (const char* n : {"exportHtml", "exportRtf", "exportMarkdown", "exportPdf", "exportImage", "exportFile",
                          "exportDiagram", "exportCsv"}) {
        auto* a = PopExport->addAction(QString());
        a->setObjectName(QLatin1String(n));
        m_actions.insert(QLatin1String(n), a);
        const QString name = QLatin1String(n);
        connect(a, &QAction::triggered, this, [this, name] { guarded([&] { RunPageCommand(name); }); });
    }
    toolExport = new QToolButton(this);
    toolExport->setObjectName(QStringLiteral("toolExport"));
    toolExport->setIcon(Icons::Action(QStringLiteral("toolExport")));
    toolExport->setMenu(PopExport);
    toolExport->setPopupMode(QToolButton::InstantPopup);
    m_leftBar->addWidget(toolExport);
    m_leftBar->addAction(m_actions["navImport"]);
    m_leftBar->addSeparator();
    for (const char* n : {"navLista", "navSearch", "confSettings", "navInfo"}) m_leftBar->addAction(m_actions[n]);
}

QWidget* TFMain::buildHomePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabHome"));
    auto* pageLay = new QVBoxLayout(page);
    pageLay->setContentsMargins(16, 16, 16, 16);
    pageLay->setSpacing(16);
    auto* lay = new QHBoxLayout;
    lay->setSpacing(16);
    pageLay->addLayout(lay, 2);
    const char* names[] = {"AdvMetroPanPro", "AdvMetroPanCode", "AdvMetroPanDraw"};
    for (int i = 0; i < 3; ++i) {
        auto* box = framed(page, QStringLiteral("HomeBox%1").arg(i));
        box->setStyleSheet(QStringLiteral("QFrame#HomeBox%1 { background: white; border: 1px solid #DDE3EA; "
                                          "border-radius: 6px; }")
                               .arg(i));
        auto* v = new QVBoxLayout(box);
        auto* title = new QLabel(box);
        title->setObjectName(QStringLiteral("HomeTitle%1").arg(i));
        title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: #1F3A5F; padding: 4px;"));
        v->addWidget(title);
        HomePanel[i] = new QTextBrowser(box);
        HomePanel[i]->setObjectName(QLatin1String(names[i]));
        HomePanel[i]->setOpenLinks(false);
        HomePanel[i]->setFrameShape(QFrame::NoFrame);
        HomePanel[i]->setStyleSheet(QStringLiteral("QTextBrowser { border: none; }"));
        HomePanel[i]->document()->setDefaultStyleSheet(
            QStringLiteral("a { color: #2D4E6E; text-decoration: none; } li { margin: 3px 0; }"));
        v->addWidget(HomePanel[i]);
        lay->addWidget(box);
        connect(HomePanel[i], &QTextBrowser::anchorClicked, this, [this, i](const QUrl& url) {
            guarded([&] {
                bool ok = false;
                const int id = url.toString().toInt(&ok);
                if (!ok) return;
                if (i == 0) {
                    OpenProjectFromLink(id);
                } else if (i == 1) {
                    CheckChangesCode();
                    moCodeExecute();
                    if (m_codePage) m_codePage->OpenFromLink(id);
                } else {
                    CheckChangesDrawing();
                    moDiagramsExecute();
                    if (m_diagramPage) m_diagramPage->OpenLinkedDiagram(url.toString());
                }
            });
        });
    }
    m_todo = new THomeTodo(DM->Db(), page);
    m_todo->setObjectName(QStringLiteral("HomeTodo"));
    pageLay->addWidget(m_todo, 3);
    // Editing and deleting the selected task answer on every page.
    for (QAction* a : {m_todo->taEdTask, m_todo->taDelTask}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    m_todo->LoadTasks();
    return page;
}

void TFMain::AddTaskFromPage() {
    const TodoTasks::Subject s = TodoTasks::SubjectOf(DM->Db(), Opciones.panActiva, m_state.CurProjectId,
                                                      m_state.CurDrawId, m_state.CurCodeId);
    m_todo->AddTask(s.Title, s.Tipo, s.ItemId);
}

void TFMain::buildPages() {
    PageMain = new QStackedWidget(this);
    PageMain->setObjectName(QStringLiteral("PageMain"));
    PageMain->addWidget(buildHomePage());
    PageMain->addWidget(buildProjectPage());
    m_diagramHost = new QStackedWidget;
    m_diagramHost->setObjectName(QStringLiteral("TabDiagram"));
    PageMain->addWidget(m_diagramHost);
    m_codeHost = new QStackedWidget;
    m_codeHost->setObjectName(QStringLiteral("TabCode"));
    PageMain->addWidget(m_codeHost);
    setCentralWidget(PageMain);
    connect(PageMain, &QStackedWidget::currentChanged, this, [this] { PageMainChange(); });
}

void TFMain::SetDiagramPage(QWidget* page) {
    m_diagramHost->addWidget(page);
    m_diagramHost->setCurrentWidget(page);
}

void TFMain::SetCodePage(QWidget* page) {
    m_codeHost->addWidget(page);
    m_codeHost->setCurrentWidget(page);
}

void TFMain::SetSectionEditor(QWidget* editor) {
    m_editorHost->addWidget(editor);
    m_editorHost->setCurrentWidget(editor);
}

void TFMain::buildStatusBar() {
    static const int widths[8] = {125, 156, 140, 31, 344, 31, 375, 78};
    for (int i = 0; i < 8; ++i) {
        StatPanel[i] = new QLabel(this);
        StatPanel[i]->setObjectName(QStringLiteral("StatPanel%1").arg(i));
        StatPanel[i]->setMinimumWidth(widths[i] / 2);
        if (i == 3 || i == 5) StatPanel[i]->setFixedWidth(widths[i]);
        StatPanel[i]->setTextFormat(i == 0 ? Qt::RichText : Qt::PlainText);
        StatPanel[i]->installEventFilter(this);
        statusBar()->addWidget(StatPanel[i], i == 4 || i == 6 ? 2 : 0);
    }
    StatPanel[7]->setText(QStringLiteral("-"));
}

bool TFMain::eventFilter(QObject* obj, QEvent* event) {
    // The web view of the section editor claims editing keys such as Ctrl+Ins
    // (copy); the window's item and page commands keep their keys there.
    if (event->type() == QEvent::ShortcutOverride && m_sectionEditor && obj->isWidgetType() &&
        m_sectionEditor->isAncestorOf(static_cast<QWidget*>(obj))) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(ke->keyCombination());
        for (const char* n : {"navAdd", "navSave", "edSection", "moHome", "moProjects", "moDiagrams", "moCode",
                              "navSearch", "navLista"}) {
            QAction* a = m_actions.value(QLatin1String(n));
            if (!a || !a->isEnabled()) continue;
            for (const QKeySequence& k : a->shortcuts())
                if (k == pressed) {
                    ke->ignore();
                    return true;
                }
        }
        for (QAction* a : actions())
            if (a->objectName().endsWith(QLatin1String("Alt")) && a->shortcut() == pressed) {
                ke->ignore();
                return true;
            }
    }
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 8; ++i)
            if (obj == StatPanel[i]) {
                guarded([&] { StatBarPanelClick(i); });
                return true;
            }
    return QMainWindow::eventFilter(obj, event);
}

void TFMain::setCaptionForPage() {
    static const char* const ids[] = {"moHome", "moHome", "moProjects", "moDiagrams", "moCode"};
    setWindowTitle(kMsgCaption + QStringLiteral(" -> ") + DM->Lng(QLatin1String(ids[Opciones.panActiva])));
}

void TFMain::ApplyPageState() {
    SetShortcuts();
    const TPantalla pa = Opciones.panActiva;
    m_actions["moHome"]->setEnabled(pa != paHome);
    m_actions["moProjects"]->setEnabled(pa != paProjects);
    m_actions["moDiagrams"]->setEnabled(pa != paDiagram);
    m_actions["moCode"]->setEnabled(pa != paCode);
    m_actions["confSettings"]->setEnabled(true);
    DisableItemActions();
    auto show = [this](std::initializer_list<const char*> visible) {
        for (const char* n : {"exportHtml", "exportRtf", "exportMarkdown", "exportPdf", "exportImage", "exportFile",
                              "exportDiagram", "exportCsv"})
            m_actions[n]->setVisible(false);
        for (const char* n : visible) m_actions[n]->setVisible(true);
    };
    switch (pa) {
    case paHome:
    case paAll:
        m_actions["navAdd"]->setEnabled(false);
        m_actions["navLista"]->setEnabled(false);
        m_actions["addChatGPT"]->setEnabled(false);
        m_actions["edSection"]->setEnabled(false);
        m_actions["navSearch"]->setEnabled(false);
        break;
    case paProjects:
        m_actions["navAdd"]->setEnabled(true);
        m_actions["addChatGPT"]->setEnabled(false);
        m_actions["navSave"]->setEnabled(m_state.SectionChanged);
        m_actions["navLista"]->setEnabled(true);
        m_actions["navSearch"]->setEnabled(RzPagePro->currentIndex() == 0);
        if (RzPagePro->currentIndex() == 0) {
            show({"exportHtml", "exportRtf", "exportMarkdown", "exportPdf"});
            m_actions["edSection"]->setEnabled(false);
        } else {
            m_actions["navPrint"]->setEnabled(false);
            show({});
            m_actions["edSection"]->setEnabled(m_state.CurSectionId > 0);
            if (m_state.CurSectionId > 0) {
                toolExport->setEnabled(fTipoSec == 8);
                m_actions["exportCsv"]->setVisible(fTipoSec == 8);
            } else {
                toolExport->setEnabled(false);
            }
        }
        break;
    case paDiagram:
        m_actions["navAdd"]->setEnabled(true);
        m_actions["navLista"]->setEnabled(true);
        m_actions["navSearch"]->setEnabled(true);
        m_actions["addChatGPT"]->setEnabled(false);
        m_actions["edSection"]->setEnabled(false);
        toolExport->setEnabled(false);
        show({"exportImage", "exportDiagram"});
        break;
    case paCode:
        m_actions["navAdd"]->setEnabled(true);
        m_actions["navLista"]->setEnabled(true);
        m_actions["navSearch"]->setEnabled(true);
        m_actions["addChatGPT"]->setEnabled(true);
        m_actions["edSection"]->setEnabled(false);
        toolExport->setEnabled(false);
        show({"exportHtml", "exportRtf", "exportFile"});
        break;
    }
    LimitToHandledCommands();
    setCaptionForPage();
}

void TFMain::SetPageCommand(TPantalla page, const QString& name, std::function<void()> fn) {
    m_pageCommands[qMakePair(int(page), name)] = std::move(fn);
}

bool TFMain::HasPageCommand(const QString& name) const {
    return m_pageCommands.contains(qMakePair(int(Opciones.panActiva), name));
}

void TFMain::RunPageCommand(const QString& name) {
    auto it = m_pageCommands.constFind(qMakePair(int(Opciones.panActiva), name));
    if (it != m_pageCommands.constEnd() && *it) (*it)();
}

void TFMain::LimitToHandledCommands() {
    // Export items and print / import / settings only where the page can do them.
    for (const char* n : {"exportHtml", "exportRtf", "exportMarkdown", "exportPdf", "exportImage", "exportFile",
                          "exportDiagram", "exportCsv"})
        if (!HasPageCommand(QLatin1String(n))) m_actions[n]->setVisible(false);
    for (const char* n : {"navPrint", "navImport"})
        if (!HasPageCommand(QLatin1String(n))) m_actions[n]->setEnabled(false);
    UpdateSettingsCommand();
    if (Opciones.panActiva != paProjects)
        for (const char* n : {"navSearch", "navLista", "navClearSearch"})
            m_actions[n]->setEnabled(HasPageCommand(QLatin1String(n)));
    bool anyExport = false;
    for (QAction* a : PopExport->actions()) anyExport = anyExport || a->isVisible();
    if (!anyExport) toolExport->setEnabled(false);
}

void TFMain::EnableItemActions() {
    switch (Opciones.panActiva) {
    case paProjects:
        m_actions["navEdit"]->setEnabled(true);
        m_actions["navPrint"]->setEnabled(RzPagePro->currentIndex() == 0);
        m_actions["navDel"]->setEnabled(true);
        m_actions["navSave"]->setEnabled(RzPagePro->currentIndex() == 1 && m_state.SectionChanged);
        m_actions["navImport"]->setEnabled(false);
        toolExport->setEnabled(RzPagePro->currentIndex() == 0 || fTipoSec == 8);
        break;
    case paDiagram:
    case paCode:
        m_actions["navEdit"]->setEnabled(true);
        m_actions["navPrint"]->setEnabled(true);
        m_actions["navDel"]->setEnabled(true);
        m_actions["navImport"]->setEnabled(true);
        m_actions["navSave"]->setEnabled(Opciones.panActiva == paCode ? m_state.CodeChanged : m_state.DrawChanged);
        toolExport->setEnabled(true);
        break;
    default:
        break;
    }
    LimitToHandledCommands();
}

void TFMain::DisableItemActions() {
    for (const char* n : {"navEdit", "navDel", "navSave", "navPrint", "navImport"}) m_actions[n]->setEnabled(false);
    toolExport->setEnabled(false);
}

void TFMain::LoadHomeLists() {
    if (needHomeProject) {
        HomePanel[0]->setHtml(ProjectsCore::HomeListHtml(
            DM->Db(), QStringLiteral("SELECT IDPROJECT,NAME FROM PROJECTS ORDER BY DATEMOD DESC LIMIT 25 ")));
        needHomeProject = false;
    }
    if (needHomeCode) {
        HomePanel[1]->setHtml(ProjectsCore::HomeListHtml(
            DM->Db(), QStringLiteral("SELECT IDCODE,NAME FROM CODE ORDER BY DATEM DESC LIMIT 25 ")));
        needHomeCode = false;
    }
    if (needHomeDraw) {
        HomePanel[2]->setHtml(ProjectsCore::HomeListHtml(
            DM->Db(), QStringLiteral("SELECT IDDRAW,NAME FROM DRAWS ORDER BY DATEMOD DESC LIMIT 25 ")));
        needHomeDraw = false;
    }
}

// ---- unsaved changes ----

void TFMain::SetSectionChanged(bool changed) {
    m_state.SectionChanged = changed;
    cambioSec = changed;
    if (Opciones.panActiva == paProjects) m_actions["navSave"]->setEnabled(changed && m_state.CurSectionId > 0);
}

void TFMain::SetCodeChanged(bool changed) {
    m_state.CodeChanged = changed;
    if (Opciones.panActiva == paCode) m_actions["navSave"]->setEnabled(changed && m_state.CurCodeId > 0);
}

void TFMain::SetDrawChanged(bool changed) {
    m_state.DrawChanged = changed;
    if (Opciones.panActiva == paDiagram) m_actions["navSave"]->setEnabled(changed && m_state.CurDrawId > 0);
}

namespace {
// Asks about one kind of unsaved item. Returns false when the user cancelled.
bool askChanges(TFMain* w, bool& dirty, int curId, const char* msgId, const std::function<void()>& save,
                const std::function<void()>& discard, bool closing, bool& cancel) {
    if (!dirty || curId <= 0) return true;
    const QString text = DM->Lng(QLatin1String(msgId));
    int answer = 7;
    if (closing) answer = TDialogs::ShowQuestionCancel(w->windowTitle(), text);
    else answer = TDialogs::ShowQuestion(w->windowTitle(), text) ? 6 : 7;
    if (answer == 6) {
        if (save) save();
        dirty = false;
    } else if (answer == 7) {
        dirty = false;
        if (discard) discard();
    } else {
        cancel = true;
        return false;
    }
    return true;
}
} // namespace

void TFMain::CheckChangesDrawing() {
    askChanges(this, m_state.DrawChanged, m_state.CurDrawId, "infChangesDrawing", SaveDrawing, DiscardDrawing, fClosingProgram,
               fCancelClose);
    if (!m_state.DrawChanged && Opciones.panActiva == paDiagram) m_actions["navSave"]->setEnabled(false);
}

void TFMain::CheckChangesCode() {
    askChanges(this, m_state.CodeChanged, m_state.CurCodeId, "infChangesCode", SaveCode, DiscardCode, fClosingProgram, fCancelClose);
    if (!m_state.CodeChanged && Opciones.panActiva == paCode) m_actions["navSave"]->setEnabled(false);
}

void TFMain::FlushSectionEdits() {
    if (m_state.CurSectionId <= 0 || m_state.SectionChanged || !m_sectionEditor || m_sectionEditor->isReadOnly())
        return;
    HtmlEd* ed = m_sectionEditor->editor();
    if (!ed || !ed->isReady()) return;
    // Keys reach the editor's page, and its change report comes back, after
    // this turn of the event loop: two round trips to the page let typing that
    // is still on its way report itself before anything asks about it.
    for (int i = 0; i < 2 && !m_state.SectionChanged; ++i) {
        ed->evaluate(QStringLiteral("0"));
        QCoreApplication::sendPostedEvents();
    }
}

void TFMain::CheckChangesSection() {
    FlushSectionEdits();
    auto save = [this] {
        if (SaveSection) SaveSection();
        if (fClosingProgram && GenerateProject) GenerateProject();
    };
    askChanges(this, m_state.SectionChanged, m_state.CurSectionId, "infChangesSection", save, DiscardSection, fClosingProgram,
               fCancelClose);
    cambioSec = m_state.SectionChanged;
    if (!m_state.SectionChanged && Opciones.panActiva == paProjects) m_actions["navSave"]->setEnabled(false);
}

void TFMain::closeEvent(QCloseEvent* event) {
    fClosingProgram = true;
    fCancelClose = false;
    try {
        CheckChangesDrawing();
        if (!fCancelClose) CheckChangesCode();
        if (!fCancelClose) CheckChangesSection();
    } catch (const std::exception& e) {
        // An edit that could not be saved keeps the window open.
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        fCancelClose = true;
    }
    if (fCancelClose) {
        fClosingProgram = false;
        event->ignore();
        return;
    }
    guarded([this] { SaveOnClose(); });
    event->accept();
}

void TFMain::SaveOnClose() {
    fFillFiltro = true;
    if (isMaximized() || isFullScreen()) {
        // The size kept is the last one the window had before it was maximized.
        Json::set(Opciones.setOp, "width", normalGeometry().width());
        Json::set(Opciones.setOp, "height", normalGeometry().height());
    }
    DM->SaveCustomColor(Opciones.custColors);
    DM->SaveSettings(paHome);
    DM->SaveSettings(paDiagram);
}

void TFMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (iniForm || isMaximized() || isFullScreen()) return;
    Json::set(Opciones.setOp, "width", width());
    Json::set(Opciones.setOp, "height", height());
}

void TFMain::keyPressEvent(QKeyEvent* event) {
    shiftPress = event->modifiers() & Qt::ShiftModifier;
    QMainWindow::keyPressEvent(event);
}

// ---- pages ----

void TFMain::moHomeExecute() {
    if (PageMain->currentIndex() == 0) return;
    PageMain->setCurrentIndex(0);
    Opciones.panActiva = paHome;
    LoadHomeLists();
    fLinkingDiagram = false;
    ApplyPageState();
    UpdateStatusBar();
    ShowZoom();
}

void TFMain::moProjectsExecute() {
    if (PageMain->currentIndex() == 1) return;
    PageMain->setCurrentIndex(1);
    Opciones.panActiva = paProjects;
    ApplyPageState();
    if (cbFiltCatPro->count() == 0) FillProjectCategories();
    if (!readedPro) LoadProjects(QString(), 0, -1);
    else if (VSTP->topLevelItemCount() > 0 && RzPagePro->currentIndex() == 0) EnableItemActions();
    m_listPanelPro->setVisible(true);
    m_searchBarPro->setVisible(false);
    if (RzPagePro->currentIndex() == 1) {
        if (m_state.CurSectionId > 0) EnableItemActions();
        m_actions["navSave"]->setEnabled(m_state.SectionChanged && m_state.CurSectionId > 0);
        LinkedDrawToProject = false;
    }
    UpdateStatusBar();
    ShowZoom();
}

void TFMain::moDiagramsExecute() {
    if (PageMain->currentIndex() == 2) return;
    PageMain->setCurrentIndex(2);
    Opciones.panActiva = paDiagram;
    ApplyPageState();
    if (m_diagramPage && !m_diagramPage->readedDraw()) {
        m_diagramPage->FillDrawCategories();
        m_diagramPage->LoadDraws(QString(), 0, -1);
    }
    readedDraw = true;
    if (m_state.CurDrawId > 0) EnableItemActions();
    UpdateStatusBar();
    ShowZoom();
}

void TFMain::moCodeExecute() {
    fLinkingDiagram = false;
    if (PageMain->currentIndex() == 3) return;
    PageMain->setCurrentIndex(3);
    Opciones.panActiva = paCode;
    ApplyPageState();
    if (m_codePage) m_codePage->Activate();
    readedCode = true;
    if (m_state.CurCodeId > 0) EnableItemActions();
    UpdateStatusBar();
    ShowZoom();
}

void TFMain::PageMainChange() {
    if (m_editorHost) m_editorHost->setEnabled(m_state.CurProjectId > 0);
}
