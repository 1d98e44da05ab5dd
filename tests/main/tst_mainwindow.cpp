// The main window offscreen: pages, project and section commands, property
// dialogs, unsaved-change questions and the status bar.
#include "editors/shared/Editors.Props.h"
#include "editors/shared/Select.Lng.h"
#include "foundation/Project.Templates.h"
#include "foundation/Select.Template.h"
#include "foundation/SharedTexts.h"
#include "main/window/UInfo.h"
#include "main/pages/Section.Editor.h"
#include "main/data/Projects.Core.h"
#include "main/data/Sections.Core.h"
#include "main/window/UMain.h"
#include "platform/Formats.h"
#include "platform/HtmlEd.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"
#include "main/pages/Home.Page.h"
#include "main/pages/Projects.Page.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "foundation/Shared.Progress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Runs a query on the current database and returns its first value as an int, mostly a row count.
int count(const QString& sql) { return DM->Db().scalar(sql).toInt(); }

// Answers the property dialogs with the given values.
struct DialogScript {
    QString title, category;
    // The index given to the section dialog's type box.
    int tipo = 0;
    // Returned for project dialogs and for any other dialog; for a section dialog only Accepted
    // makes it call accept.
    int result = QDialog::Accepted;
    int templateRow = -1; // the template picked for a new project (-1: none)
    // Called for each modal dialog. The template picker gets row templateRow, or is rejected when
    // that is negative. A project dialog gets the title, the category and the code "C-" plus the
    // title, and gets result back unchanged. A section dialog gets title and type; with Accepted
    // it goes through accept(), so the dialog's own checks run and their result is returned, which
    // is Rejected when a check refuses.
    int operator()(QDialog* d) const {
        if (auto* t = qobject_cast<TFSelectTemplate*>(d)) {
            if (templateRow < 0) return QDialog::Rejected;
            t->lbPlantillas->setCurrentRow(templateRow);
            return QDialog::Accepted;
        }
        if (auto* p = qobject_cast<TFProject*>(d)) {
            p->EdTitulo->setText(title);
            p->cbCate->setEditText(category);
            p->EdCode->setText("C-" + title);
        } else if (auto* s = qobject_cast<TFSection*>(d)) {
            s->EdTitulo->setText(title);
            s->cbTipo->setCurrentIndex(tipo);
            if (result == QDialog::Accepted) {
                s->accept();
                return s->result();
            }
        }
        return result;
    }
};
} // namespace

