/*
 * Builds the home page: three link lists side by side above the to-do panel. Each list is rebuilt
 * from its query only while it is marked stale, and activation rebuilds the stale ones. A link
 * whose text parses as an integer emits the signal of its list. Projects and code pass the id, and
 * diagrams pass the link text.
 */
#include "main/pages/Home.Page.h"

#include "foundation/UDM.h"
#include "main/data/Projects.Core.h"
#include "main/pages/Home.Todo.h"
#include "main/special/Special.Settings.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

THomePage::THomePage(SqlDatabase& db, QWidget* parent) : TPage(parent), m_db(db) {
    setObjectName(QStringLiteral("TabHome"));
    auto* pageLay = new QVBoxLayout(this);
    pageLay->setContentsMargins(16, 16, 16, 16);
    pageLay->setSpacing(16);
    auto* lay = new QHBoxLayout;
    lay->setSpacing(16);
    // The stretch factors 2 and 3 give the lists two fifths of the height and the tasks three
    // fifths.
    pageLay->addLayout(lay, 2);
    // These names are indexed by list position and must stay in the order of TList: projects,
    // code, diagrams.
    const char* names[] = {"AdvMetroPanPro", "AdvMetroPanCode", "AdvMetroPanDraw"};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("HomeBox%1").arg(i));
        box->setFrameShape(QFrame::StyledPanel);
        box->setStyleSheet(QStringLiteral("QFrame#HomeBox%1 { background: white; border: 1px solid #DDE3EA; "
                                          "border-radius: 6px; }")
                               .arg(i));
        auto* v = new QVBoxLayout(box);
        auto* title = new QLabel(box);
        title->setObjectName(QStringLiteral("HomeTitle%1").arg(i));
        title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: #1F3A5F; padding: 4px;"));
        v->addWidget(title);
        auto* list = new QTextBrowser(box);
        m_lists[i] = list;
        list->setObjectName(QLatin1String(names[i]));
        // The browser does not follow anchors itself, so only the anchorClicked handler acts on
        // them.
        list->setOpenLinks(false);
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(QStringLiteral("QTextBrowser { border: none; }"));
        list->document()->setDefaultStyleSheet(
            QStringLiteral("a { color: #2D4E6E; text-decoration: none; } li { margin: 3px 0; }"));
        v->addWidget(list);
        lay->addWidget(box);
        connect(list, &QTextBrowser::anchorClicked, this, [this, i](const QUrl& url) {
            bool ok = false;
            // For example, the link "42" gives id 42. Diagram links must also parse as an integer
            // before their text is emitted.
            const int id = url.toString().toInt(&ok);
            if (!ok) return; // a link that is no id is ignored
            // i is the loop index captured by value, so each handler knows which of the three
            // lists it serves.
            if (i == ListProjects) emit openProject(id);
            else if (i == ListCode) emit openCode(id);
            else emit openDiagram(url.toString());
        });
    }
    m_todo = new THomeTodo(db, this);
    m_todo->setObjectName(QStringLiteral("HomeTodo"));
    pageLay->addWidget(m_todo, 3);
    // The tasks are read once here; afterwards the panel reloads them itself on filter changes and
    // moves.
    m_todo->LoadTasks();
}

void THomePage::LoadCaptions() {
    const char* titles[] = {"mruProjects", "mruCode", "mruDiagrams"};
    for (int i = 0; i < 3; ++i)
        if (auto* title = findChild<QLabel*>(QStringLiteral("HomeTitle%1").arg(i)))
            title->setText(DM->Lng(QLatin1String(titles[i])));
    m_todo->LoadCaptions();
}

void THomePage::LoadHomeLists() {
    static const char* const sql[] = {"SELECT IDPROJECT,NAME FROM PROJECTS ORDER BY DATEMOD DESC LIMIT 25 ",
                                      "SELECT IDCODE,NAME FROM CODE ORDER BY DATEM DESC LIMIT 25 ",
                                      "SELECT IDDRAW,NAME FROM DRAWS ORDER BY DATEMOD DESC LIMIT 25 "};
    for (int i = 0; i < 3; ++i) {
        // All three lists start stale, so the first activation fills every one; later only the
        // lists marked by MarkStale run their query again.
        if (!m_stale[i]) continue;
        m_lists[i]->setHtml(ProjectsCore::HomeListHtml(m_db, QLatin1String(sql[i])));
        m_stale[i] = false;
    }
}

void THomePage::Settings() { SpecialSettings::EditAppSettings(this); }

TPageCommands THomePage::Commands() const {
    TPageCommands c;
    c.settings = true;
    return c;
}

// The panel's edit and delete actions are handed out so the window can hold their shortcuts.
QList<QAction*> THomePage::WindowActions() const { return {m_todo->taEdTask, m_todo->taDelTask}; }

void THomePage::AddTask(const QString& proposedTitle, int tipo, int itemId) {
    m_todo->AddTask(proposedTitle, tipo, itemId);
}
