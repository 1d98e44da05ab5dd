// The main window opens each special section's editor from the section tree,
// the settings dialog of each page, and the to-do tasks of the home page; every
// dialog is answered by finding it on screen and working its controls.
#include "editors/bibliography/Editors.Biblio.h"
#include "editors/tables/Editors.DataTemplate.h"
#include "editors/plans/Editors.Gantt.h"
#include "editors/structured/Editors.Glossary.h"
#include "editors/structured/Editors.Requisitos.h"
#include "editors/plans/Editors.Task.h"
#include "editors/structured/Editors.UserCase.h"
#include "editors/shared/UTestInfo.h"
#include "foundation/UDM.h"
#include "main/pages/Projects.Page.h"
#include "main/pages/Section.Editor.h"
#include "main/window/UMain.h"
#include "platform/Formats.h"
#include "platform/HtmlEd.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
QString sectionHtml(int id) {
    return DM->Db().scalar(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = %1").arg(id)).toString();
}

// One project with a section of every special type, ids 1 to 8.
void fillProject() {
    SqlDatabase& db = DM->Db();
    db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, DATEMOD) VALUES (1, 'Pedidos', 1)");
    db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE) VALUES "
            "(1, 1, 0, 0, 1, 'Alcance', 1, 'h2'), (2, 1, 0, 2, 1, 'Funcionales', 2, 'h2'),"
            "(3, 1, 0, 3, 1, 'No funcionales', 3, 'h2'), (4, 1, 0, 4, 1, 'Casos de uso', 4, 'h2'),"
            "(5, 1, 0, 5, 1, 'Plan', 5, 'h2'), (6, 1, 0, 7, 1, 'Bibliografía', 6, 'h2'),"
            "(7, 1, 0, 8, 1, 'Clientes', 7, 'h2'), (8, 1, 0, 10, 1, 'Glosario', 8, 'h2')");
    db.exec("UPDATE SECTIONS SET HTML = '<p>Texto del alcance.</p>' WHERE IDSECTION = 1");
    db.exec("INSERT INTO USECASE (IDSECTION, CODE, NAME, POSIT) VALUES (4, 'UC-01', 'Registrar pedido', 1)");
}

QTreeWidgetItem* sectionItem(QTreeWidget* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name) return *it;
    return nullptr;
}
} // namespace