// Runs a shown TFMain over a new data module for each test. Modal dialogs are answered by the
// ModalScript set through answerDialogs, and message boxes by a ScriptedDialogs made inside each
// test with the boxes it expects, in order.
class TestMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Made in init after the data module and the reset of the current ids; cleanup destroys it
    // before the environment.
    std::unique_ptr<TFMain> win;
    std::unique_ptr<ModalScript> dialogs;

    // The status bar panels go by object name: in these tests panel 1 shows the language and panel
    // 4 the name of the open item.
    QLabel* panel(int i) const { return win->findChild<QLabel*>(QStringLiteral("StatPanel%1").arg(i)); }
    QTreeWidget* projectList() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTP")); }
    QTreeWidget* sectionTree() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTS")); }
    QTabWidget* projectTabs() const { return win->findChild<QTabWidget*>(QStringLiteral("RzPagePro")); }
    // The dialogs that show from now on are answered by `answer`.
    void answerDialogs(std::function<int(QDialog*)> answer) { dialogs = std::make_unique<ModalScript>(std::move(answer)); }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        // Clearing the current ids before the window is built makes it start with nothing open.
        DM->State().CurProjectId = DM->State().CurSectionId = DM->State().CurCodeId = DM->State().CurDrawId = 0;
        win = std::make_unique<TFMain>(DM->State());
        win->show();
    }
    void cleanup() {
        // The answerer goes first, then the window, and the environment last, because the window
        // works on DM.
        dialogs.reset();
        win.reset();
        env.reset();
    }

    void pagesAndCaption() {
        // The window starts with its home page only: no web view, no diagram
        // view, no code editor until their pages are first shown.
        QVERIFY(!win->findChild<TProjectsPage*>());
        QVERIFY(!win->findChild<TDiagramPage*>());
        QVERIFY(!win->findChild<TCodePage*>());
        QVERIFY(!win->findChild<HtmlEd*>());
        // On the home page the caption ends in "Inicio", and the home and add commands are off.
        QCOMPARE(win->windowTitle(), QStringLiteral("         M u r e l o -> Inicio"));
        QVERIFY(!win->action("moHome")->isEnabled());
        QVERIFY(!win->action("navAdd")->isEnabled());
        // Showing a page sets Opciones.panActiva and builds the page the first time.
        win->action("moProjects")->trigger();
        QCOMPARE(Opciones.panActiva, paProjects);
        auto* stack = win->findChild<QStackedWidget*>(QStringLiteral("PageMain"));
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(stack->currentWidget(), win->projectsPage());
        // The section editor links figures to the diagram page: built with it.
        QCOMPARE(stack->widget(2), win->diagramPage());
        // The code page is still not built after the projects page is shown.
        QVERIFY(!win->findChild<TCodePage*>());
        QCOMPARE(win->windowTitle(), QStringLiteral("         M u r e l o -> Proyectos"));
        QVERIFY(win->action("navAdd")->isEnabled());
        // The command of the page in view is off, and the commands of the other pages are on.
        QVERIFY(win->action("moHome")->isEnabled() && !win->action("moProjects")->isEnabled());
        win->action("moCode")->trigger();
        QCOMPARE(Opciones.panActiva, paCode);
        QCOMPARE(stack->currentWidget(), win->codePage());
        // Once the code page is built the stack holds four pages.
        QCOMPARE(stack->count(), 4);
        QCOMPARE(win->windowTitle(), QStringLiteral("         M u r e l o -> Código"));
        // The name tables have fixed sizes: 12 section types, and 19 diagram texts of which entry
        // 5 is empty.
        QCOMPARE(SectionTypeNames.size(), 12);
        QCOMPARE(SectionTypeNames[9], QStringLiteral("Tabla de contenido"));
        QCOMPARE(LngDiagram.size(), 19);
        QCOMPARE(LngDiagram[5], QString());
        QCOMPARE(LngDiagram[0], QStringLiteral("Guardar"));
    }

    void shortcutsFollowThePage() {
        // The pages register their own actions when they are built: built
        // first, so that the actions below take their names.
        win->projectsPage();
        win->codePage();
        // New actions registered under these names take whatever key the window gives that name on
        // the page in view.
        auto* delHtml = new QAction(win.get());
        auto* diagramDelete = new QAction(win.get());
        auto* codeTag = new QAction(win.get());
        auto* insertTable = new QAction(win.get());
        win->RegisterAction("delHtml", delHtml);
        win->RegisterAction("DiagramDelete", diagramDelete);
        win->RegisterAction("addCodeTag", codeTag);
        win->RegisterAction("InsertTable", insertTable);
        const QKeySequence altDel("Alt+Del"), ctrlT("Ctrl+T");
        // No page has been shown since the actions were registered, so they have no key yet.
        QCOMPARE(delHtml->shortcut(), QKeySequence());
        win->action("moProjects")->trigger();
        // On the projects page Alt+Del goes to delHtml and Ctrl+T to InsertTable. On the diagram
        // page Alt+Del goes to DiagramDelete instead, and on the code page Ctrl+T goes to
        // addCodeTag, so one key moves between actions with the page.
        QCOMPARE(delHtml->shortcut(), altDel);
        QCOMPARE(diagramDelete->shortcut(), QKeySequence());
        QCOMPARE(insertTable->shortcut(), ctrlT);
        QCOMPARE(codeTag->shortcut(), QKeySequence());
        win->action("moDiagrams")->trigger();
        QCOMPARE(delHtml->shortcut(), QKeySequence());
        QCOMPARE(diagramDelete->shortcut(), altDel);
        win->action("moCode")->trigger();
        QCOMPARE(codeTag->shortcut(), ctrlT);
        QCOMPARE(insertTable->shortcut(), QKeySequence());
        QCOMPARE(diagramDelete->shortcut(), QKeySequence());
        // no two actions of the window share a key on any page
        for (QAction* page : {win->action("moHome"), win->action("moProjects"), win->action("moDiagrams")}) {
            page->trigger();
            QSet<QString> keys;
            for (QAction* a : win->actions()) {
                // A disabled action or one with no key cannot fire, so it cannot clash.
                if (a->shortcut().isEmpty() || !a->isEnabled()) continue;
                for (const QKeySequence& k : a->shortcuts()) {
                    const QString t = k.toString();
                    QVERIFY2(!keys.contains(t), qPrintable(t));
                    keys.insert(t);
                }
            }
        }
    }

    void languageChangeFromStatusBar() {
        // Writes a file into the language folder, where the selector lists the languages.
        auto write = [](const QString& name, const QByteArray& text) {
            QFile f(Opciones.pathLng + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // A small language file that gives the language name and one text each for moHome and
        // prsGlossary.
        write("murelo_en.json", R"({"language":"English","mainOptions":[{"id":"moHome","lng":"Home"}],)"
                                R"("proSections":[{"id":"prsGlossary","lng":"Glossary"}]})");
        // This file has a "language" entry, but its "doc" entry holds a bare number.
        write("roto.json", R"({"language":"Roto","doc":[3]})");
        // Sets the language selector's answer, then clicks status bar panel 1, which opens the
        // selector.
        auto pick = [this](const QString& language) {
            answerDialogs([language](QDialog* d) {
                auto* picker = qobject_cast<TFSelectLng*>(d);
                if (!picker) return int(QDialog::Rejected);
                picker->cbLng->setCurrentIndex(picker->cbLng->findText(language));
                picker->accept();
                return picker->result();
            });
            win->StatBarPanelClick(1);
        };
        pick("English");
        QCOMPARE(win->action("moHome")->text(), QStringLiteral("Home"));
        QCOMPARE(panel(1)->text(), QStringLiteral("English"));
        // Section type 10 takes its name from the prsGlossary entry of the file.
        QCOMPARE(SectionTypeNames[10], QStringLiteral("Glossary"));
        // The chosen file is stored in SETTING.LNGFILE.
        QCOMPARE(DM->Db().scalar("SELECT LNGFILE FROM SETTING").toString(), QStringLiteral("murelo_en.json"));
        // the same language again changes nothing
        pick("English");
        QCOMPARE(DM->Db().scalar("SELECT LNGFILE FROM SETTING").toString(), QStringLiteral("murelo_en.json"));
        // a file that is no language file is not kept
        QVERIFY_THROWS_EXCEPTION(std::exception, pick("Roto"));
        QCOMPARE(DM->Db().scalar("SELECT LNGFILE FROM SETTING").toString(), QStringLiteral("murelo_en.json"));
        QCOMPARE(Opciones.lngFile, QStringLiteral("murelo_en.json"));
        QCOMPARE(win->action("moHome")->text(), QStringLiteral("Home"));
    }

    void editorKeysWinWhileItHasFocus() {
        win->action("moProjects")->trigger();
        QAction* center = win->action("HtmlAlignCenter");
        QVERIFY(center);
        // HtmlAlignCenter and navEdit both hold Ctrl+E while the editor has no focus.
        QCOMPARE(center->shortcut(), QKeySequence("Ctrl+E"));
        QCOMPARE(win->action("navEdit")->shortcut(), QKeySequence("Ctrl+E"));
        // Giving the editor focus takes Ctrl+E away from navEdit, so the editor's command gets the
        // key.
        win->EditorFocus(true);
        QVERIFY(win->action("navEdit")->shortcut().isEmpty());
        QSet<QString> keys;
        QList<QAction*> active = win->actions();
        // The editor's actions join the window's. An action that is in both lists shows up twice,
        // so repeating its own keys is allowed by the count check below.
        for (QAction* a : win->sectionEditor()->findChildren<QAction*>()) active << a;
        for (QAction* a : active) {
            if (!a->isEnabled()) continue;
            for (const QKeySequence& k : a->shortcuts()) {
                QVERIFY2(!keys.contains(k.toString()) || active.count(a) > 1, qPrintable(k.toString()));
                keys.insert(k.toString());
            }
        }
        // When the editor loses focus, navEdit gets Ctrl+E back.
        win->EditorFocus(false);
        QCOMPARE(win->action("navEdit")->shortcut(), QKeySequence("Ctrl+E"));
    }

    // A project with an open, edited section (its document already made).
    void openEditedSection() {
        SqlDatabase& db = DM->Db();
        // The project already has a stored document, "doc", so opening it does not need one made.
        db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, HTML, DATEMOD) VALUES (1, 'P', 'doc', 1)");
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDTIPO, STATE, NAME, POSIT, HTML, DATEMOD) "
                "VALUES (5, 1, 0, 1, 'S', 1, '<p>texto</p>', 0)");
        win->action("moProjects")->trigger();
        // Tab 1 is the sections tab; showing it opens the project's first section, 5.
        projectTabs()->setCurrentIndex(1);
        QCOMPARE(DM->State().CurSectionId, 5);
        // The editor must have loaded before the change mark, or the mark could be on an editor
        // that is still loading.
        QVERIFY(win->sectionEditor()->editor()->waitReady());
        // The mark sets the shared SectionChanged flag, which the save and close tests rely on.
        win->sectionEditor()->MarkSectionChanged();
        QVERIFY(DM->State().SectionChanged);
    }

    // After a save the "Modificado" columns of the project and of the section show its time.
    void saveShowsItsTime() {
        openEditedSection();
        QTreeWidgetItem* projectRow = projectList()->topLevelItem(0);
        QTreeWidgetItem* sectionRow = sectionTree()->topLevelItem(0);
        QVERIFY(projectRow && sectionRow);
        // A fixed clock makes the written time known; it is cleared right after the save so later
        // code uses the real time.
        Clock::setFixed(QDateTime(QDate(2026, 5, 7), QTime(16, 45)));
        QVERIFY(win->projectsPage()->Save());
        Clock::setFixed(std::nullopt);
        // The project list shows the time in column 4 and the section tree in column 2, as
        // day-month-year hours:minutes.
        QCOMPARE(projectRow->text(4), QStringLiteral("07-05-2026 16:45"));
        QCOMPARE(sectionRow->text(2), QStringLiteral("07-05-2026 16:45"));
    }

    void failedSaveKeepsWindowOpen() {
        openEditedSection();
        // The trigger aborts every update of SECTIONS with this message, so saving the section
        // fails.
        DM->Db().exec("CREATE TRIGGER lleno BEFORE UPDATE ON SECTIONS BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
        ScriptedDialogs boxes;
        // The close asks about the section and is answered 6, which leads to the save; the error
        // box that follows must show the trigger's message.
        boxes.expect(DialogKind::QuestionCancel, "sección", {6, {}});
        boxes.expect(DialogKind::Error, "disco lleno");
        // With the save failed the close is refused: the window stays, is not closing, and still
        // has its change flag, so nothing is lost.
        QVERIFY(!win->close());
        QVERIFY2(boxes.allConsumed(), qPrintable(boxes.failures().join("; ")));
        QVERIFY(win->isVisible());
        QVERIFY(!win->closingProgram());
        QVERIFY(DM->State().SectionChanged);
    }

    void createProjectsAndSections() {
        win->action("moProjects")->trigger();
        answerDialogs(DialogScript{"Alfa", "Web"});
        win->action("navAdd")->trigger();
        const int alfa = DM->State().CurProjectId;
        QVERIFY(alfa > 0);
        // The code comes from the dialog ("C-Alfa"), and a new project is stored with NUMHEAD 0.
        QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS WHERE NAME = 'Alfa' AND CODE = 'C-Alfa' AND NUMHEAD = 0"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM CATPROJECT WHERE NAME = 'Web'"), 1);
        // The project's folder comes from ProjectsCore::Folder, is made on disk and ends in P with
        // the id padded to four digits.
        QCOMPARE(DM->State().pathCurPro, ProjectsCore::Folder(Opciones.pathPro, alfa));
        QVERIFY(QDir(DM->State().pathCurPro).exists());
        QVERIFY(DM->State().pathCurPro.endsWith(QStringLiteral("/P%1/").arg(alfa, 4, 10, QChar('0'))));
        // After a project is made, the sections tab is in view, so the next navAdd adds sections.
        QCOMPARE(projectTabs()->currentIndex(), 1);

        // sections get positions 1, 2, 3 whatever their types
        for (auto [title, tipo] : {std::pair{"Uno", 0}, {"Dos", 9}, {"Tres", 2}}) {
            // Types 0, 9 and 2; the positions come out as 1, 2, 3 all the same.
            answerDialogs(DialogScript{title, {}, tipo});
            win->action("navAdd")->trigger();
        }
        QCOMPARE(DM->Db().scalar(QString("SELECT GROUP_CONCAT(NAME || POSIT, ',') FROM (SELECT NAME, POSIT FROM "
                                         "SECTIONS WHERE IDPROJECT = %1 ORDER BY POSIT)").arg(alfa)).toString(),
                 QStringLiteral("Uno1,Dos2,Tres3"));
        QCOMPARE(sectionTree()->topLevelItemCount(), 3);
        // The section added last becomes the current item.
        QCOMPARE(sectionTree()->currentItem()->text(0), QStringLiteral("Tres"));
        QVERIFY(!win->projectsPage()->SectionEditable()); // requirements are built, not typed

        // a second table of contents is refused and nothing is written
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, "tabla de contenido");
        // Type 9 is refused because the project already has its type-9 section, "Dos".
        answerDialogs(DialogScript{"Otra", {}, 9});
        win->action("navAdd")->trigger();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join("; ")));
        QVERIFY(boxes.allConsumed());
        QCOMPARE(count(QString("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = %1").arg(alfa)), 3);

        // moving the last section up swaps the stored positions
        QVERIFY(!win->action("secDown")->isEnabled());
        win->action("secUp")->trigger();
        QCOMPARE(DM->Db().scalar(QString("SELECT GROUP_CONCAT(NAME, ',') FROM (SELECT NAME FROM SECTIONS WHERE "
                                         "IDPROJECT = %1 ORDER BY POSIT)").arg(alfa)).toString(),
                 QStringLiteral("Uno,Tres,Dos"));
        QCOMPARE(sectionTree()->topLevelItem(1)->text(0), QStringLiteral("Tres"));
        // A move sets needMakePro, so the project's document is due again.
        QVERIFY(DM->State().needMakePro);

        // the category typed in another case is reused
        projectTabs()->setCurrentIndex(0);
        answerDialogs(DialogScript{"Beta", "WEB"});
        win->action("navAdd")->trigger();
        // "WEB" matches the stored "Web" with no regard to case, so the project takes that
        // category instead of a new one.
        QCOMPARE(count("SELECT COUNT(*) FROM CATPROJECT"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS WHERE NAME = 'Beta' AND IDCATPROJECT = "
                       "(SELECT IDCATPROJECT FROM CATPROJECT)"),
                 1);
    }

    void projectFromTemplateShowsItsSections() {
        win->action("moProjects")->trigger();
        DialogScript script{"Con plantilla", {}};
        // Row 1 of the picker chooses a template, which gives the project stored sections.
        script.templateRow = 1;
        answerDialogs(script);
        win->action("navAdd")->trigger();
        const int stored = count(QString("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = %1").arg(DM->State().CurProjectId));
        QVERIFY(stored > 0);
        QCOMPARE(projectTabs()->currentIndex(), 1);
        int shown = 0;
        // The iterator counts children too, so every stored section must be a node of the tree.
        for (QTreeWidgetItemIterator it(sectionTree()); *it; ++it) ++shown;
        QCOMPARE(shown, stored);
        QVERIFY(sectionTree()->currentItem());
        // the new project has its paragraph styles and its style sheet
        QVERIFY(!DM->Db().scalar(QString("SELECT STYLES FROM PROJECTS WHERE IDPROJECT = %1").arg(DM->State().CurProjectId))
                     .toString().isEmpty());
        QVERIFY(!DM->Db().scalar(QString("SELECT CSS FROM PROJECTS WHERE IDPROJECT = %1").arg(DM->State().CurProjectId))
                     .toString().isEmpty());
        // The project's settings read into setCurPro hold a "header" entry.
        QVERIFY(Json::has(DM->State().setCurPro, "header"));
    }

    void sectionTypeCheckExcludesItself() {
        DM->Db().exec("INSERT INTO PROJECTS (NAME) VALUES ('P')");
        DM->State().CurProjectId = 1;
        SectionFields f;
        f.Tipo = 9;
        // The project's only type-9 section is made current here.
        DM->State().CurSectionId = SectionsCore::Insert(DM->Db(), 1, f, 1.0);
        TFSection dlg;
        // Opened for editing (true), the type-9 check leaves out the section itself, so accept
        // passes.
        dlg.Iniciar(true, DM->State().CurProjectId, DM->State().CurSectionId);
        QCOMPARE(dlg.cbTipo->currentIndex(), 9);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        TFSection fresh;
        // Opened for a new section (false), choosing type 9 clashes with the one stored, so accept
        // warns and the result is Rejected.
        fresh.Iniciar(false, DM->State().CurProjectId, 0);
        fresh.cbTipo->setCurrentIndex(9);
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, "tabla de contenido");
        fresh.accept();
        QCOMPARE(fresh.result(), int(QDialog::Rejected));
        QVERIFY(boxes.allConsumed());
    }

    // A project made while the list shows a search it does not match does not
    // appear under that search: the search is cleared and the new project is
    // the selected row; one that matches keeps the search.
    void newProjectAndTheSearch_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("searchAfter");
        QTest::newRow("does not match") << "Zeta" << "";
        QTest::newRow("matches") << "Betania" << "Beta";
    }
    void newProjectAndTheSearch() {
        QFETCH(QString, title);
        QFETCH(QString, searchAfter);
        DM->Db().exec("INSERT INTO PROJECTS (NAME, DATEMOD, HTML) VALUES ('Alfa', 1, '<p>a</p>'), "
                      "('Beta', 2, '<p>b</p>')");
        win->action("moProjects")->trigger();
        auto* search = win->findChild<QLineEdit*>("EdSearchPro");
        // Return runs the search, which leaves only "Beta" in the list.
        search->setText("Beta");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(projectList()->topLevelItemCount(), 1);
        answerDialogs(DialogScript{title, "Web"});
        win->action("navAdd")->trigger();
        const int id = DM->State().CurProjectId;
        QCOMPARE(DM->Db().scalar(QString("SELECT NAME FROM PROJECTS WHERE IDPROJECT = %1").arg(id)).toString(), title);
        // Either the search was cleared ("Zeta" does not match it) or "Beta" is still there
        // ("Betania" matches it).
        QCOMPARE(search->text(), searchAfter);
        QStringList shown;
        for (int i = 0; i < projectList()->topLevelItemCount(); ++i) {
            shown << projectList()->topLevelItem(i)->text(1);
            // Every name shown contains the search text; an empty search matches every name.
            QVERIFY2(shown.last().contains(search->text(), Qt::CaseInsensitive), qPrintable(shown.join(',')));
        }
        QVERIFY(shown.contains(title));
        QCOMPARE(projectList()->currentItem()->text(1), title);
    }

    // A list filtered by a search never hides it: back from another page the
    // search bar is still in view with its search; hiding the bar clears the
    // search and the whole list comes back, the open project still selected.
    void filteredListShowsItsSearch_data() {
        QTest::addColumn<bool>("byCategory");
        QTest::newRow("by name") << false;
        QTest::newRow("by category") << true;
    }
    void filteredListShowsItsSearch() {
        QFETCH(bool, byCategory);
        DM->Db().exec("INSERT INTO CATPROJECT (IDCATPROJECT, NAME) VALUES (1, 'Web'), (2, 'Móvil')");
        DM->Db().exec("INSERT INTO PROJECTS (NAME, IDCATPROJECT, DATEMOD, HTML) VALUES ('Alfa', 1, 1, '<p>a</p>'), "
                      "('Beta', 2, 2, '<p>b</p>')");
        win->action("moProjects")->trigger();
        QWidget* bar = win->findChild<QWidget*>("SearchBarPro");
        auto* search = win->findChild<QLineEdit*>("EdSearchPro");
        auto* category = win->findChild<QComboBox*>("cbFiltCatPro");
        // An unfiltered page opens with its search bar hidden; navSearch shows it.
        QVERIFY(!bar->isVisible());
        win->action("navSearch")->trigger();
        QVERIFY(bar->isVisible());
        if (byCategory) {
            // Choosing a category filters the list with no Return key.
            category->setCurrentIndex(category->findText("Móvil"));
        } else {
            QTest::keyClicks(search, "beta");
            QTest::keyClick(search, Qt::Key_Return);
        }
        QCOMPARE(projectList()->topLevelItemCount(), 1);
        QCOMPARE(projectList()->currentItem()->text(1), QString("Beta"));

        // Going home and back must keep both the filter and the bar in view.
        win->action("moHome")->trigger();
        win->action("moProjects")->trigger();
        QCOMPARE(projectList()->topLevelItemCount(), 1);
        QVERIFY(bar->isVisible());
        QCOMPARE(search->text(), QString(byCategory ? "" : "beta"));
        // Filtering by name leaves the category box at its first item.
        QCOMPARE(category->currentText(), QString(byCategory ? "Móvil" : category->itemText(0)));

        // navSearch hides the bar again, and hiding it clears both the text and the category.
        win->action("navSearch")->trigger();
        QVERIFY(!bar->isVisible());
        QCOMPARE(projectList()->topLevelItemCount(), 2);
        QVERIFY(search->text().isEmpty());
        QCOMPARE(category->currentIndex(), 0);
        QCOMPARE(projectList()->currentItem()->text(1), QString("Beta"));
        // Unfiltered, the page opens without its bar as before.
        win->action("moHome")->trigger();
        win->action("moProjects")->trigger();
        QVERIFY(!bar->isVisible());
    }

    // At 1024 px the editor's alignment commands are on its bar or behind a
    // visible, clickable extension button.
    void alignmentReachableAt1024() {
        win->resize(1024, 768);
        win->action("moProjects")->trigger();
        QToolBar* bar = win->sectionEditor()->toolBar();
        bar->setVisible(true);
        // The short wait lets the toolbar lay out its buttons before they are measured.
        QTest::qWait(50);
        // The toolbar's extension button, under this object name, holds the actions that do not
        // fit.
        QToolButton* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
        QVERIFY(more);
        for (const char* name : {"HtmlAlignLeft", "HtmlAlignCenter", "HtmlAlignRight", "HtmlAlignJustify"}) {
            QAction* a = nullptr;
            // The actions are found by their "actionName" property.
            for (QAction* x : bar->actions())
                if (x->property("actionName").toString() == QLatin1String(name)) a = x;
            QVERIFY2(a, name);
            QWidget* button = bar->widgetForAction(a);
            // An action counts as on the bar only when its button is visible and lies wholly
            // inside the bar.
            const bool onBar = button && button->isVisible() && bar->rect().contains(button->geometry());
            // Otherwise the extension button must be visible, at least 16 px wide and have an
            // icon, so it can be seen and clicked.
            const bool behindMore = more->isVisible() && more->width() >= 16 && !more->icon().isNull();
            QVERIFY2(onBar || behindMore, name);
        }
    }

    void deleteProjectRemovesItsRows() {
        // Only the deletion is looked at: the projects' documents are made already.
        SqlDatabase& db = DM->Db();
        // Each project p has section p*10 and use case p*100, with rows in every table that hangs
        // off a use case, a section or the project.
        for (int p : {1, 2}) {
            db.exec(QString("INSERT INTO PROJECTS (IDPROJECT, NAME, DATEMOD, HTML) VALUES (%1, 'P%1', %1, "
                            "'<p>documento%1</p>')")
                        .arg(p));
            db.exec(QString("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, NAME) VALUES (%1, %2, 'S')").arg(p * 10).arg(p));
            db.exec(QString("INSERT INTO USECASE (IDUSECASE, IDSECTION) VALUES (%1, %2)").arg(p * 100).arg(p * 10));
            for (const char* t : {"INCUSCASE", "EXTUSCASE", "HERUSCASE"})
                db.exec(QString("INSERT INTO %1 (IDUSECASE, LINKUSERCASE) VALUES (%2, 0)").arg(t).arg(p * 100));
            for (const char* t : {"USECASEDRAW", "FUNCREQ", "GANTTACT", "REPSECTION"})
                db.exec(QString("INSERT INTO %1 (IDSECTION) VALUES (%2)").arg(t).arg(p * 10));
            for (const char* t : {"TABLEDATA", "FIGURES", "CODEPRO", "ACTORS", "REPLACETAG", "GLOSSARY"})
                db.exec(QString("INSERT INTO %1 (IDPROJECT) VALUES (%2)").arg(t).arg(p));
        }
        win->action("moProjects")->trigger();
        QCOMPARE(projectList()->topLevelItemCount(), 2);
        // the list is ordered by modification date: P1 first and current
        QCOMPARE(DM->State().CurProjectId, 1);
        HtmlEd* shown = win->sectionEditor()->editor();
        // The document must be loaded before the deletion, so its change to the next project can
        // be seen.
        QVERIFY(shown->waitReady());
        QTRY_VERIFY(shown->html().contains("documento1"));
        ScriptedDialogs boxes;
        // The confirmation is answered 6, and the deletion goes ahead.
        boxes.expect(DialogKind::Question, "eliminar el proyecto", {6, {}});
        win->action("navDel")->trigger();
        QVERIFY(boxes.allConsumed());
        // The next project's document replaces the deleted one's.
        QTRY_VERIFY(shown->html().contains("documento2"));
        for (const char* t : {"PROJECTS", "SECTIONS", "USECASE", "INCUSCASE", "EXTUSCASE", "HERUSCASE", "USECASEDRAW",
                              "FUNCREQ", "GANTTACT", "REPSECTION", "TABLEDATA", "FIGURES", "CODEPRO", "ACTORS",
                              "REPLACETAG", "GLOSSARY"})
            QVERIFY2(count(QString("SELECT COUNT(*) FROM %1").arg(t)) == 1, t);
        QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS WHERE IDPROJECT = 2"), 1);
        QCOMPARE(DM->State().CurProjectId, 2);
        // deleting the last one leaves nothing current
        boxes.expect(DialogKind::Question, "eliminar el proyecto", {6, {}});
        win->action("navDel")->trigger();
        QCOMPARE(DM->State().CurProjectId, 0);
        QCOMPARE(projectList()->topLevelItemCount(), 0);
        // With no project left, edit and delete are off.
        QVERIFY(!win->action("navEdit")->isEnabled() && !win->action("navDel")->isEnabled());
        // With no project left, no document stays on the screen.
        QTRY_VERIFY(!shown->html().contains("documento"));
    }

    // Deleting the diagrams one by one: the one left is opened and the
    // window's commands work on it; after the last, edit, delete and print are off.
    void deletingTheLastDiagramDisablesItsCommands() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (3, 1, 'Uno', 1), (4, 1, 'Dos', 2)");
        win->action("moDiagrams")->trigger();
        // Opening the first diagram on the page can come later than the trigger, so the check
        // waits for it.
        QTRY_VERIFY(DM->State().CurDrawId > 0);
        const QStringList commands = {"navEdit", "navDel", "navPrint"};
        for (const QString& c : commands)
            QVERIFY2(win->action(c)->isEnabled(), qPrintable(c));
        ScriptedDialogs boxes;
        // The question's text comes from the language table, so it matches whichever language is
        // loaded.
        boxes.expect(DialogKind::Question, DM->Lng("queRemoveDiagram"), {6, {}});
        win->action("navDel")->trigger();
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM DRAWS").toInt(), 1);
        // The one left is opened.
        QCOMPARE(DM->State().CurDrawId, DM->Db().scalar("SELECT IDDRAW FROM DRAWS").toInt());
        for (const QString& c : commands)
            QVERIFY2(win->action(c)->isEnabled(), qPrintable(c));
        boxes.expect(DialogKind::Question, DM->Lng("queRemoveDiagram"), {6, {}});
        win->action("navDel")->trigger();
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM DRAWS").toInt(), 0);
        // With the last diagram gone, nothing is current.
        QCOMPARE(DM->State().CurDrawId, 0);
        for (const QString& c : commands)
            QVERIFY2(!win->action(c)->isEnabled(), qPrintable(c));
    }

    void closeAsksInOrderAndCancelStops() {
        SqlDatabase& db = DM->Db();
        // The diagram and the snippet start with date 0, so a save shows as a date above 0.
        db.exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (3, 1, 'D', 0)");
        db.exec("INSERT INTO CODE (IDCODE, NAME, DATEM) VALUES (4, 'C', 0)");
        win->action("moDiagrams")->trigger();
        auto* draws = win->diagramPage()->findChild<QTreeWidget*>(QStringLiteral("VSTD"));
        QVERIFY(draws && draws->topLevelItemCount() == 1);
        draws->setCurrentItem(draws->topLevelItem(0));
        QCOMPARE(DM->State().CurDrawId, 3);
        // The diagram and the snippet are marked changed, and openEditedSection marks the section,
        // so each has a question on close.
        win->diagramPage()->setChanged(true);
        win->action("moCode")->trigger();
        win->codePage()->OpenFromLink(4);
        QCOMPARE(DM->State().CurCodeId, 4);
        win->codePage()->SetChanged(true);
        openEditedSection();
        {
            ScriptedDialogs boxes;
            // Answer 2 to the first question stops the close: no other question is shown and the
            // window stays.
            boxes.expect(DialogKind::QuestionCancel, "diagrama", {2, {}});
            QVERIFY(!win->close());
            QVERIFY(boxes.allConsumed());
            QCOMPARE(boxes.shown().size(), 1);
            QVERIFY(win->isVisible());
            QVERIFY(!win->closingProgram());
        }
        {
            ScriptedDialogs boxes;
            // The questions come in this order: diagram, code, section. Answers 6 saved the
            // diagram and the section, and 7 left the snippet unsaved, as the checks below show.
            boxes.expect(DialogKind::QuestionCancel, "diagrama", {6, {}});
            boxes.expect(DialogKind::QuestionCancel, "código", {7, {}});
            boxes.expect(DialogKind::QuestionCancel, "sección", {6, {}});
            // An option value is set before the close; afterwards SETTING.SETOP is checked not to
            // be NULL.
            Json::set(Opciones.setOp, "width", 900);
            QVERIFY(win->close());
            QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join("; ")));
            QVERIFY(boxes.allConsumed());
        }
        // the diagram and the section were saved, the code snippet was not
        QVERIFY(db.scalar("SELECT DATEMOD FROM DRAWS WHERE IDDRAW = 3").toDouble() > 0);
        QCOMPARE(db.scalar("SELECT DATEM FROM CODE WHERE IDCODE = 4").toDouble(), 0.0);
        QVERIFY(db.scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = 5").toDouble() > 0);
        QVERIFY(!DM->Db().scalar("SELECT SETOP FROM SETTING").isNull());
    }

    void statusBarAndHomeLists() {
        DM->Db().exec("INSERT INTO PROJECTS (NAME, DATEMOD, STATE) VALUES ('Cerrado', 5, 1)");
        // Thirty snippets with DATEM 0 to 29.
        for (int i = 0; i < 30; ++i)
            DM->Db().exec(QString("INSERT INTO CODE (NAME, DATEM) VALUES ('c%1', %1)").arg(i));
        // Both lists are marked stale so LoadHomeLists reads them again.
        win->homePage()->MarkStale(THomePage::ListProjects);
        win->homePage()->MarkStale(THomePage::ListCode);
        win->homePage()->LoadHomeLists();
        // The snippet list shows 25 items, starting with the newest, c29.
        QCOMPARE(win->homePage()->List(THomePage::ListCode)->toHtml().count("<li"), 25);
        QVERIFY(win->homePage()->List(THomePage::ListCode)->toPlainText().startsWith("c29"));
        // Panel 0 starts with the version label and panel 1 shows the default language.
        QVERIFY(panel(0)->text().startsWith("<b>v. </b>"));
        QCOMPARE(panel(1)->text(), QStringLiteral("Español"));
        win->action("moProjects")->trigger();
        QCOMPARE(panel(4)->text(), QStringLiteral("Cerrado"));
        // For this closed project (STATE 1) panel 3 has image index 16, and panel 2 shows "100 %".
        QCOMPARE(panel(3)->property("imageIndex").toInt(), 16);
        QCOMPARE(panel(2)->text(), QStringLiteral("100 %"));
        win->action("moHome")->trigger();
        // On the home page panels 4 and 2 are empty.
        QCOMPARE(panel(4)->text(), QString());
        QCOMPARE(panel(2)->text(), QString());
    }

    // What the snippet dialog returns becomes the row and the list's node;
    // the node shows the category as it is stored, without blanks around it.
    void snippetPropertiesFromTheDialog() {
        win->action("moCode")->trigger();
        // Builds an answer for the snippet dialog: the given title, language index 3, a URL and
        // the category as typed, blanks and all.
        auto answer = [](const QString& title, const QString& category) {
            return [title, category](QDialog* d) {
                auto* c = qobject_cast<TFCode*>(d);
                if (!c) return int(QDialog::Rejected);
                c->EdTitulo->setText(title);
                c->CBTipoCodigo->setCurrentIndex(3);
                c->EdUrl->setText("https://example.org/red");
                c->cbCate->setEditText(category);
                return int(QDialog::Accepted);
            };
        };
        answerDialogs(answer("Sockets", "  Red  "));
        win->action("navAdd")->trigger();
        const int id = DM->State().CurCodeId;
        QVERIFY(id > 0);
        const QString row = "SELECT %1 FROM CODE WHERE IDCODE = " + QString::number(id);
        QCOMPARE(DM->Db().scalar(row.arg("NAME")).toString(), QStringLiteral("Sockets"));
        // Language index 3 of the box is stored as IDLNG 3.
        QCOMPARE(DM->Db().scalar(row.arg("IDLNG")).toInt(), 3);
        QCOMPARE(DM->Db().scalar(row.arg("URL")).toString(), QStringLiteral("https://example.org/red"));
        // The category is stored trimmed, "Red", and so is the node's text.
        QCOMPARE(DM->Db().scalar(row.arg("(SELECT NAME FROM CATCODE WHERE IDCATCODE = CODE.IDCATCODE)")).toString(),
                 QStringLiteral("Red"));
        auto* list = win->findChild<QTreeWidget*>(QStringLiteral("VSTC"));
        QVERIFY(list && list->currentItem());
        QCOMPARE(list->currentItem()->text(1), QStringLiteral("Sockets"));
        // The node shows the title in column 1, the category in 2 and the URL in 3.
        QCOMPARE(list->currentItem()->text(2), QStringLiteral("Red"));
        QCOMPARE(list->currentItem()->text(3), QStringLiteral("https://example.org/red"));

        // Edited with the same category typed again: no second category.
        answerDialogs(answer("Sockets TCP", "Red "));
        win->action("navEdit")->trigger();
        QCOMPARE(DM->Db().scalar(row.arg("NAME")).toString(), QStringLiteral("Sockets TCP"));
        // "Red " with a trailing blank, trimmed, finds the stored category and makes no second
        // one.
        QCOMPARE(count("SELECT COUNT(*) FROM CATCODE WHERE NAME = 'Red'"), 1);
        QCOMPARE(list->currentItem()->text(1), QStringLiteral("Sockets TCP"));
        QCOMPARE(list->currentItem()->text(2), QStringLiteral("Red"));
    }

    // The caption, the strip and the status bar belong to the page in view:
    // a page out of view that opens an item leaves them alone; the window
    // shows the page's own state when the page is shown.
    void hiddenPageWaitsUntilShown() {
        const QString caption = QStringLiteral("         M u r e l o -> ");
        DM->Db().exec("INSERT INTO PROJECTS (NAME, DATEMOD) VALUES ('Uno', 1)");
        DM->Db().exec("INSERT INTO CODE (IDCODE, IDLNG, NAME, DATEM) VALUES (4, 13, 'Demo', 1)");
        DM->Db().exec("INSERT INTO CODE (IDCODE, IDLNG, NAME, DATEM) VALUES (5, 13, 'Otro', 2)");
        win->action("moCode")->trigger();
        // The code page opens the snippet with the lowest date, 4, when shown.
        QCOMPARE(DM->State().CurCodeId, 4);
        QCOMPARE(win->windowTitle(), caption + "Código");
        QCOMPARE(panel(4)->text(), QStringLiteral("Demo"));
        // The code page's own command is on while that page is in view.
        QVERIFY(win->action("addChatGPT")->isEnabled());

        win->projectsPage()->OpenProject(1); // the projects page is not in view
        QCOMPARE(DM->State().CurProjectId, 1);
        QCOMPARE(win->windowTitle(), caption + "Código");
        QCOMPARE(panel(4)->text(), QStringLiteral("Demo"));
        QVERIFY(win->action("addChatGPT")->isEnabled());

        win->action("moProjects")->trigger();
        QCOMPARE(win->windowTitle(), caption + "Proyectos: Uno");
        QCOMPARE(panel(4)->text(), QStringLiteral("Uno"));
        // The code page's command is off once the projects page is in view.
        QVERIFY(!win->action("addChatGPT")->isEnabled());

        // The code page opens another snippet out of view.
        win->codePage()->OpenFromLink(5);
        QCOMPARE(DM->State().CurCodeId, 5);
        QCOMPARE(win->windowTitle(), caption + "Proyectos: Uno");
        QCOMPARE(panel(4)->text(), QStringLiteral("Uno"));
        win->action("moCode")->trigger();
        QCOMPARE(win->windowTitle(), caption + "Código");
        QCOMPARE(panel(4)->text(), QStringLiteral("Otro"));
        QVERIFY(win->action("addChatGPT")->isEnabled());
    }

    // With MURELO_SHOTS set to a folder, pictures of the pages are written there.
    void screenshots() {
        const QString dir = qEnvironmentVariable("MURELO_SHOTS");
        // Skipped unless the environment variable names a folder.
        if (dir.isEmpty()) QSKIP("MURELO_SHOTS not set");
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO CATPROJECT(NAME) VALUES ('Web')");
        db.exec("INSERT INTO PROJECTS (IDCATPROJECT,CODE,NAME,DATEINI,DATEMOD,VERS,STATE) VALUES "
                "(1,'ERP-01','Sistema de gestión de pedidos',46000.5,46001.7,'1.0',0),"
                "(0,'DOC-2','Manual de usuario',45900.2,45950.1,'2.3',1)");
        db.exec("INSERT INTO SECTIONS (IDPROJECT,IDPARENT,IDTIPO,STATE,NAME,POSIT,DATEMOD) VALUES "
                "(1,0,9,1,'Índice',1,46001),(1,0,0,1,'Introducción',2,46001),(1,0,2,1,'Requisitos funcionales',3,46001),"
                "(1,0,4,0,'Casos de uso',4,46001),(1,2,0,1,'Alcance',1,46001)");
        win->resize(1200, 760);
        win->action("moProjects")->trigger();
        // Each wait lets the page lay out and paint before it is grabbed; the sections page waits
        // longer for its document.
        QTest::qWait(100);
        win->grab().save(dir + "/projects.png");
        db.exec("UPDATE SECTIONS SET HTML = '<h2 id=\"toc00001\">Introducción</h2><p>Este documento describe el "
                "<b>sistema de gestión de pedidos</b>: alcance, requisitos y casos de uso.</p><ul><li>Clientes</li>"
                "<li>Pedidos</li></ul>' WHERE NAME = 'Introducción'");
        projectList()->setCurrentItem(projectList()->topLevelItem(1));
        projectTabs()->setCurrentIndex(1);
        // Row 1 of the section tree is "Introducción", whose HTML was just set.
        sectionTree()->setCurrentItem(sectionTree()->topLevelItem(1));
        QTest::qWait(1500);
        win->grab().save(dir + "/sections.png");
        win->action("moDiagrams")->trigger();
        QTest::qWait(300);
        win->grab().save(dir + "/diagrams.png");
        win->action("moCode")->trigger();
        QTest::qWait(300);
        win->grab().save(dir + "/code.png");
        win->action("moHome")->trigger();
        QTest::qWait(100);
        win->grab().save(dir + "/home.png");
        // The dialogs are grabbed over the current project and section that the steps above left.
        TFSection dlg(win.get());
        dlg.Iniciar(true, DM->State().CurProjectId, DM->State().CurSectionId);
        dlg.show();
        QTest::qWait(50);
        dlg.grab().save(dir + "/section-dialog.png");
        TFInfo info(win.get());
        info.show();
        QTest::qWait(50);
        info.grab().save(dir + "/about.png");
        TFProject pdlg(win.get());
        pdlg.Iniciar(true, DM->State().CurProjectId);
        pdlg.show();
        QTest::qWait(50);
        pdlg.grab().save(dir + "/project-dialog.png");
    }

    // A regeneration whose page layout takes a while runs off the window's
    // thread: the window paints and its timers run meanwhile, its commands are
    // disabled, and a cancel stops the layout and leaves the stored document
    // as it was.
    void longRegenerationKeepsWindowAlive_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled") << true;
    }
    void longRegenerationKeepsWindowAlive() {
        QFETCH(bool, cancel);
        // Skipped when the external layout program is not found on the path.
        if (QStandardPaths::findExecutable("weasyprint").isEmpty()) QSKIP("weasyprint is not installed");
        // A section long enough (some 40 pages) that laying it out takes a while.
        QString text;
        // 1200 long paragraphs, so the layout takes long enough to be watched.
        for (int i = 0; i < 1200; ++i)
            text += QStringLiteral("<p>Párrafo %1 del alcance del sistema, con texto suficiente para llenar una "
                                   "línea entera de la página y pasar a la siguiente.</p>")
                        .arg(i);
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, HTML, DATEMOD) VALUES (1, 'Largo', 'guardado', 1)");
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDTIPO, STATE, PRINTTITLE, NAME, POSIT, HEADSTYLE) "
                "VALUES (1, 1, 9, 1, 1, 'Indice', 1, 'h2'), (2, 1, 0, 1, 1, 'Alcance', 2, 'h2')");
        // The long text goes in as a bound value instead of being built into the statement.
        SqlStatement setText = db.prepare(QStringLiteral("UPDATE SECTIONS SET HTML = :h WHERE IDSECTION = 2"));
        setText.bind(":h", text);
        setText.run();
        win->action("moProjects")->trigger();
        QCOMPARE(DM->State().CurProjectId, 1);

        int ticks = 0, paints = 0, ticksWhileRunning = 0, paintsWhileRunning = 0;
        bool commandsDisabled = true;
        // Counts the window's paint events; returning false lets every event through.
        struct PaintCounter : QObject {
            int* n;
            explicit PaintCounter(int* c) : n(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++*n;
                return false;
            }
        } counter(&paints);
        win->installEventFilter(&counter);
        QTimer timer;
        int paintsAtFirstTick = -1;
        // Runs every 20 ms, which can only happen while the event loop turns during the
        // regeneration. The counts start when the progress box is visible; update() asks for a
        // paint so the paint count shows the window repainting, and commandsDisabled stays true
        // only if every tick found both commands off.
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            auto* box = win->findChild<TFProgreso*>();
            if (!box || !box->isVisible()) return;
            ++ticksWhileRunning;
            // Paints that came between two ticks of the running work.
            if (paintsAtFirstTick < 0) paintsAtFirstTick = paints;
            paintsWhileRunning = paints - paintsAtFirstTick;
            win->update();
            commandsDisabled = commandsDisabled && !win->action("navAdd")->isEnabled() &&
                               !win->findChild<QAction*>("menuRegenerate")->isEnabled();
            // The cancel is pressed at the fifth tick with the box shown.
            if (cancel && ticksWhileRunning == 5) box->butCancelarClick();
        });
        timer.start(20);
        const int paintsBefore = paints;
        ScriptedDialogs boxes;
        // The closing message is expected only when the regeneration finishes.
        if (!cancel) boxes.expect(DialogKind::Info, "Proyecto regenerado.");
        QElapsedTimer took;
        took.start();
        win->findChild<QAction*>("menuRegenerate")->trigger();
        qInfo("regeneration: %lld ms, %d ticks with the box shown", took.elapsed(), ticksWhileRunning);
        timer.stop();
        win->removeEventFilter(&counter);
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        // The window lived through the layout: its timers ran and it painted
        // while the engine worked (however fast the engine is, it takes more
        // than a few ticks of 20 ms to start); a cancel (at the fifth tick)
        // stops the engine instead of waiting for it.
        QVERIFY2(ticksWhileRunning >= (cancel ? 5 : 2), qPrintable(QString::number(ticksWhileRunning)));
        QVERIFY2(paintsWhileRunning >= 1, qPrintable(QString::number(paintsWhileRunning)));
        // After a cancel at the fifth tick, fewer than 30 ticks (about 600 ms at 20 ms) show that
        // the engine was stopped rather than waited for.
        if (cancel) QVERIFY2(ticksWhileRunning < 30, qPrintable(QString::number(ticksWhileRunning)));
        QVERIFY(paints > paintsBefore);
        QVERIFY(commandsDisabled);
        QVERIFY(win->action("navAdd")->isEnabled()); // back after the work
        const QString stored = db.scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1").toString();
        // A cancel leaves the stored document as it was and the document still due; a finished run
        // stores the new document, which holds the section's title, and clears the due flag.
        if (cancel) {
            QCOMPARE(stored, QStringLiteral("guardado"));
            QVERIFY(DM->State().needMakePro);
        } else {
            QVERIFY(stored.contains("Alcance"));
            QVERIFY(!DM->State().needMakePro);
        }
    }

    // The "Regenerar todo el proyecto" command of the project list: it asks for
    // the project to be focused first; done, it rebuilds the built sections,
    // stores the document, clears the document-change flags and says so.
    void regenerateCommandMessages() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, HTML, DATEMOD) VALUES (1, 'Manual', 'guardado', 1)");
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDTIPO, STATE, PRINTTITLE, NAME, POSIT, HEADSTYLE, HTML) "
                "VALUES (1, 1, 0, 1, 1, 'Alcance', 1, 'h2', '<p>Texto</p>'), (20, 1, 10, 0, 1, 'G', 2, 'h2', 'viejo')");
        win->action("moProjects")->trigger();
        QCOMPARE(DM->State().CurProjectId, 1);
        QAction* regenerate = win->findChild<QAction*>("menuRegenerate");
        QVERIFY(regenerate);
        const auto sectionHtml = [&] { return db.scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 20").toString(); };
        QTreeWidgetItem* project = nullptr;
        // The project's row is found by the id kept under Qt::UserRole.
        for (QTreeWidgetItemIterator it(projectList()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == 1) project = *it;
        QVERIFY(project);
        {
            // With no row selected, the command only warns and rebuilds nothing.
            projectList()->setCurrentItem(nullptr);
            ScriptedDialogs boxes;
            boxes.expect(DialogKind::Warning, "Selecciona antes el proyecto que quieres regenerar.");
            regenerate->trigger();
            QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
            QCOMPARE(sectionHtml(), QStringLiteral("viejo"));
        }
        if (QStandardPaths::findExecutable("weasyprint").isEmpty()) QSKIP("weasyprint is not installed");
        projectList()->setCurrentItem(project);
        QCOMPARE(DM->State().CurProjectId, 1);
        // The flag is set so that the run can be seen to clear it.
        DM->State().fChangeHeadFoot = true;
        {
            ScriptedDialogs boxes;
            boxes.expect(DialogKind::Info, "Proyecto regenerado.");
            regenerate->trigger();
            QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        }
        // Regenerating empties the stored HTML of the type-10 section.
        QCOMPARE(sectionHtml(), QString());
        QVERIFY(!DM->State().fChangeHeadFoot);
        QVERIFY(!DM->State().needMakePro);
        QVERIFY(db.scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1").toString().contains("Alcance"));
    }

    void homeLinkMakesProjectCurrent() {
        DM->Db().exec("INSERT INTO PROJECTS (NAME, DATEMOD) VALUES ('Uno', 1)");
        DM->Db().exec("INSERT INTO PROJECTS (NAME, DATEMOD) VALUES ('Dos', 2)");
        win->homePage()->MarkStale(THomePage::ListProjects);
        win->homePage()->LoadHomeLists();
        // Emitting anchorClicked with "2" acts like a click on that link: the projects page comes
        // into view with project 2 current and selected.
        emit win->homePage()->List(THomePage::ListProjects)->anchorClicked(QUrl("2"));
        QCOMPARE(Opciones.panActiva, paProjects);
        QCOMPARE(DM->State().CurProjectId, 2);
        QCOMPARE(projectList()->currentItem()->text(1), QStringLiteral("Dos"));
        win->action("moHome")->trigger();
        // The same from the home page again selects project 1 in the list.
        emit win->homePage()->List(THomePage::ListProjects)->anchorClicked(QUrl("1"));
        QCOMPARE(DM->State().CurProjectId, 1);
        QCOMPARE(projectList()->currentItem()->text(1), QStringLiteral("Uno"));
        QCOMPARE(win->projectsPage()->CurrentProjectName(), QStringLiteral("Uno"));
    }

    // A project left while its document is due (its sections changed after
    // the document was made) does not keep the old document: the next opening,
    // in this run or the next, makes it again. An up-to-date one is kept.
    void documentDueOutlivesLeavingTheProject() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, HTML, DATEMOD) VALUES (1, 'Uno', 'viejo uno', 1), "
                "(2, 'Dos', 'viejo dos', 2)");
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDTIPO, STATE, PRINTTITLE, NAME, POSIT, HEADSTYLE, HTML) "
                "VALUES (1, 1, 0, 1, 1, 'Alcance', 1, 'h2', '<p>Texto nuevo</p>')");
        const auto stored = [&](int id) {
            return db.scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = " + QString::number(id)).toString();
        };
        // Goes home, reloads the project list and clicks the project's link, then checks it is
        // current.
        const auto openFromHome = [&](int id) {
            win->action("moHome")->trigger();
            win->homePage()->MarkStale(THomePage::ListProjects);
            win->homePage()->LoadHomeLists();
            emit win->homePage()->List(THomePage::ListProjects)->anchorClicked(QUrl(QString::number(id)));
            QCOMPARE(DM->State().CurProjectId, id);
        };
        openFromHome(2);
        // Project 2's document is up to date, so it is not due.
        QVERIFY(!DM->State().needMakePro);
        openFromHome(1); // project 2 left up to date
        QCOMPARE(stored(2), QStringLiteral("viejo dos"));
        QCOMPARE(stored(1), QStringLiteral("viejo uno"));
        // A section of project 1 was saved; another project becomes current.
        DM->State().needMakePro = true;
        openFromHome(2);
        // Leaving project 1 while its document is due empties its stored document, so the old one
        // is never shown.
        QCOMPARE(stored(1), QString());
        openFromHome(1);
        // Opening it again makes the document from its sections, new text and all.
        QVERIFY2(stored(1).contains("Texto nuevo"), qPrintable(stored(1)));
        // Saved again, and the window closes with the document due.
        db.exec("UPDATE SECTIONS SET HTML = '<p>Otra vez</p>' WHERE IDSECTION = 1");
        DM->State().needMakePro = true;
        // Closing the window with the document due empties it too.
        QVERIFY(win->close());
        QCOMPARE(stored(1), QString());
        // The next run makes it again when the project opens.
        DM->State().needMakePro = false;
        DM->State().CurProjectId = 0;
        // A new window over the same data module stands for the next run of the program.
        win = std::make_unique<TFMain>(DM->State());
        win->show();
        openFromHome(1);
        // Opening the project in this run makes the document from the text saved last.
        QVERIFY2(stored(1).contains("Otra vez"), qPrintable(stored(1)));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
