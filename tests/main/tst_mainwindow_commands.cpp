// The section editor's insert, Ctrl+click and shortcut commands, the print
// and export commands and the AI commands driven through the real main
// window: actions are found by name, dialogs are answered where they show,
// and the model service is the local fake one.
#include "assistant/AI.Providers.h"
#include "assistant/Editors.ChatGPT.h"
#include "editors/shared/Code.Editor.h"
#include "editors/figures/Editors.AddImage.h"
#include "editors/figures/Editors.Formula.h"
#include "editors/shared/Editors.Props.h"
#include "editors/structured/Editors.Requisitos.h"
#include "editors/shared/HtPrintPreview.h"
#include "editors/figures/Select.Code.h"
#include "fakes/FakeModelService.h"
#include "foundation/UDM.h"
#include "main/document/Section.Insert.Core.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/HtmlEd.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QSignalSpy>
#include "editors/figures/Formula.Render.h"
#include <QtTest>

namespace {
QString scalarText(const QString& sql) { return DM->Db().scalar(sql).toString(); }
int scalarInt(const QString& sql) { return DM->Db().scalar(sql).toInt(); }

// A project with a text section, a requirements section, a data template and
// a code snippet; ids are fixed.
void fillProject() {
    SqlDatabase& db = DM->Db();
    db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, COMENT, STATE, DATEMOD) VALUES "
            "(1, 'Pedidos', 'Gestion de pedidos de una tienda', 0, 1)");
    db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, HTML) "
            "VALUES (1, 1, 0, 0, 1, 'Alcance', 1, 'h2', '<p id=\"p1\">Texto del alcance.</p>'),"
            "(2, 1, 0, 2, 1, 'Funcionales', 2, 'h2', NULL),"
            "(3, 1, 0, 8, 1, 'Clientes', 3, 'h2', NULL)");
    db.exec("UPDATE SECTIONS SET DATA = '{\"flds\":[{\"id\":\"nombre\",\"ti\":\"Nombre\",\"ty\":0}],"
            "\"data\":[{\"nombre\":\"Ana \\\"la\\\" cliente\"}]}' WHERE IDSECTION = 3");
    db.exec("INSERT INTO CODE (IDCODE, IDLNG, NAME, SOURCE, DATEM) VALUES (4, 13, 'Calculo', CAST('x := 1;' AS BLOB), 0)");
}

QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name) return *it;
    return nullptr;
}

void settle(HtmlEd* ed) {
    ed->evaluate(QStringLiteral("1"));
    QTest::qWait(30);
}

// The caret at the end of the text of the element with this id.
void caretIn(HtmlEd* ed, const QString& id) {
    ed->evaluate(QStringLiteral("(function(){var t=document.getElementById('%1');while(t.firstChild)t=t.firstChild;"
                                "var r=document.createRange();r.setStart(t,t.length);r.collapse(true);"
                                "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()")
                     .arg(id));
}

// A Ctrl+click on the element, sent without waiting for the page (as a
// mouse click comes): the command that answers it talks to the page itself.
void ctrlClick(HtmlEd* ed, const QString& id) {
    QSignalSpy heard(ed, &HtmlEd::ctrlClicked);
    ed->page()->runJavaScript(QStringLiteral("document.getElementById('%1').dispatchEvent(new MouseEvent('click',"
                                             "{bubbles:true,cancelable:true,ctrlKey:true}))")
                                  .arg(id),
                              QWebEngineScript::ApplicationWorld);
    QVERIFY(heard.wait(10000));
}

// Waits in an event loop of its own (as the program's main loop runs) until cond holds.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 10000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond()) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!cond()) loop.exec();
    return cond();
}

int pressOk(QDialog* dlg) {
    if (auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("butAceptar"))) ok->click();
    return dlg->result();
}
} // namespace

class TestMainWindowCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TFMain> win;

    QTreeWidget* projects() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTP")); }
    QTreeWidget* tree() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTS")); }
    QTabWidget* projectTabs() const { return win->findChild<QTabWidget*>(QStringLiteral("RzPagePro")); }
    HtmlEd* editor() const { return win->findChild<TSectionEditor*>()->editor(); }
    QAction* named(const char* name) const { return win->findChild<QAction*>(QLatin1String(name)); }

    // The projects page on the section tab with the named section open and ready.
    void openSection(const QString& name) {
        win->action("moProjects")->trigger();
        QCOMPARE(DM->State().CurProjectId, 1);
        projectTabs()->setCurrentIndex(1);
        QTreeWidgetItem* it = treeItem(tree(), name);
        QVERIFY2(it, qPrintable(name));
        tree()->setCurrentItem(it);
        QCOMPARE(DM->State().CurSectionId, it->data(0, Qt::UserRole).toInt());
        QVERIFY(editor()->waitReady());
        settle(editor());
    }
    QString sectionHtml(int id) const {
        return scalarText(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = %1").arg(id));
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
        fillProject();
        win = std::make_unique<TFMain>(DM->State());
        win->show();
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
    }
    void cleanup() {
        win.reset();
        env.reset();
    }

    // The section editor's commands carry the projects page's keys there and no key elsewhere.
    void keysFollowThePage() {
        win->action("moProjects")->trigger();
        const std::pair<const char*, const char*> keys[] = {
            {"InsertTag", "Ctrl+O"},  {"InsertTable", "Ctrl+T"},     {"InsertPlantUML", "Ctrl+P"},
            {"InsertMath", "Ctrl+A"}, {"menuAddImage", "Ctrl+Shift+I"}, {"addReqF", "Ctrl+Shift+R"},
            {"addGlossary", "Ctrl+Shift+G"}, {"addBiblio", "Ctrl+Shift+B"}};
        for (const auto& [name, key] : keys) {
            QVERIFY2(win->action(QLatin1String(name)), name);
            QCOMPARE(win->action(QLatin1String(name))->shortcut(), QKeySequence(QLatin1String(key)));
        }
        win->action("moCode")->trigger();
        for (const auto& [name, key] : keys) QVERIFY(win->action(QLatin1String(name))->shortcut().isEmpty());
        QCOMPARE(win->action("addChatGPT")->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
        QVERIFY(win->action("addChatGPT")->isVisible());
    }

    // Each key does one thing. In the section editor Ctrl+E centres the
    // paragraph (no properties dialog), Ctrl+D goes to pick a diagram and
    // Alt+Del deletes the element under the caret without typing anything;
    // outside it Ctrl+E edits the section's properties. Ctrl+A keeps its
    // editing meaning in the editor, and its insert command works from the menu.
    void editorKeysWinInTheEditor() {
        DM->Db().exec("UPDATE SECTIONS SET HTML = '<p id=\"p1\">Texto del alcance.</p><p id=\"p2\">Otro.</p>' "
                      "WHERE IDSECTION = 1");
        openSection("Alcance");
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"p2\"")));
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        editor()->setFocus();
        caretIn(editor(), "p1");
        QWidget* target = editor()->focusProxy() ? editor()->focusProxy() : editor();
        QTRY_VERIFY(target->hasFocus());
        int propertyDialogs = 0;
        const auto props = AnswerNextDialog<TFSection>([&propertyDialogs](TFSection* d) {
            ++propertyDialogs;
            d->reject();
        });
        QTest::keyClick(target, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("<p id=\"p1\" style=\"text-align: center;\">")));
        QCOMPARE(propertyDialogs, 0);

        caretIn(editor(), "p2");
        QTest::keyClick(target, Qt::Key_Delete, Qt::AltModifier);
        QTRY_VERIFY(!editor()->html().contains(QStringLiteral("id=\"p2\"")));
        QVERIFY(!editor()->html().contains(QChar(0x7f)));

        // Ctrl+A selects all in the editor; the insert command still works from the menu.
        caretIn(editor(), "p1");
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(editor()->evaluate(QStringLiteral("getSelection().toString()")).toString().contains("Texto"));
        const auto formula = AnswerNextDialog<TFFormula>([](TFFormula* d) { d->reject(); });
        named("InsertMath")->trigger();
        QVERIFY(*formula);

        caretIn(editor(), "p1");
        QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(waitUntil([] { return Opciones.panActiva == paDiagram; }));
        named("linkImage")->trigger();
        QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));

        // Outside the editor Ctrl+E edits the section's properties.
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        tree()->setFocus();
        QTRY_VERIFY(tree()->hasFocus());
        QTest::keyClick(tree(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(*props);
        QCOMPARE(propertyDialogs, 1);
        // The dialog gone, the window has the keyboard again: the next key
        // works at once, without a click.
        QTRY_COMPARE(QApplication::activeWindow(), win.get());
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == win.get());
    }

    // The code listing command of the insert menu writes its row and puts its
    // listing after the paragraph of the caret; the section is to be saved.
    // A section holding a formula shows its drawing when opened from the tree.
    void storedFormulaDrawnInTheWindow() {
        if (!TFormulaRenderer::Available()) QSKIP("no MathJax");
        DM->Db().exec("UPDATE SECTIONS SET HTML = '<p>Sea</p><math><mi>E</mi><mo>=</mo><mi>m</mi>"
                      "<msup><mi>c</mi><mn>2</mn></msup></math><p>fin</p>' WHERE IDSECTION = 1");
        openSection("Alcance");
        QTRY_VERIFY_WITH_TIMEOUT(editor()->evaluate("document.querySelectorAll('span.murelo-math svg').length").toInt() == 1,
                                 20000);
        // The glyphs themselves are drawn: the formula's group has a size.
        const int width = editor()
                              ->evaluate("Math.round(document.querySelector('span.murelo-math svg g').getBBox().width)")
                              .toInt();
        QVERIFY2(width > 10, qPrintable(QString::number(width)));
    }

    void insertCodeListing() {
        openSection("Alcance");
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"p1\"")));
        caretIn(editor(), "p1");
        const auto met = AnswerNextDialog<TFInsertCode>([](TFInsertCode* d) {
            d->CBTipoCodigo->setCurrentIndex(0);
            d->SynEdit->setText(QStringLiteral("total := precio * cantidad;"));
            pressOk(d);
        });
        QAction* insert = named("InsertCode");
        QVERIFY(insert);
        insert->trigger();
        QVERIFY(*met);
        const int n = scalarInt("SELECT MAX(IDCODEPRO) FROM CODEPRO WHERE TIPO = 1 AND IDSECTION = 1");
        QVERIFY(n > 0);
        QCOMPARE(scalarText(QStringLiteral("SELECT CODE FROM CODEPRO WHERE IDCODEPRO = %1").arg(n)),
                 QStringLiteral("total := precio * cantidad;"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("<pre class=\"Code\" id=\"PCO%1\"").arg(n)));
        QVERIFY(editor()->html().startsWith(QStringLiteral("<p id=\"p1\">Texto del alcance.</p>")));
        QTRY_VERIFY(win->action("navSave")->isEnabled());
        win->action("navSave")->trigger();
        QVERIFY(sectionHtml(1).contains(QStringLiteral("id=\"PCO%1\"").arg(n)));
    }

    // Ctrl+click on an image figure reopens its dialog with the stored title;
    // a new title goes to the row and the caption, the picture stays.
    void ctrlClickReopensImageFigure() {
        // The figure's row and file, in the project folder the page uses.
        win->action("moProjects")->trigger();
        const QString dir = DM->State().pathCurPro;
        QVERIFY(!dir.isEmpty());
        QDir().mkpath(dir);
        const int fig = SectionInsert::AppendImageFigure(DM->Db(), 1, 1, QStringLiteral("Pantalla de alta"));
        const QString name = QStringLiteral("I%1.png").arg(fig, 5, 10, QChar('0'));
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QVERIFY(img.save(dir + name));
        SectionInsert::SetFigure(DM->Db(), fig, name, QStringLiteral("Pantalla de alta"));
        const QString figure =
            SectionInsert::FigureHtml(dir + name, QStringLiteral("Pantalla de alta"), 0, 0, fig, 0, true, 0);
        SqlStatement st = DM->Db().prepare(QStringLiteral("UPDATE SECTIONS SET HTML = ? WHERE IDSECTION = 1"));
        st.bind(1, QStringLiteral("<p id=\"p1\">Antes</p>") + figure);
        st.run();
        openSection("Alcance");
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Img%1\"").arg(fig)));

        QString shownTitle;
        const auto met = AnswerNextDialog<TFAddImage>([&shownTitle](TFAddImage* d) {
            shownTitle = d->edTitle->text();
            d->edTitle->setText(QStringLiteral("Pantalla de alta de clientes"));
            pressOk(d);
        });
        ctrlClick(editor(), QStringLiteral("Img%1").arg(fig));
        QVERIFY(waitUntil([&] { return *met; }));
        QCOMPARE(shownTitle, QStringLiteral("Pantalla de alta"));
        QTRY_COMPARE(scalarText(QStringLiteral("SELECT DESCRIP FROM FIGURES WHERE IDFIGURE = %1").arg(fig)),
                     QStringLiteral("Pantalla de alta de clientes"));
        QTRY_VERIFY(editor()->html().contains(
            QStringLiteral("<span id=\"TiImg%1\">Pantalla de alta de clientes</span>").arg(fig)));
        QVERIFY(QFile::exists(dir + name));
        QTRY_VERIFY(win->action("navSave")->isEnabled());
    }

    // Ctrl+click on a diagram figure opens the diagram on the diagram page;
    // its link command brings the user back to the section.
    void ctrlClickDiagramGoesToTheDiagramPage() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (7, 1, 'Flujo de pedido', 0)");
        DM->Db().exec("UPDATE SECTIONS SET HTML = '<p id=\"p1\">Antes</p><figure id=\"FgDrw7\"><img id=\"Drw7\" "
                      "src=\"D00007.png\" alt=\"Flujo\"></figure>' WHERE IDSECTION = 1");
        openSection("Alcance");
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw7\"")));
        ctrlClick(editor(), QStringLiteral("Drw7"));
        QVERIFY(waitUntil([] { return Opciones.panActiva == paDiagram; }));
        QTRY_COMPARE(DM->State().CurDrawId, 7);
        QAction* link = named("linkImage");
        QVERIFY(link && link->isEnabled());
        link->trigger();
        QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
        QVERIFY(!link->isEnabled());
        QCOMPARE(DM->State().CurSectionId, 1);
    }

    // Ctrl+click on the figure of a diagram deleted from the library says
    // so and opens nothing: the diagram page and the diagram it holds stay
    // as they were.
    void ctrlClickFigureOfDeletedDiagram() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (8, 1, 'Alta de cliente', 0)");
        DM->Db().exec("UPDATE SECTIONS SET HTML = '<p id=\"p1\">Antes</p><div class=\"divImg\"><img id=\"Drw77\" "
                      "class=\"respImg\" src=\"D00077.png\" alt=\"Viejo\"></div>' WHERE IDSECTION = 1");
        win->action("moDiagrams")->trigger();
        auto* page = win->findChild<TDiagramPage*>();
        page->list()->setCurrentItem(treeItem(page->list(), QStringLiteral("Alta de cliente")));
        QTRY_COMPARE(DM->State().CurDrawId, 8);
        openSection("Alcance");
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw77\"")));
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, DM->Lng(QStringLiteral("infLinkedDiagramGone")));
        ctrlClick(editor(), QStringLiteral("Drw77"));
        QVERIFY(waitUntil([&] { return !boxes.shown().isEmpty(); }));
        QTest::qWait(100);
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(int(Opciones.panActiva), int(paProjects));
        QCOMPARE(DM->State().CurDrawId, 8);
        QVERIFY(!named("linkImage")->isEnabled());
        QVERIFY(!page->linkedDrawToProject());
    }

    // The diagram list's menu puts the focused diagram, as a figure with its
    // picture, into the section open on the projects page; a second time it
    // only says the diagram is there already.
    void diagramListMenuLinksToTheOpenSection() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (8, 1, 'Alta de cliente', 0)");
        openSection("Alcance");
        win->action("moDiagrams")->trigger();
        QTreeWidget* list = win->findChild<TDiagramPage*>()->list();
        QTreeWidgetItem* row = treeItem(list, QStringLiteral("Alta de cliente"));
        QVERIFY(row);
        list->setCurrentItem(row);
        QTRY_COMPARE(DM->State().CurDrawId, 8);
        QAction* link = named("linkDrawSection");
        QVERIFY(link);
        link->trigger();
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw8\"")));
        QCOMPARE(scalarText("SELECT COUNT(*) FROM FIGURES WHERE IDDRAW = 8 AND IDSECTION = 1"), QStringLiteral("1"));
        QVERIFY(QFile::exists(DM->State().pathCurPro + QStringLiteral("D00008.png")));
        QVERIFY(DM->State().needMakePro);

        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, DM->Lng(QStringLiteral("queAlreadyAddedDraw")));
        link->trigger();
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(scalarText("SELECT COUNT(*) FROM FIGURES WHERE IDDRAW = 8 AND IDSECTION = 1"), QStringLiteral("1"));
        QCOMPARE(editor()->html().count(QStringLiteral("id=\"Drw8\"")), 1);
    }

    // The insert menu's diagram command, used again and again in one run:
    // after an earlier link, after a figure was opened by Ctrl+click (and
    // brought back, or left for another diagram), into a second and a third
    // section. Each use puts the chosen diagram at the caret, with its row.
    void diagramLinkedOnEveryUse() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (8, 1, 'Alta de cliente', 0),"
                      "(9, 1, 'Estados', 1)");
        DM->Db().exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, "
                      "HTML) VALUES (4, 1, 0, 0, 1, 'Diseño', 4, 'h2', '<p id=\"p4\">Texto del diseño.</p>'),"
                      "(5, 1, 0, 0, 1, 'Pruebas', 5, 'h2', '<p id=\"p5\">Texto de las pruebas.</p>')");
        ScriptedDialogs boxes; // any box here is a failure
        TDiagramPage* page = nullptr; // made on its first visit
        auto figures = [](int section) {
            return scalarInt(QStringLiteral("SELECT COUNT(*) FROM FIGURES WHERE IDSECTION = %1").arg(section));
        };
        // Insert ▸ diagram from the caret after the paragraph, the diagram chosen, linked, the section saved.
        auto linkFromCaret = [&](const QString& caretId, const QString& diagram) {
            caretIn(editor(), caretId);
            named("InsertDiagram")->trigger();
            QVERIFY(waitUntil([] { return Opciones.panActiva == paDiagram; }));
            page = win->findChild<TDiagramPage*>();
            page->list()->setCurrentItem(treeItem(page->list(), diagram));
            named("linkImage")->trigger();
            QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
            win->action("navSave")->trigger();
        };
        auto figureAfter = [&](int section, const QString& paragraph, int draw) {
            return sectionHtml(section).contains(
                QRegularExpression(QStringLiteral("id=\"%1\">[^<]*</p><div class=\"divImg\"><img [^>]*id=\"Drw%2\"")
                                       .arg(paragraph)
                                       .arg(draw)));
        };

        openSection("Alcance");
        linkFromCaret("p1", "Alta de cliente");
        QVERIFY(figureAfter(1, "p1", 8));
        QCOMPARE(figures(1), 1);

        openSection(QStringLiteral("Diseño"));
        linkFromCaret("p4", "Estados");
        QVERIFY2(figureAfter(4, "p4", 9), qPrintable(sectionHtml(4)));
        QCOMPARE(figures(4), 1);

        // Ctrl+click opens the figure's diagram; its link command only comes back.
        ctrlClick(editor(), QStringLiteral("Drw9"));
        QVERIFY(waitUntil([] { return Opciones.panActiva == paDiagram; }));
        QTRY_COMPARE(DM->State().CurDrawId, 9);
        named("linkImage")->trigger();
        QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
        QCOMPARE(editor()->html().count(QStringLiteral("id=\"Drw9\"")), 1);
        QCOMPARE(figures(4), 1);

        openSection(QStringLiteral("Pruebas"));
        linkFromCaret("p5", "Alta de cliente");
        QVERIFY2(figureAfter(5, "p5", 8), qPrintable(sectionHtml(5)));
        QCOMPARE(figures(5), 1);

        // Opened by Ctrl+click, then another diagram chosen: the link puts that one in.
        openSection(QStringLiteral("Diseño"));
        ctrlClick(editor(), QStringLiteral("Drw9"));
        QVERIFY(waitUntil([] { return Opciones.panActiva == paDiagram; }));
        QTRY_COMPARE(DM->State().CurDrawId, 9);
        page->list()->setCurrentItem(treeItem(page->list(), QStringLiteral("Alta de cliente")));
        named("linkImage")->trigger();
        QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw8\"")));
        win->action("navSave")->trigger();
        QVERIFY(sectionHtml(4).contains(QStringLiteral("id=\"Drw8\"")));
        QCOMPARE(figures(4), 2);
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM FIGURES"), 4);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    }

    // A link that cannot be made says why, and leaves no row behind: from
    // the diagram list's menu into a section the program makes, and from
    // Insert ▸ diagram with no diagram in the library to choose.
    void diagramLinkThatCannotBeMadeSaysWhy_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("fromInsertMenu");
        QTest::addColumn<QString>("textId");
        QTest::newRow("section made by the program") << "Funcionales" << false << "infInsertNotEditable";
        QTest::newRow("no diagram to choose") << "Alcance" << true << "infLinkNoDiagram";
    }
    void diagramLinkThatCannotBeMadeSaysWhy() {
        QFETCH(QString, section);
        QFETCH(bool, fromInsertMenu);
        QFETCH(QString, textId);
        if (!fromInsertMenu) DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (8, 1, 'Alta', 0)");
        openSection(section);
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, DM->Lng(textId));
        if (fromInsertMenu) {
            caretIn(editor(), "p1");
            named("InsertDiagram")->trigger();
            QVERIFY(waitUntil([] { return Opciones.panActiva == paDiagram; }));
            QCOMPARE(DM->State().CurDrawId, 0);
            named("linkImage")->trigger();
            QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
        } else {
            win->action("moDiagrams")->trigger();
            QCOMPARE(DM->State().CurDrawId, 8);
            named("linkDrawSection")->trigger();
        }
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(),
                 qPrintable(boxes.failures().join('\n') + QStringLiteral(" shown: %1").arg(boxes.shown().size())));
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM FIGURES"), 0);
        QVERIFY(!editor()->html().contains(QStringLiteral("Drw")));
    }

    // A diagram that is a figure of the open section, edited and saved: the
    // section editor shows its new picture at once, under the same address.
    void savedDiagramShowsItsNewPicture() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (9, 1, 'Estados', 0)");
        openSection("Alcance");
        win->action("moDiagrams")->trigger();
        auto* page = win->findChild<TDiagramPage*>();
        QTreeWidgetItem* row = treeItem(page->list(), QStringLiteral("Estados"));
        QVERIFY(row);
        page->list()->setCurrentItem(row);
        QTRY_COMPARE(DM->State().CurDrawId, 9);
        page->diagram()->insertBlock("TRectangleBlock", {10, 10});
        named("linkDrawSection")->trigger();
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw9\"")));
        auto shownWidth = [&] {
            return editor()->evaluate(QStringLiteral("document.getElementById('Drw9').naturalWidth")).toInt();
        };
        QTRY_VERIFY(shownWidth() > 0);
        const int before = shownWidth();
        QCOMPARE(before, QImage(DM->State().pathCurPro + QStringLiteral("D00009.png")).width());
        // A block far to the right makes the picture wider.
        page->diagram()->insertBlock("TEllipseBlock", {500, 10});
        QVERIFY(win->action("navSave")->isEnabled());
        win->action("navSave")->trigger();
        const int after = QImage(DM->State().pathCurPro + QStringLiteral("D00009.png")).width();
        QVERIFY(after > before + 300);
        QTRY_COMPARE(shownWidth(), after);
        // The stored markup keeps the figure's own address.
        const QString html = editor()->html();
        QVERIFY(html.contains(QStringLiteral("D00009.png\"")));
        QVERIFY(!html.contains(QStringLiteral("D00009.png?")));
    }

    // One diagram linked into two sections, changed and saved from the
    // first: the other section, the first one opened again and the project
    // document all show the new picture, in the same run.
    void savedDiagramShowsInEveryView() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (9, 1, 'Estados', 0)");
        DM->Db().exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, "
                      "HTML) VALUES (4, 1, 0, 0, 1, 'Diseño', 4, 'h2', '<p id=\"p4\">Texto del diseño.</p>')");
        auto* page = win->findChild<TDiagramPage*>();
        // The widths of the pictures of the diagram the editor shows (-1 while one is loading).
        auto shownWidths = [&] {
            return editor()
                ->evaluate(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('img[src*=D00009]'),"
                                          "function(i){return i.complete?i.naturalWidth:-1;}).join(',')"))
                .toString();
        };
        auto linkInto = [&](const QString& section, const QString& caretId) {
            openSection(section);
            caretIn(editor(), caretId);
            win->action("moDiagrams")->trigger();
            page = win->findChild<TDiagramPage*>();
            page->list()->setCurrentItem(treeItem(page->list(), QStringLiteral("Estados")));
            QTRY_COMPARE(DM->State().CurDrawId, 9);
            if (page->diagram()->controls().isEmpty()) {
                page->diagram()->insertBlock("TRectangleBlock", {10, 10});
                win->action("navSave")->trigger();
            }
            named("linkDrawSection")->trigger();
            QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw9\"")));
            win->action("moProjects")->trigger();
            win->action("navSave")->trigger();
            QTRY_VERIFY(sectionHtml(DM->State().CurSectionId).contains(QStringLiteral("id=\"Drw9\"")));
        };
        linkInto(QStringLiteral("Alcance"), QStringLiteral("p1"));
        const QString file = DM->State().pathCurPro + QStringLiteral("D00009.png");
        const QString before = QString::number(QImage(file).width());
        linkInto(QStringLiteral("Diseño"), QStringLiteral("p4"));
        QTRY_COMPARE(shownWidths(), before);
        // The project document shows both figures (the engine has the picture now).
        projectTabs()->setCurrentIndex(0);
        QTRY_COMPARE(shownWidths(), before + QLatin1Char(',') + before);

        // Changed and saved from the first section's figure.
        openSection(QStringLiteral("Alcance"));
        QTRY_COMPARE(shownWidths(), before);
        ctrlClick(editor(), QStringLiteral("Drw9"));
        QVERIFY(waitUntil([] { return Opciones.panActiva == paDiagram; }));
        QTRY_COMPARE(DM->State().CurDrawId, 9);
        page->diagram()->insertBlock("TEllipseBlock", {500, 10});
        win->action("navSave")->trigger();
        const QString after = QString::number(QImage(file).width());
        QVERIFY(after.toInt() > before.toInt() + 300);
        named("linkImage")->trigger();
        QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
        QTRY_COMPARE(shownWidths(), after);
        win->action("navSave")->trigger();

        openSection(QStringLiteral("Diseño"));
        QTRY_COMPARE(shownWidths(), after);
        openSection(QStringLiteral("Alcance"));
        QTRY_COMPARE(shownWidths(), after);
        projectTabs()->setCurrentIndex(0);
        QTRY_COMPARE(shownWidths(), after + QLatin1Char(',') + after);
        // Stored texts keep the figure's own address.
        for (int id : {1, 4}) {
            QVERIFY(sectionHtml(id).contains(QStringLiteral("D00009.png\"")));
            QVERIFY(!sectionHtml(id).contains(QStringLiteral("D00009.png?")));
        }
        QVERIFY(!scalarText(QStringLiteral("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1")).contains("?v="));
    }

    // The functional-requirements shortcut opens the requirements editor of the
    // project's requirement section from the project list; what it stored is
    // in the section and in the document made again.
    void shortcutOpensRequirementsEditor() {
        win->action("moProjects")->trigger();
        QCOMPARE(projectTabs()->currentIndex(), 0);
        const auto met = AnswerNextDialog<TFRequisitos>([](TFRequisitos* d) {
            d->addReq->trigger();
            d->edTitle->setText(QStringLiteral("Alta de pedidos"));
            d->MemTxt->setPlainText(QStringLiteral("El cliente registra un pedido."));
            d->aceptarReq->trigger();
        });
        win->action("addReqF")->trigger();
        QVERIFY(*met);
        QVERIFY(sectionHtml(2).contains(QStringLiteral("Alta de pedidos")));
        QTRY_VERIFY(scalarText("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1").contains("Alta de pedidos"));
        QVERIFY(!DM->State().needMakePro);
    }

    // The export menu offers the document formats on the project list and
    // only the CSV on a data-template section; each writes its file through
    // the one save dialog.
    void exportsWriteTheirFiles() {
        QTemporaryDir out;
        win->action("moProjects")->trigger();
        for (const char* n : {"exportHtml", "exportRtf", "exportMarkdown", "exportPdf"})
            QVERIFY2(win->action(QLatin1String(n))->isVisible(), n);
        QVERIFY(!win->action("exportCsv")->isVisible());
        QVERIFY(win->action("navPrint")->isEnabled());

        const QString html = out.path() + "/pedidos";
        auto saveAs = [](const QString& file) {
            return AnswerNextDialog<QFileDialog>([file](QFileDialog* d) {
                // Typed as a user does: a folder and a name without extension.
                d->setDirectory(QFileInfo(file).absolutePath());
                d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(file).fileName());
                QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
            });
        };
        auto met = saveAs(html);
        win->action("exportHtml")->trigger();
        QVERIFY(*met);
        QFile f(html + ".html");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF<html>"));
        QVERIFY(bytes.contains("Texto del alcance."));

        openSection("Clientes");
        QVERIFY(win->action("exportCsv")->isVisible());
        QVERIFY(!win->action("exportHtml")->isVisible());
        QVERIFY(win->findChild<QToolButton*>(QStringLiteral("toolExport"))->isEnabled());
        met = saveAs(out.path() + "/clientes");
        win->action("exportCsv")->trigger();
        QVERIFY(*met);
        QFile csv(out.path() + "/clientes.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), QByteArray("\"Nombre\"\r\n\"Ana \"\"la\"\" cliente\"\r\n"));

        // A normal section offers no export.
        tree()->setCurrentItem(treeItem(tree(), "Alcance"));
        QVERIFY(!win->action("exportCsv")->isVisible());
        QVERIFY(!win->findChild<QToolButton*>(QStringLiteral("toolExport"))->isEnabled());
    }

    // The print command of the project list shows the print preview of the document.
    void printShowsThePreview() {
        win->action("moProjects")->trigger();
        const auto met = AnswerNextDialog<THtPrintPreview>({}, 60000);
        win->action("navPrint")->trigger();
        QVERIFY(*met);
    }

    // The free question of the code page: the answer of the fake service is
    // added to the open snippet, and the question went out as typed.
    void freeQuestionAnswersIntoTheCode() {
        FakeModelService svc;
        TAI::SetProveedorTexto(Opciones.setOp, aiOpenAI);
        TAI::SetUrl(Opciones.setOp, aiOpenAI, svc.url("/v1/chat/completions"));
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "sk-prueba"));
        svc.enqueue(FakeModelService::answer(aiOpenAI, QStringLiteral("\n// calcula el total del pedido")));
        QVERIFY(!win->action("addChatGPT")->isEnabled()); // only on the code page
        win->action("moCode")->trigger();
        auto* list = win->findChild<QTreeWidget*>(QStringLiteral("VSTC"));
        QTRY_VERIFY(list->topLevelItemCount() > 0);
        list->setCurrentItem(list->topLevelItem(0));
        QCOMPARE(DM->State().CurCodeId, 4);
        QVERIFY(win->action("addChatGPT")->isEnabled());
        const auto met = AnswerNextDialog<TedChatGPT>([](TedChatGPT* d) {
            d->MemDescrip->setPlainText(QStringLiteral("Comenta este calculo"));
            d->butAceptar->click();
        });
        win->action("addChatGPT")->trigger();
        QVERIFY(*met);
        auto* code = win->findChild<TCodeEditor*>(QStringLiteral("SynEdit"));
        QTRY_VERIFY(code->text().contains(QStringLiteral("// calcula el total del pedido")));
        QVERIFY(code->text().startsWith(QStringLiteral("x := 1;")));
        QCOMPARE(svc.requests().size(), 1);
        QCOMPARE(FakeModelService::promptOf(aiOpenAI, svc.requests().first()), QStringLiteral("Comenta este calculo"));
    }

    // "Modificar con IA..." of the section popup rewrites the open section
    // with the answer of the fake service; the editor shows it, stored and clean.
    void modifySectionWithAI() {
        FakeModelService svc;
        TAI::SetProveedorTexto(Opciones.setOp, aiOpenAI);
        TAI::SetUrl(Opciones.setOp, aiOpenAI, svc.url("/v1/chat/completions"));
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "sk-prueba"));
        svc.enqueue(FakeModelService::answer(aiOpenAI, QStringLiteral("<p>Alcance revisado por la IA.</p>")));
        openSection("Alcance");
        QAction* modify = named("menuIASeccion");
        QAction* generate = named("menuIAEstructurada");
        QVERIFY(modify && generate);
        QVERIFY(modify->isVisible());
        QVERIFY(!generate->isVisible());
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, QStringLiteral("Seccion actualizada."));
        const auto met = AnswerNextDialog<TedChatGPT>([](TedChatGPT* d) {
            d->MemDescrip->setPlainText(QStringLiteral("Hazlo mas formal"));
            d->butAceptar->click();
        });
        modify->trigger();
        QVERIFY(*met);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QCOMPARE(sectionHtml(1), QStringLiteral("<p>Alcance revisado por la IA.</p>"));
        const QString prompt = FakeModelService::promptOf(aiOpenAI, svc.requests().first());
        QVERIFY(prompt.contains(QStringLiteral("Seccion: Alcance\n")));
        QVERIFY(prompt.contains(QStringLiteral("Instruccion del usuario:\nHazlo mas formal\n")));
        QVERIFY(prompt.contains(QStringLiteral("Texto del alcance.")));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("Alcance revisado por la IA.")));
        QVERIFY(!win->action("navSave")->isEnabled());
        QVERIFY(DM->State().needMakePro);

        // On a requirements section the popup offers the generation instead.
        tree()->setCurrentItem(treeItem(tree(), "Funcionales"));
        QVERIFY(!modify->isVisible());
        QVERIFY(generate->isVisible());
        QVERIFY(generate->text().startsWith(QStringLiteral("Generar ")));
    }
};

QTEST_MAIN(TestMainWindowCommands)
#include "tst_mainwindow_commands.moc"
