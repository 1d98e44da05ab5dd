// Every command of every tool bar can be reached on a 1024 x 768 screen: it
// shows on its bar, or the bar's "»" pop-up, opened by a click as a user
// opens it, holds it (buttons with menus and lists of choices included).
#include "editors/bibliography/Editors.Biblio.h"
#include "editors/figures/DiagramPreviewM.h"
#include "editors/plans/Editors.Gantt.h"
#include "editors/shared/HtPrintPreview.h"
#include "editors/structured/Editors.Glossary.h"
#include "editors/structured/Editors.Requisitos.h"
#include "editors/structured/Editors.UserCase.h"
#include "editors/tables/Editors.DataTemplate.h"
#include "foundation/UDM.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/ToolBarOverflow.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

namespace {

// Gathers every non-separator entry of a menu and, in turn, of each sub-menu, down to four levels
// below the first, so a deep or cyclic chain of menus cannot recurse without end; a null menu adds
// nothing.
void collect(QMenu* menu, QList<QAction*>& out, int depth = 0) {
    if (!menu || depth > 4) return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        out << a;
        if (QMenu* sub = a->menu()) {
            emit sub->aboutToShow(); // as opening it does
            collect(sub, out, depth + 1);
        }
    }
}

// The entries of the bar's "»" pop-up, sub-menus included, opened by a click.
QList<QAction*> overflowEntries(QToolBar* bar) {
    QList<QAction*> out;
    QToolButton* more = ToolBarOverflow::ExtensionButton(bar);
    // With no "»" button, or with it hidden, nothing fell off the bar, so no click is made and the
    // list comes back empty.
    if (!more || !more->isVisible()) return out;
    bool opened = false;
    // Set before the click: when it fires, it takes whichever menu is the active pop-up at that
    // moment, gathers its entries and closes it. If no menu is the active pop-up, opened stays
    // false and the wait below runs its full three seconds.
    QTimer::singleShot(200, bar, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        opened = true;
        collect(menu, out);
        menu->close();
    });
    QTest::mouseClick(more, Qt::LeftButton);
    QTest::qWaitFor([&] { return opened; }, 3000); // out stays empty when it did not open
    return out;
}

// The name a missing command is reported by: the widget's object name first, then the action's,
// then the action's text, and the widget's tool tip only when that text is empty.
QString nameOf(QAction* a, QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName();
    if (!a->objectName().isEmpty()) return a->objectName();
    return a->text().isEmpty() ? w->toolTip() : a->text();
}

// The commands of the bar that neither show on it nor are in its pop-up.
QStringList unreachable(QToolBar* bar) {
    // Only widgets of visible, non-separator actions that the bar itself hid count as fallen off;
    // labels are left out, as they are no command to reach.
    QList<QWidget*> hidden;
    for (QAction* a : bar->actions())
        if (a->isVisible() && !a->isSeparator())
            if (QWidget* w = bar->widgetForAction(a); w && w->isHidden() && !qobject_cast<QLabel*>(w)) hidden << w;
    // Every command shows on the bar, so the pop-up is never opened.
    if (hidden.isEmpty()) return {};
    const QList<QAction*> entries = overflowEntries(bar);
    // A combo box is reachable when some pop-up entry has a sub-menu whose actions match the box's
    // items one for one, in order: a box holding "A", "B" needs a sub-menu of exactly two actions,
    // "A" then "B".
    auto choicesOf = [&](QComboBox* box) {
        for (QAction* e : entries) {
            if (!e->menu() || e->menu()->actions().size() != box->count()) continue;
            bool same = true;
            for (int i = 0; i < box->count(); ++i) same = same && e->menu()->actions()[i]->text() == box->itemText(i);
            if (same) return true;
        }
        return false;
    };
    QStringList missing;
    // A second pass in bar order, so the report lists what is missing in the order the bar shows
    // it; each hidden widget is judged by its kind.
    for (QAction* a : bar->actions()) {
        QWidget* w = a->isSeparator() ? nullptr : bar->widgetForAction(a);
        if (!w || !hidden.contains(w)) continue;
        const QString name = nameOf(a, w);
        // A plain action is its own entry in the pop-up, so it must be among the gathered entries
        // itself.
        if (!qobject_cast<QWidgetAction*>(a)) {
            if (!entries.contains(a)) missing << name;
        } else if (auto* b = qobject_cast<QToolButton*>(w)) {
            if (b->defaultAction() && !entries.contains(b->defaultAction())) missing << name;
            if (b->menu())
                for (QAction* m : b->menu()->actions())
                    if (!m->isSeparator() && m->isVisible() && !entries.contains(m)) missing << name + u'/' + m->text();
            // A button with neither a default action nor a menu can only be matched by the text of
            // an entry: equal to the button's text or to its tool tip. An entry with empty text
            // never matches.
            if (!b->defaultAction() && !b->menu()) {
                bool found = false;
                for (QAction* e : entries) found = found || (!e->text().isEmpty() && (e->text() == b->text() || e->text() == b->toolTip()));
                if (!found) missing << name;
            }
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            if (!choicesOf(box)) missing << name;
        } else {
            // A widget of any other kind is always reported, since there is no rule for finding it
            // in the pop-up.
            missing << name + QStringLiteral(" (no entry for this kind)");
        }
    }
    return missing;
}

// For example "ToolBarDiagram2: butBlockGroup, acGroup".
QString report(QToolBar* bar, const QStringList& missing) {
    return bar->objectName() + QStringLiteral(": ") + missing.join(QStringLiteral(", "));
}

} // namespace

