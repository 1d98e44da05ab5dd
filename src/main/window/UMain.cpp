#include "main/window/UMain.h"
#include "main/window/Window.Fit.h"

#include "Version.h"
#include "foundation/SharedTexts.h"
#include "foundation/UDM.h"
#include "main/data/Tasks.Core.h"
#include "main/pages/Home.Page.h"
#include "main/pages/Home.Todo.h"
#include "main/pages/Icons.h"
#include "main/pages/Page.h"
#include "main/pages/Projects.Page.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UInfo.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QPointer>

namespace {
const char* const kExports[] = {"exportHtml", "exportRtf",     "exportMarkdown", "exportPdf",
                                "exportImage", "exportFile", "exportDiagram", "exportCsv"};
} // namespace

TFMain::TFMain(TState& state, QWidget* parent) : QMainWindow(parent), m_state(state) {
    iniForm = true;
    setObjectName(QStringLiteral("FMain"));
    const int w = static_cast<int>(Json::integer(Opciones.setOp, "width"));
    const int h = static_cast<int>(Json::integer(Opciones.setOp, "height"));
    resize(w > 0 ? w : 1024, h > 0 ? h : 768);
    WindowFit::KeepOnScreen(this);
    buildActions();
    buildStatusBar();
    buildPages();
    qApp->installEventFilter(this);
    Opciones.panActiva = paHome;
    PageMain->setCurrentIndex(0);
    m_state.fChangeRepTag = m_state.fChangeFigure = m_state.fChangeHeadFoot = false;
    m_state.CurCodeId = m_state.CurDrawId = 0;
    StatPanel[0]->setText(QStringLiteral("<b>v. </b>") + QStringLiteral(MURELO_VERSION_TEXT));
    LoadCaptions();
    ApplyPageState();
    m_home->LoadHomeLists();
    UpdateStatusBar();
    iniForm = false;
}

TFMain::~TFMain() {
    // The widgets that go after this point move the focus and pass events:
    // nothing of the window's own may answer them any more.
    qApp->removeEventFilter(this);
    QObject::disconnect(qApp, nullptr, this, nullptr);
}

QAction* TFMain::action(const QString& name) const { return m_actions.value(name); }

TSectionEditor* TFMain::sectionEditor() { return projectsPage()->sectionEditor(); }