class TestMainWindowSpecial : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TFMain> win;

    QTreeWidget* tree() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTS")); }
    QTabWidget* projectTabs() const { return win->findChild<QTabWidget*>(QStringLiteral("RzPagePro")); }
    TSectionEditor* sectionEditor() const { return win->findChild<TSectionEditor*>(); }

    // The projects page on the section tab with the named section current.
    void openSection(const QString& name) {
        win->action("moProjects")->trigger();
        QCOMPARE(DM->State().CurProjectId, 1);
        projectTabs()->setCurrentIndex(1);
        QTreeWidgetItem* it = sectionItem(tree(), name);
        QVERIFY2(it, qPrintable(name));
        tree()->setCurrentItem(it);
        QCOMPARE(DM->State().CurSectionId, it->data(0, Qt::UserRole).toInt());
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
        win = std::make_unique<TFMain>(DM->State());
        win->show();
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
    }
    void cleanup() {
        win.reset();
        env.reset();
    }

    // Each special type opens its own editor from the tree's edit command; what
    // the editor stored is in the section's HTML, which the editor panel shows,
    // and the project document is due.
    void specialEditorFromTree_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("expected");
        QTest::newRow("functional requirements") << "Funcionales" << "Alta de clientes";
        QTest::newRow("non-functional requirements") << "No funcionales" << "Respuesta en dos segundos";
        QTest::newRow("use cases") << "Casos de uso" << "Registrar pedido";
        QTest::newRow("gantt") << "Plan" << "gantt_00005.svg";
        QTest::newRow("bibliography") << "Bibliografía" << "Patrones de software";
        QTest::newRow("glossary") << "Glosario" << "Albarán";
    }
    void specialEditorFromTree() {
        QFETCH(QString, section);
        QFETCH(QString, expected);
        fillProject();
        openSection(section);
        const int id = DM->State().CurSectionId;
        DM->State().needMakePro = false;
        std::shared_ptr<bool> met;
        if (section.endsWith("uncionales")) {
            met = AnswerNextDialog<TFRequisitos>([expected](TFRequisitos* d) {
                d->addReq->trigger();
                d->edTitle->setText(expected);
                d->MemTxt->setPlainText(QStringLiteral("Lo que pide el cliente."));
                d->aceptarReq->trigger();
            });
        } else if (section == "Glosario") {
            met = AnswerNextDialog<TFGlossary>([expected](TFGlossary* d) {
                d->addGlo->trigger();
                d->edWord->setText(expected);
                d->MemTxt->setPlainText(QStringLiteral("Documento de entrega."));
                d->aceptarGlo->trigger();
            });
        } else if (section == "Bibliografía") {
            met = AnswerNextDialog<TFBiblio>([expected](TFBiblio* d) {
                d->addBiblio->trigger();
                QTest::keyClicks(d->edTitle, expected);
                d->aceptarBiblio->trigger();
            });
        } else if (section == "Casos de uso") {
            met = AnswerNextDialog<TFUserCase>({});
        } else {
            met = AnswerNextDialog<TFGantt>({});
        }
        win->action("edSection")->trigger();
        QVERIFY(*met);
        QVERIFY2(sectionHtml(id).contains(expected), qPrintable(sectionHtml(id) + " DATA " + DM->Db().scalar(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = %1").arg(id)).toString()));
        QVERIFY(DM->State().needMakePro);
        QVERIFY(!win->action("navSave")->isEnabled());
        QVERIFY(!DM->State().SectionChanged);
        if (section == "Plan") QVERIFY(QFile::exists(DM->State().pathCurPro + "gantt_00005.svg"));
        // the open section shows its new text
        HtmlEd* ed = sectionEditor()->editor();
        QVERIFY(ed->waitReady());
        QTRY_VERIFY(ed->html().contains(expected));
    }

    // The data template's editor stores its data; the template must be
    // rendered again and data tables can be inserted. Its Guardar was the
    // save: the section has nothing left to save.
    void dataTemplateFromTree() {
        fillProject();
        openSection("Clientes");
        const auto met = AnswerNextDialog<TFEdDataTemplate>([](TFEdDataTemplate* d) {
            d->addField->trigger();
            d->edIdent->setText(QStringLiteral("cliente"));
            d->edTitulo->setText(QStringLiteral("Cliente"));
            d->cbType->setCurrentIndex(0);
            d->acepField->trigger();
            d->findChild<QPushButton*>(QStringLiteral("butAceptar"))->click();
        });
        DM->State().needMakePro = false;
        win->action("edSection")->trigger();
        QVERIFY(*met);
        QVERIFY(DM->Db().scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 7").toString().contains("CLIENTE"));
        QVERIFY(DM->State().needMakePro);
        QVERIFY(!win->action("navSave")->isEnabled());
        QVERIFY(!DM->State().SectionChanged);
    }

    // A template whose data cannot be read is named once and skipped: the
    // move to another section goes on, and the other template is rendered.
    void brokenTemplateDoesNotHoldTheTree() {
        fillProject();
        DM->Db().exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, "
                      "TEMPLATE, DATA) VALUES (9, 1, 0, 8, 1, 'Rota', 9, 'h2', '<i>[|A|]</i>', '{\"flds\":[')");
        DM->Db().exec("UPDATE SECTIONS SET TEMPLATE = '<b>[|CLIENTE|]</b>' WHERE IDSECTION = 7");
        openSection("Clientes");
        const auto met = AnswerNextDialog<TFEdDataTemplate>([](TFEdDataTemplate* d) {
            d->addField->trigger();
            d->edIdent->setText(QStringLiteral("cliente"));
            d->edTitulo->setText(QStringLiteral("Cliente"));
            d->cbType->setCurrentIndex(0);
            d->acepField->trigger();
            d->findChild<QPushButton*>(QStringLiteral("butAceptar"))->click();
        });
        win->action("edSection")->trigger();
        QVERIFY(*met);
        ScriptedDialogs boxes;
        if (DM->State().SectionChanged) boxes.expect(DialogKind::Question, "", {6, {}});
        boxes.expect(DialogKind::Error, "«Rota»: El texto JSON está incompleto");
        tree()->setCurrentItem(sectionItem(tree(), "Alcance"));
        QCOMPARE(DM->State().CurSectionId, 1);
        tree()->setCurrentItem(sectionItem(tree(), "Glosario"));
        QCOMPARE(DM->State().CurSectionId, 8);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QCOMPARE(sectionHtml(9), QString());
    }

    // A cancelled editor stores nothing and leaves the document as it was;
    // a plain section opens its properties instead.
    void cancelledEditorChangesNothing() {
        fillProject();
        openSection("Funcionales");
        DM->State().needMakePro = false;
        const auto met = AnswerNextDialog<TFRequisitos>({});
        win->action("edSection")->trigger();
        QVERIFY(*met);
        QVERIFY(sectionHtml(2).isEmpty());
        QVERIFY(!DM->State().needMakePro);
    }

    // A Gantt section whose picture file is missing gets it when it is shown.
    void ganttPictureWrittenWhenShown() {
        fillProject();
        openSection("Alcance");
        const QString file = DM->State().pathCurPro + "gantt_00005.svg";
        // The document made when the project opened drew it: a crash can still take it away.
        QFile::remove(file);
        QVERIFY(!QFile::exists(file));
        tree()->setCurrentItem(sectionItem(tree(), "Plan"));
        QVERIFY(QFile::exists(file));
    }

    // The settings command opens the dialog of the page; where there is none it is disabled.
    void settingsCommandByPage_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("home") << "moHome" << "" << "TFSettingsApp";
        QTest::newRow("project list") << "moProjects" << "" << "TFSettingsPro";
        QTest::newRow("normal section") << "moProjects" << "Alcance" << "TFSettingsPro";
        QTest::newRow("glossary section") << "moProjects" << "Glosario" << "TFSettingsPro";
        QTest::newRow("bibliography section") << "moProjects" << "Bibliografía" << "TFSetBiblio";
        QTest::newRow("gantt section") << "moProjects" << "Plan" << "";
        QTest::newRow("data template section") << "moProjects" << "Clientes" << "";
        QTest::newRow("code") << "moCode" << "" << "TFSetCode";
    }
    void settingsCommandByPage() {
        QFETCH(QString, page);
        QFETCH(QString, section);
        QFETCH(QString, dialog);
        fillProject();
        if (!section.isEmpty()) openSection(section);
        else if (page != "moHome") win->action(page)->trigger();
        QAction* settings = win->action("confSettings");
        QCOMPARE(settings->isEnabled(), !dialog.isEmpty());
        if (dialog.isEmpty()) return;
        QString shown;
        const auto met = AnswerNextDialog<QDialog>([&shown](QDialog* d) { shown = d->metaObject()->className(); });
        settings->trigger();
        QVERIFY(*met);
        QCOMPARE(shown, dialog);
    }

    // Ctrl+Alt+T on any page proposes the page's current item as the task;
    // the task is stored for that item and shown on the home page.
    void taskFromProjectsPage() {
        fillProject();
        win->action("moProjects")->trigger();
        QString proposed;
        const auto met = AnswerNextDialog<TFAddTask>([&proposed](TFAddTask* d) {
            proposed = d->EdTitulo->text();
            d->EdTitulo->setText(QStringLiteral("Revisar el plan"));
            d->butAceptar->click();
        });
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        QTest::keyClick(win.get(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(*met);
        QCOMPARE(proposed, QStringLiteral("Pedidos"));
        QCOMPARE(DM->Db().scalar("SELECT TIPO || ':' || ID || ':' || TITLE FROM DOTASK").toString(),
                 QStringLiteral("1:1:Revisar el plan"));
        win->action("moHome")->trigger();
        auto* tiles = win->findChild<QListWidget*>(QStringLiteral("HtMetroPanel"));
        QVERIFY(tiles);
        QCOMPARE(tiles->count(), 1);
        QCOMPARE(tiles->item(0)->text(), QStringLiteral("Revisar el plan"));
        // the selected task is deleted with its key from another page
        win->action("moCode")->trigger();
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, "", {6, {}});
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        QTest::keyClick(win.get(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(boxes.allConsumed());
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM DOTASK").toInt(), 0);
    }

    // Text typed into the section editor and a switch to another section in
    // the same turn of the event loop: the switch still sees the typed text.
    void typingThenSwitchKeepsText() {
        fillProject();
        openSection("Alcance");
        HtmlEd* ed = sectionEditor()->editor();
        QVERIFY(ed->waitReady());
        QTRY_VERIFY(ed->html().contains("Texto del alcance"));
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        ed->setFocus();
        // the caret at the end of the paragraph
        ed->evaluate(QStringLiteral("(function(){var t=document.body.firstChild.firstChild;var r=document.createRange();"
                                    "r.setStart(t,t.length);r.collapse(true);var s=getSelection();s.removeAllRanges();"
                                    "s.addRange(r);document.body.focus();return true;})()"));
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, "sección", {6, {}});
        QWidget* target = ed->focusProxy() ? ed->focusProxy() : ed;
        QTest::keyClicks(target, QStringLiteral("Nuevo"));
        tree()->setCurrentItem(sectionItem(tree(), "Glosario"));
        QVERIFY2(boxes.allConsumed() && boxes.failures().isEmpty(), qPrintable(boxes.failures().join("; ")));
        QVERIFY2(sectionHtml(1).contains("Nuevo"), qPrintable(sectionHtml(1)));
    }

    // A generated section shows its text under a line that tells how to open
    // its editor, without the formatting tool bar. Keys pressed there, the
    // save command and the section-source viewer never store anything in it.
    void generatedSectionNeverStored() {
        fillProject();
        const QString stored = QStringLiteral("<p><img src=\"gantt_00005.svg\" alt=\"Plan\"></p>");
        DM->Db().exec("UPDATE SECTIONS SET HTML = '" + stored + "' WHERE IDSECTION = 5");
        openSection("Plan");
        TSectionEditor* se = sectionEditor();
        HtmlEd* ed = se->editor();
        QVERIFY(ed->waitReady());
        QTRY_VERIFY(ed->html().contains("gantt_00005.svg"));
        QVERIFY(se->generatedHint()->isVisible());
        QVERIFY(se->generatedHint()->text().contains("Ctrl+Intro"));
        QVERIFY(!se->toolBar()->isVisible());

        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        ed->setFocus();
        ed->evaluate(QStringLiteral("(function(){var r=document.createRange();r.setStart(document.body,0);"
                                    "r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);"
                                    "document.body.focus();return true;})()"));
        QWidget* target = ed->focusProxy() ? ed->focusProxy() : ed;
        QTest::keyClicks(target, QStringLiteral("abc"));
        for (const auto& [key, mods] : {std::pair{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier},
                                        {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Delete, Qt::AltModifier},
                                        {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier},
                                        {Qt::Key_S, Qt::ControlModifier}})
            QTest::keyClick(target, key, mods);
        ed->evaluate(QStringLiteral("0"));
        QTest::qWait(50);
        auto* page = win->findChild<TProjectsPage*>();
        QVERIFY(page);
        QVERIFY(!se->SaveSection());
        page->Save();
        QCOMPARE(sectionHtml(5), stored);

        // The source viewer shows the text only; even an accept stores nothing.
        bool readOnly = false, canAccept = true;
        const auto met = AnswerNextDialog<TFTestHeml>([&](TFTestHeml* d) {
            readOnly = d->MemInfo->isReadOnly();
            canAccept = d->butAceptar->isVisible();
            d->MemInfo->setPlainText(QStringLiteral("<p>&nbsp;</p>"));
            d->accept();
        });
        page->EditSectionSource();
        QVERIFY(*met);
        QVERIFY(readOnly);
        QVERIFY(!canAccept);
        QVERIFY(!DM->State().SectionChanged);
        page->Save();
        tree()->setCurrentItem(sectionItem(tree(), "Alcance"));
        QCOMPARE(sectionHtml(5), stored);
    }

    // The tree's "modified" column shows the time of the last save.
    void savedSectionShowsItsDate() {
        fillProject();
        openSection("Alcance");
        HtmlEd* ed = sectionEditor()->editor();
        QVERIFY(ed->waitReady());
        QTRY_VERIFY(ed->html().contains("Texto del alcance"));
        QTreeWidgetItem* it = sectionItem(tree(), "Alcance");
        QVERIFY(it->text(2).isEmpty());
        QVERIFY(ed->insertText(QStringLiteral("Nuevo ")));
        sectionEditor()->MarkSectionChanged();
        QVERIFY(win->action("navSave")->isEnabled());
        win->action("navSave")->trigger();
        const double saved = DM->Db().scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = 1").toDouble();
        QVERIFY(saved > 1);
        QCOMPARE(it->text(2), FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn"), saved));
    }
};

QTEST_MAIN(TestMainWindowSpecial)
#include "tst_mainwindow_special.moc"