class TestWindowBars : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    // Each test function gets a fresh environment with the data module started and the shared
    // state reset to its default.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
    }
    // Runs after each test function, so the window of one test never sees the environment of the
    // next.
    void cleanup() { env.reset(); }

    // The main window at 1024 x 768, each page in turn; on the diagram page
    // the groups and blocks are grouped from the pop-up as from the bar.
    void mainWindowPages() {
        // One project, one section and drawing 7, so that each page has something to show; the
        // diagram page is expected to open drawing 7 later on.
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT, NAME, STATE, DATEMOD) VALUES (1, 'Pedidos', 0, 1)");
        DM->Db().exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, "
                      "HTML) VALUES (1, 1, 0, 0, 1, 'Alcance', 1, 'h2', '<p>Texto.</p>')");
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (7, 1, 'Flujo', 0)");
        TFMain win(DM->State());
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        win.resize(1024, 768);
        QTRY_COMPARE(win.size(), QSize(1024, 768));
        // Counts, over all pages, the bars whose "»" button shows, so that the check at the end
        // proves some commands really fell off.
        int overflowing = 0;
        auto checkShown = [&] {
            // Lets the bars lay themselves out again after the page or tab changed, before
            // anything is checked as hidden.
            QTest::qWait(50);
            for (QToolBar* bar : win.findChildren<QToolBar*>()) {
                if (!bar->isVisible()) continue;
                if (ToolBarOverflow::ExtensionButton(bar)->isVisible()) ++overflowing;
                const QStringList missing = unreachable(bar);
                QVERIFY2(missing.isEmpty(), qPrintable(report(bar, missing)));
            }
        };
        win.action("moProjects")->trigger();
        checkShown();
        // The second tab of the project page, which has bars of its own.
        win.findChild<QTabWidget*>(QStringLiteral("RzPagePro"))->setCurrentIndex(1);
        checkShown();
        win.action("moCode")->trigger();
        checkShown();
        win.action("moDiagrams")->trigger();
        auto* page = win.findChild<TDiagramPage*>();
        // The diagram page has loaded drawing 7 before its bars are checked.
        QTRY_COMPARE(DM->State().CurDrawId, 7);
        checkShown();
        QVERIFY(overflowing > 0); // the check saw bars that do not fit

        // Agrupar reached through the pop-up of the bar it fell off.
        QToolBar* bar = win.findChild<QToolBar*>(QStringLiteral("ToolBarDiagram2"));
        // The group button must have fallen off, or the steps below would not prove the pop-up
        // route.
        QVERIFY(win.findChild<QToolButton*>(QStringLiteral("butBlockGroup"))->isHidden());
        // Two blocks are placed and both selected, which is what makes grouping possible.
        DBlock* a = page->diagram()->insertBlock("TRectangleBlock", {10, 10});
        DBlock* b = page->diagram()->insertBlock("TRectangleBlock", {200, 10});
        page->diagram()->selectOnly({a, b});
        QAction* group = nullptr;
        const QList<QAction*> entries = overflowEntries(bar);
        for (QAction* e : entries)
            if (e->objectName() == QLatin1String("acGroup")) group = e;
        QVERIFY(group);
        QVERIFY(group->isEnabled());
        // Before grouping, the selection holds nothing that can be ungrouped.
        QVERIFY(!page->diagram()->canUngroup());
        group->trigger();
        QVERIFY(page->diagram()->canUngroup()); // the new group is selected
    }

    // Every editor dialog with a bar, at its own size within the screen and
    // made narrow: what falls off a bar stays reachable.
    void dialogBars_data() {
        QTest::addColumn<int>("which");
        const char* names[] = {"Gantt",    "plantilla de datos", "bibliografía", "requisitos",
                               "glosario", "casos de uso: dibujo", "vista previa de diagrama",
                               "vista previa de impresión"};
        // The row index picks the dialog in the switch below; the eight names match its cases 0 to
        // 7.
        for (int i = 0; i < 8; ++i) QTest::newRow(names[i]) << i;
    }
    void dialogBars() {
        QFETCH(int, which);
        std::unique_ptr<QDialog> dlg;
        switch (which) {
        case 0: dlg = std::make_unique<TFGantt>(DM->Db()); break;
        case 1: dlg = std::make_unique<TFEdDataTemplate>(); break;
        case 2: dlg = std::make_unique<TFBiblio>(); break;
        case 3: dlg = std::make_unique<TFRequisitos>(); break;
        case 4: dlg = std::make_unique<TFGlossary>(); break;
        // The case-use dialog is made raw, so that its drawing tab, with that tab's bar, can be
        // shown before the unique pointer takes ownership.
        case 5: {
            auto* uc = new TFUserCase;
            uc->Page->setCurrentWidget(uc->TabDrawing);
            dlg.reset(uc);
            break;
        }
        case 6: dlg = std::make_unique<TfmDiagramPreviewM>(); break;
        default:
            dlg = std::make_unique<THtPrintPreview>(QStringLiteral("<p>x</p>"), QStringList(19), QString(),
                                                    QStringLiteral("Vista"), 800, 600);
        }
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // First the dialog's own size, capped at 1024 x 768, then a narrow 480 x 400 size that
        // makes more commands fall off.
        for (const QSize size : {dlg->size().boundedTo(QSize(1024, 768)), QSize(480, 400)}) {
            dlg->resize(size);
            QTest::qWait(50);
            for (QToolBar* bar : dlg->findChildren<QToolBar*>()) {
                if (!bar->isVisible()) continue;
                const QStringList missing = unreachable(bar);
                QVERIFY2(missing.isEmpty(), qPrintable(report(bar, missing)));
            }
        }
    }
};

QTEST_MAIN(TestWindowBars)
#include "tst_window_bars.moc"