void TFMain::buildActions() {
    auto make = [this](const QString& name, std::function<void()> slot, bool withIcon = true) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        if (withIcon) a->setIcon(Icons::Action(name));
        connect(a, &QAction::triggered, this, [this, slot] { Guarded(slot); });
        m_actions.insert(name, a);
        addAction(a);
        return a;
    };
    // The one dispatch of the strip: each command goes to the active page.
    auto onPage = [this](const std::function<void(TPage&)>& fn) {
        return [this, fn] {
            if (TPage* p = activePage()) fn(*p);
        };
    };
    make("moHome", [this] { ShowPage(paHome); });
    make("moProjects", [this] { ShowPage(paProjects); });
    make("moDiagrams", [this] { ShowPage(paDiagram); });
    make("moCode", [this] { ShowPage(paCode); });
    make("navAdd", onPage([](TPage& p) { p.Add(); }));
    make("navEdit", onPage([](TPage& p) { p.Edit(); }));
    make("navDel", onPage([](TPage& p) { p.Delete(); }));
    make("navSave", [this] { navSaveExecute(); });
    make("navPrint", onPage([](TPage& p) { p.Print(); }));
    make("navImport", onPage([](TPage& p) { p.RunCommand(TStripCommand::Import); }));
    make("navLista", onPage([](TPage& p) { p.RunCommand(TStripCommand::List); }));
    make("navSearch", onPage([](TPage& p) { p.RunCommand(TStripCommand::Search); }));
    make("navClearSearch", onPage([](TPage& p) { p.RunCommand(TStripCommand::ClearSearch); }), false);
    make("confSettings", [this] { confSettingsExecute(); });
    make("navInfo", [this] { navInfoExecute(); });
    make("taAddTask", [this] { AddTaskFromPage(); }, false);
    make("addChatGPT", onPage([](TPage& p) { p.RunCommand(TStripCommand::Assistant); }));
    // Second keys of the page actions.
    for (auto [name, key] : {std::pair{"moHome", "Alt+H"}, {"moProjects", "Alt+P"}, {"moDiagrams", "Alt+D"},
                             {"moCode", "Alt+C"}}) {
        auto* extra = new QAction(this);
        extra->setObjectName(QString::fromLatin1(name) + QStringLiteral("Alt"));
        extra->setShortcut(QKeySequence(QString::fromLatin1(key)));
        connect(extra, &QAction::triggered, m_actions.value(QString::fromLatin1(name)), &QAction::trigger);
        addAction(extra);
    }
    const std::pair<const char*, const char*> keys[] = {
        {"navAdd", "Ctrl+Ins"},         {"navEdit", "Ctrl+E"},       {"navDel", "Ctrl+Del"},
        {"navSave", "Ctrl+S"},          {"navSearch", "Ctrl+Alt+F"}, {"navLista", "Ctrl+Alt+L"},
        {"navClearSearch", "Ctrl+Q"},   {"taAddTask", "Ctrl+Alt+T"}, {"addChatGPT", "Ctrl+H"}};
    for (const auto& [name, key] : keys) m_actions[name]->setShortcut(QKeySequence(QString::fromLatin1(key)));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarLeft"));
    bar->setMovable(false);
    bar->setIconSize(QSize(26, 26));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::LeftToolBarArea, bar);
    for (const char* n : {"moHome", "moProjects", "moDiagrams", "moCode"}) bar->addAction(m_actions[n]);
    bar->addSeparator();
    for (const char* n : {"navAdd", "navEdit", "navDel", "navSave", "navPrint"}) bar->addAction(m_actions[n]);
    PopExport = new QMenu(this);
    PopExport->setObjectName(QStringLiteral("PopExport"));
    for (const char* n : kExports) {
        auto* a = PopExport->addAction(QString());
        const QString name = QLatin1String(n);
        a->setObjectName(name);
        m_actions.insert(name, a);
        connect(a, &QAction::triggered, this, [this, name] {
            Guarded([&] {
                if (TPage* p = activePage()) p->Export(name);
            });
        });
    }
    toolExport = new QToolButton(this);
    toolExport->setObjectName(QStringLiteral("toolExport"));
    toolExport->setIcon(Icons::Action(QStringLiteral("toolExport")));
    toolExport->setMenu(PopExport);
    toolExport->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(toolExport);
    bar->addAction(m_actions["navImport"]);
    bar->addAction(m_actions["addChatGPT"]);
    bar->addSeparator();
    for (const char* n : {"navLista", "navSearch", "confSettings", "navInfo"}) bar->addAction(m_actions[n]);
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

namespace {
// The keys that the web editor itself acts on.
bool isEditingKey(const QKeySequence& k) {
    for (QKeySequence::StandardKey std : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                          QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
        if (QKeySequence::keyBindings(std).contains(k)) return true;
    return false;
}
} // namespace

bool TFMain::eventFilter(QObject* obj, QEvent* event) {
    // The web view of the section editor claims editing keys such as Ctrl+Ins
    // (copy); the window's item and page commands keep their keys there.
    TSectionEditor* se = m_projects ? m_projects->sectionEditor() : nullptr;
    const bool inEditor = se && obj->isWidgetType() && se->isAncestorOf(static_cast<QWidget*>(obj));
    if (event->type() == QEvent::KeyPress && m_editorKeyPending && inEditor) {
        // The press of a key whose editor command already ran goes no further
        // (the web page would give it a meaning of its own, or hand it back
        // unused to be decided again). Through a window system the press
        // reaches the window before the widget: only the widget's counts.
        auto* ke = static_cast<QKeyEvent*>(event);
        m_editorKeyPending = false;
        if (ke->keyCombination() == m_editorKeyDone && ke->timestamp() == m_editorKeyTime) return true;
    }
    if (event->type() == QEvent::ShortcutOverride && inEditor) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(ke->keyCombination());
        // One key press is decided once: the same press coming back (the web
        // engine hands back a key it did not use, and it is offered to the
        // shortcuts again) runs nothing more. A press carries the window
        // system's time; presses made up without one are never handed back.
        if (ke->timestamp() != 0 && ke->timestamp() == m_editorKeyTime && ke->keyCombination() == m_editorKeyDone) {
            ke->accept();
            return true;
        }
        // The editor's own commands win while it has the keyboard (Ctrl+E
        // centres there and edits properties elsewhere): a key that both the
        // editor and the window claim would otherwise do nothing. The web
        // editor's standard editing keys (select all, copy, paste, undo...)
        // keep their meaning; their commands work from the menu.
        if (!se->isReadOnly() && !isEditingKey(pressed))
            for (QAction* a : se->actions())
                if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(pressed)) {
                    ke->accept();
                    m_editorKeyDone = ke->keyCombination();
                    m_editorKeyTime = ke->timestamp();
                    m_editorKeyPending = true;
                    // Run once the key's events are done with (a command may open a dialog).
                    QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
                    return true;
                }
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
        // The web editor's standard editing keys are its own, whatever
        // command shares them (Ctrl+A selects all, not the formula command):
        // the key goes to the page, never to a shortcut.
        if (isEditingKey(pressed)) {
            ke->accept();
            return true;
        }
    }
    if (event->type() == QEvent::Hide && obj->isWidgetType()) {
        // A dialog of the window went: without a window manager nobody gives
        // the window the keyboard back, and no shortcut would work until a
        // click. The window and its last focused widget get it.
        auto* w = static_cast<QWidget*>(obj);
        if (w->isWindow() && w != this && w->parentWidget() && w->parentWidget()->window() == this &&
            (w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet)) {
            QPointer<TFMain> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self || !self->isVisible()) return;
                QWidget* active = QApplication::activeWindow();
                if (active && active != self && active->isVisible()) return; // another dialog has it
                self->activateWindow();
                if (QWidget* f = self->focusWidget(); f && f->isVisible() && f->isEnabled()) f->setFocus();
            });
        }
    }
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 8; ++i)
            if (obj == StatPanel[i]) {
                Guarded([&] { StatBarPanelClick(i); });
                return true;
            }
    return QMainWindow::eventFilter(obj, event);
}

// ---- pages ----

TPage* TFMain::pageOf(TPantalla page) {
    switch (page) {
    case paProjects: return projectsPage();
    case paDiagram: return diagramPage();
    case paCode: return codePage();
    default: return m_home;
    }
}

TPage* TFMain::activePage() { return pageOf(Opciones.panActiva); }

void TFMain::ShowPage(TPantalla page) {
    if (page == paCode || page == paHome) fLinkingDiagram = false;
    if (Opciones.panActiva == page && !iniForm) return;
    const int index = page == paProjects ? 1 : page == paDiagram ? 2 : page == paCode ? 3 : 0;
    TPage* shown = pageOf(page);
    // The page is read afresh below: what it told while another page was in
    // view is superseded.
    m_reports.remove(shown);
    PageMain->setCurrentIndex(index);
    Opciones.panActiva = page;
    shown->Activate();
    ApplyPageState();
    UpdateStatusBar();
    ShowZoom();
}

// The strip follows the active page: its own page action is disabled, the
// other commands are enabled as the page offers them.
void TFMain::ApplyPageState() {
    SetShortcuts();
    const TPantalla pa = Opciones.panActiva;
    m_actions["moHome"]->setEnabled(pa != paHome);
    m_actions["moProjects"]->setEnabled(pa != paProjects);
    m_actions["moDiagrams"]->setEnabled(pa != paDiagram);
    m_actions["moCode"]->setEnabled(pa != paCode);
    const TPageCommands c = activePage()->Commands();
    const std::pair<const char*, bool> states[] = {
        {"navAdd", c.add},       {"navEdit", c.edit},           {"navDel", c.del},        {"navSave", c.save},
        {"navPrint", c.print},   {"navImport", c.import},       {"navLista", c.list},     {"navSearch", c.search},
        {"navClearSearch", c.search}, {"confSettings", c.settings}, {"addChatGPT", c.assistant}};
    for (const auto& [name, on] : states) m_actions[name]->setEnabled(on);
    if (QAction* ed = m_actions.value(QStringLiteral("edSection"))) ed->setEnabled(c.editSection);
    for (const char* n : kExports) m_actions[n]->setVisible(c.exports.contains(QLatin1String(n)));
    toolExport->setEnabled(!c.exports.isEmpty());
    UpdateCaption();
}

void TFMain::navSaveExecute() {
    // A save that fails keeps the edits, and so does the question about them.
    if (TPage* p = activePage()) p->Save();
    ApplyPageState();
}

void TFMain::confSettingsExecute() {
    activePage()->Settings();
    ApplyPageState();
}

void TFMain::navInfoExecute() {
    TFInfo info(this);
    info.exec();
}

void TFMain::AddTaskFromPage() {
    const TodoTasks::Subject s = TodoTasks::SubjectOf(DM->Db(), Opciones.panActiva, m_state.CurProjectId,
                                                      m_state.CurDrawId, m_state.CurCodeId);
    m_home->AddTask(s.Title, s.Tipo, s.ItemId);
}

// ---- closing ----

bool TFMain::PageLeaving() const {
    for (const TPage* page : {static_cast<const TPage*>(m_home), static_cast<const TPage*>(m_projects),
                              static_cast<const TPage*>(m_diagrams), static_cast<const TPage*>(m_code)})
        if (page && page->Leaving()) return true;
    return false;
}

void TFMain::CloseWhenSettled() {
    if (!m_closeHeld || PageLeaving()) return;
    // From the event loop, not from inside the page's handler that has just ended.
    QTimer::singleShot(0, this, [this] {
        if (!m_closeHeld || PageLeaving()) return;
        m_closeHeld = false;
        close();
    });
}

void TFMain::closeEvent(QCloseEvent* event) {
    // A close that comes while a page waits for its editor's text (leaving a
    // section, or saving it for an earlier close) is taken once the page is
    // done: the questions ask about what is current then.
    if (PageLeaving()) {
        event->ignore();
        m_closeHeld = true;
        return;
    }
    fClosingProgram = true;
    fCancelClose = false;
    try {
        // Diagram, code snippet, section: in this order, and a Cancel stops the rest.
        const std::pair<TPage*, const char*> kinds[] = {
            {m_diagrams, "infChangesDrawing"}, {m_code, "infChangesCode"}, {m_projects, "infChangesSection"}};
        for (const auto& [page, msgId] : kinds) {
            if (!page) continue; // never built: nothing was edited there
            if (PageQuestions::AskUnsaved(this, *page, msgId, true) != PageQuestions::TAnswer::Cancelled) continue;
            fCancelClose = true;
            break;
        }
    } catch (const std::exception& e) {
        // An edit that could not be saved keeps the window open.
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        fCancelClose = true;
    }
    if (fCancelClose) {
        fClosingProgram = false;
        ApplyPageState();
        event->ignore();
        return;
    }
    Guarded([this] {
        for (TPage* page : {static_cast<TPage*>(m_home), static_cast<TPage*>(m_projects),
                            static_cast<TPage*>(m_diagrams), static_cast<TPage*>(m_code)})
            if (page) page->Closing();
        SaveOnClose();
    });
    event->accept();
}

void TFMain::SaveOnClose() {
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
