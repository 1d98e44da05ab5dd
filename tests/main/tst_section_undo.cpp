// The section editor of the real main window with real keys: Alt+Del and an
// insert command are undone by Ctrl+Z and redone by Ctrl+Shift+Z, one step
// each, without taking back the typing before them; a figure copied and
// pasted with Ctrl+C and Ctrl+V gets a row, a picture file and an id of its
// own, and the project document numbers and lists it apart from its
// original. The keys are pressed offscreen, then once more through a private
// X server with a window manager.
#include "editors/figures/Select.Code.Core.h"
#include "editors/figures/Select.Code.h"
#include "editors/shared/Code.Editor.h"
#include "editors/tables/Editors.TableND.h"
#include "foundation/UDM.h"
#include "main/document/Document.Generate.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/HtmlEd.h"
#include "platform/Json.h"
#include "support/EditorKeys.h"
#include "support/KeyTestMain.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyleHints>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
const QString kText = QStringLiteral("<p id=\"p1\">Texto del alcance.</p><p id=\"p2\">Otro.</p><p id=\"p3\">Fin</p>");
const QByteArray kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"40\"><rect width=\"80\" height=\"40\"/></svg>";

QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name) return *it;
    return nullptr;
}

QWidget* keyTarget(HtmlEd* ed) { return EditorKeyTarget(ed); }

// One press of a key as xdotool names it ("ctrl+shift+z", "alt+Delete").
void press(HtmlEd* ed, const QString& key) {
    QVERIFY(PressEditorKey(ed, key));
    ed->evaluate(QStringLiteral("0"));
}

void type(HtmlEd* ed, const QString& text) { QVERIFY(TypeInEditor(ed, text)); }

int scalar(const QString& sql) { return DM->Db().scalar(sql).toInt(); }
} // namespace

class TestSectionUndo : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TFMain> win;

    QTreeWidget* tree() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTS")); }
    TSectionEditor* se() const { return win->findChild<TSectionEditor*>(); }
    HtmlEd* editor() const { return se()->editor(); }

    void openSection(const QString& html) {
        tree()->setCurrentItem(treeItem(tree(), QStringLiteral("Otra")));
        if (se()->isChanged()) se()->discardChanges();
        DM->Db().exec(QStringLiteral("UPDATE SECTIONS SET HTML = '%1' WHERE IDSECTION = 1").arg(html));
        tree()->setCurrentItem(treeItem(tree(), QStringLiteral("Alcance")));
        QCOMPARE(DM->State().CurSectionId, 1);
        QVERIFY(editor()->waitReady());
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"p3\"")));
    }

    // The editor has the keyboard; script places the selection.
    void focusEditor(const QString& script) {
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        editor()->setFocus();
        QTRY_VERIFY(keyTarget(editor())->hasFocus());
        editor()->evaluate(QStringLiteral("(function(){var r=document.createRange();") + script +
                           QStringLiteral("var s=getSelection();s.removeAllRanges();s.addRange(r);"
                                          "document.body.focus();return 1;})()"));
    }
    void caretAtEndOfP3() {
        focusEditor(QStringLiteral("var t=document.getElementById('p3').firstChild;r.setStart(t,t.length);"));
    }
    // The section saved as the user saves it.
    void save() {
        QVERIFY(win->action("navSave")->isEnabled());
        win->action("navSave")->trigger();
        QVERIFY(!se()->isChanged());
    }
    QAction* named(const char* name) const { return win->findChild<QAction*>(QLatin1String(name)); }
    int scalarOf(const QString& sql) const { return DM->Db().scalar(sql).toInt(); }

    // Insert ▸ diagram from the caret, the diagram chosen in the list, linked.
    void linkDiagram(const QString& diagram, int id) {
        named("InsertDiagram")->trigger();
        QTRY_COMPARE(int(Opciones.panActiva), int(paDiagram));
        auto* page = win->findChild<TDiagramPage*>();
        page->list()->setCurrentItem(treeItem(page->list(), diagram));
        QTRY_COMPARE(DM->State().CurDrawId, id);
        named("linkImage")->trigger();
        QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
    }

    // A Ctrl+click with the mouse on the middle of the first element the
    // selector finds (through the X server when the test runs inside it).
    void ctrlClickOn(const QString& selector) {
        const QVariantList r = editor()->evaluate(QStringLiteral("(function(){var b=document.querySelector('%1')"
                                                                 ".getBoundingClientRect();return [b.left+b.width/2,"
                                                                 "b.top+b.height/2];})()")
                                                      .arg(selector))
                                   .toList();
        QCOMPARE(r.size(), 2);
        const QPoint at(qRound(r.at(0).toDouble()), qRound(r.at(1).toDouble()));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        if (XSession::Inside()) QVERIFY(XSession::Click(keyTarget(editor())->mapToGlobal(at), QStringLiteral("ctrl")));
        else QTest::mouseClick(keyTarget(editor()), Qt::LeftButton, Qt::ControlModifier, at);
    }

private slots:
    void initTestCase() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, COMENT, STATE, DATEMOD) VALUES (1, 'Pedidos', 'Tienda', 0, 1)");
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, HTML) "
                "VALUES (1, 1, 0, 0, 1, 'Alcance', 1, 'h2', NULL), (2, 1, 0, 6, 1, 'Figuras', 2, 'h2', NULL),"
                "(3, 1, 0, 0, 1, 'Otra', 3, 'h2', '<p>x</p>')");
        win = std::make_unique<TFMain>(DM->State());
        win->resize(1000, 700);
        win->show();
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        win->action("moProjects")->trigger();
        QCOMPARE(DM->State().CurProjectId, 1);
        win->findChild<QTabWidget*>(QStringLiteral("RzPagePro"))->setCurrentIndex(1);
    }
    void cleanupTestCase() {
        win.reset();
        env.reset();
    }

    // Alt+Del deletes the caret's paragraph; Ctrl+Z brings it back, Ctrl+Shift+Z deletes it again.
    void deleteElementUndone() {
        openSection(kText);
        const QString shown = editor()->html();
        focusEditor(QStringLiteral("r.setStart(document.getElementById('p1').firstChild,2);"));
        press(editor(), QStringLiteral("alt+Delete"));
        QTRY_VERIFY(!editor()->html().contains(QStringLiteral("id=\"p1\"")));
        const QString deleted = editor()->html();
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_COMPARE(editor()->html(), shown);
        press(editor(), QStringLiteral("ctrl+shift+z"));
        QTRY_COMPARE(editor()->html(), deleted);
        QVERIFY(se()->isChanged());
    }

    // Ctrl+Z right after an insert command (Ctrl+O puts in a replacement
    // tag) takes back the tag only; the words typed before it stay.
    void insertUndoneAlone() {
        openSection(kText);
        caretAtEndOfP3();
        type(editor(), QStringLiteral(" abc"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("Fin abc</p>")));
        const QString typed = editor()->html();
        press(editor(), QStringLiteral("ctrl+o"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("Fin abc[##]</p>")));
        const QString inserted = editor()->html();
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_COMPARE(editor()->html(), typed);
        press(editor(), QStringLiteral("ctrl+shift+z"));
        QTRY_COMPARE(editor()->html(), inserted);
    }

    // After a new edit there is nothing to redo: Ctrl+Shift+Z leaves the
    // new text. Typing in two places is two steps, taken back one by one.
    void redoAfterNewEditAndTypingInTwoPlaces() {
        openSection(kText);
        const QString shown = editor()->html();
        caretAtEndOfP3();
        type(editor(), QStringLiteral(" uno"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("Fin uno</p>")));
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_COMPARE(editor()->html(), shown);
        type(editor(), QStringLiteral(" dos"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("Fin dos</p>")));
        const QString retyped = editor()->html();
        press(editor(), QStringLiteral("ctrl+shift+z"));
        QTest::qWait(200);
        QCOMPARE(editor()->html(), retyped);

        // A second place: the end of the first paragraph.
        focusEditor(QStringLiteral("var t=document.getElementById('p1').firstChild;r.setStart(t,t.length);"));
        type(editor(), QStringLiteral(" tres"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("alcance. tres</p>")));
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_COMPARE(editor()->html(), retyped);
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_COMPARE(editor()->html(), shown);
    }

    // A diagram link taken back with Ctrl+Z leaves its row; the diagram is
    // linked into the section again without a word, also after a save and
    // while another section shows the diagram, with one row per section.
    // The same diagram goes into a second section right after the first.
    void diagramLinkTakenBackIsMadeAgain() {
        DM->Db().exec("INSERT INTO DRAWS (IDDRAW, STYPE, NAME, DATEMOD) VALUES (8, 1, 'Recepción', 0)");
        openSection(kText);
        ScriptedDialogs boxes; // any box here is a failure
        const QString shown = editor()->html();
        caretAtEndOfP3();
        linkDiagram(QStringLiteral("Recepción"), 8);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw8\"")));
        caretAtEndOfP3();
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_COMPARE(editor()->html(), shown);
        save();
        caretAtEndOfP3();
        linkDiagram(QStringLiteral("Recepción"), 8);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw8\"")));
        save();
        QCOMPARE(scalarOf("SELECT COUNT(*) FROM FIGURES WHERE IDSECTION = 1 AND IDDRAW = 8"), 1);

        // Right after, into another section: the same diagram, still the one chosen.
        DM->Db().exec("UPDATE SECTIONS SET HTML = '<p id=\"q1\">Otra parte</p>' WHERE IDSECTION = 3");
        tree()->setCurrentItem(treeItem(tree(), QStringLiteral("Otra")));
        QCOMPARE(DM->State().CurSectionId, 3);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"q1\"")));
        focusEditor(QStringLiteral("var t=document.getElementById('q1').firstChild;r.setStart(t,t.length);"));
        linkDiagram(QStringLiteral("Recepción"), 8);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw8\"")));
        save();
        QCOMPARE(scalarOf("SELECT COUNT(*) FROM FIGURES WHERE IDSECTION = 3 AND IDDRAW = 8"), 1);

        // Taken back there and saved: the clean-up keeps the row (the first
        // section shows the diagram), and the link is made again.
        focusEditor(QStringLiteral("var t=document.getElementById('q1').firstChild;r.setStart(t,t.length);"));
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_VERIFY(!editor()->html().contains(QStringLiteral("Drw8")));
        save();
        ProjectDoc::PurgeOrphans(DM->Db(), 1, QString());
        QCOMPARE(scalarOf("SELECT COUNT(*) FROM FIGURES WHERE IDSECTION = 3 AND IDDRAW = 8"), 1);
        focusEditor(QStringLiteral("var t=document.getElementById('q1').firstChild;r.setStart(t,t.length);"));
        linkDiagram(QStringLiteral("Recepción"), 8);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Drw8\"")));
        QCOMPARE(scalarOf("SELECT COUNT(*) FROM FIGURES WHERE IDSECTION = 3 AND IDDRAW = 8"), 1);
        // A second link into a section that shows the diagram is still refused.
        boxes.expect(DialogKind::Warning, DM->Lng(QStringLiteral("queAlreadyAddedDraw")));
        linkDiagram(QStringLiteral("Recepción"), 8);
        QCOMPARE(editor()->html().count(QStringLiteral("id=\"Drw8\"")), 1);
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        save();
        tree()->setCurrentItem(treeItem(tree(), QStringLiteral("Alcance")));
        QCOMPARE(DM->State().CurSectionId, 1);
        DM->Db().exec("UPDATE SECTIONS SET HTML = '<p>x</p>' WHERE IDSECTION = 3");
        DM->Db().exec("DELETE FROM FIGURES");
    }

    // Ctrl+click with the mouse on a word of a highlighted listing and on a
    // cell of a table opens its dialog; once it closes, Ctrl+Z takes the
    // edit back at once, and what is typed goes into the item.
    void ctrlClickWithTheMouseThenKeys_data() {
        QTest::addColumn<QString>("selector");
        QTest::newRow("word of a listing") << "pre span span";
        QTest::newRow("table cell") << "td.cell";
    }
    void ctrlClickWithTheMouseThenKeys() {
        QFETCH(QString, selector);
        const int code = SectionInsert::AppendCodeListing(DM->Db(), 1, 1, 13, "Velocidad := 0;");
        const int tb = SectionInsert::AppendPlainTable(DM->Db(), 1, 1, "{}");
        const QString listing = SectionInsert::CodeListingMarkup(
            CodeListing::HTMLCode(13, "Velocidad := 0;", Opciones.setCode), code);
        const QString table = QStringLiteral("<table id=\"Tbn%1\" class=\"Tbn%1\" style=\"width: 50%\"><tbody>"
                                             "<tr><td class=\"cell\">Cadena</td><td>2</td></tr>").arg(tb) +
                              SectionHtml::PlainTableCaptionRow(tb, 2, QStringLiteral("Piezas")) +
                              QStringLiteral("</tbody></table>");
        openSection(QStringLiteral("<p id=\"p1\">Uno</p>") + listing + table + QStringLiteral("<p id=\"p3\">Fin</p>"));
        const QString shown = editor()->html();
        caretAtEndOfP3();
        int met = 0;
        ModalScript answers([&](QDialog* d) {
            ++met;
            if (auto* code = qobject_cast<TFInsertCode*>(d)) {
                code->SynEdit->setText(QStringLiteral("Velocidad := 5;"));
                code->butAceptar->click();
            } else if (auto* t = qobject_cast<TFTableND*>(d)) {
                t->edTitle->setText(QStringLiteral("Piezas usadas"));
                t->findChild<QPushButton*>(QStringLiteral("butAceptar"))->click();
            }
            return int(QDialog::Rejected);
        });
        ctrlClickOn(selector);
        QTRY_COMPARE(met, 1);
        QTRY_VERIFY(editor()->html() != shown);
        const QString edited = editor()->html();
        QVERIFY2(edited.contains(QStringLiteral("Piezas usadas")) || edited.contains(QStringLiteral("5;")),
                 qPrintable(edited));
        // The keys, with nothing clicked in between.
        press(editor(), QStringLiteral("ctrl+z"));
        QTRY_COMPARE(editor()->html(), shown);
        press(editor(), QStringLiteral("ctrl+shift+z"));
        QTRY_COMPARE(editor()->html(), edited);
        type(editor(), QStringLiteral("xyz"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("xyz")));
        const QString item = editor()->evaluate(QStringLiteral(
            "(function(){var w=document.createTreeWalker(document.body,4),t;while((t=w.nextNode()))"
            "if(t.data.indexOf('xyz')>=0)return t.parentNode.closest('pre,table')?'item':'outside';return '';})()"))
                                 .toString();
        QCOMPARE(item, QStringLiteral("item"));
        se()->discardChanges();
    }

    // A PlantUML figure copied and pasted with the keys: the copy gets its
    // own CODEPRO row and picture, and the document numbers and lists the two
    // apart, with no "[n]" left.
    void pastedFigureNumberedApart() {
        const QString folder = DM->State().pathCurPro;
        QVERIFY(!folder.isEmpty());
        QVERIFY(QDir().mkpath(folder));
        QFile svg(folder + QStringLiteral("U00002.svg"));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write(kSvg);
        svg.close();
        DM->Db().exec("DELETE FROM CODEPRO");
        DM->Db().exec("INSERT INTO CODEPRO (IDCODEPRO, IDPROJECT, IDSECTION, IDLNG, TIPO, TITLE, CODE) "
                      "VALUES (2, 1, 1, 0, 2, 'Flujo', 'a -> b')");
        const QString figure = QStringLiteral(
            "<div class=\"divImg\"><img alt=\"Flujo\" class=\"respImg\" id=\"Uml2\" src=\"%1U00002.svg\">"
            "<div class=\"footImg\"><span id=\"FgUml2\" style=\"font-weight:bold;\">Fig [n].</span>"
            "<span id=\"TiUml2\">Flujo</span></div></div>").arg(folder);
        openSection(QStringLiteral("<p id=\"p1\">Uno</p>") + figure + QStringLiteral("<p id=\"p3\">Fin</p>"));
        focusEditor(QStringLiteral("r.selectNode(document.querySelector('div.divImg'));"));
        QGuiApplication::clipboard()->clear();
        press(editor(), QStringLiteral("ctrl+c"));
        // (Through X the copy arrives on its own time.)
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData() &&
                    QGuiApplication::clipboard()->mimeData()->html().contains(QStringLiteral("Uml2")));
        caretAtEndOfP3();
        press(editor(), QStringLiteral("ctrl+v"));
        QTRY_COMPARE(scalar("SELECT COUNT(*) FROM CODEPRO WHERE TIPO = 2"), 2);
        const int n = scalar("SELECT MAX(IDCODEPRO) FROM CODEPRO");
        const QString copyId = QStringLiteral("Uml%1").arg(n);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"%1\"").arg(copyId)));
        QCOMPARE(DM->Db().scalar(QStringLiteral("SELECT TITLE || '|' || CODE || '|' || IDSECTION FROM CODEPRO "
                                                "WHERE IDCODEPRO = %1").arg(n)).toString(),
                 QStringLiteral("Flujo|a -> b|1"));
        const QString copyFile = folder + QStringLiteral("U%1.svg").arg(n, 5, 10, QLatin1Char('0'));
        QFile copied(copyFile);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), kSvg);
        const QString html = editor()->html();
        QVERIFY2(html.contains(QStringLiteral("src=\"%1\"").arg(copyFile)), qPrintable(html));
        for (const QString& id : {QStringLiteral("Uml2"), QStringLiteral("FgUml2"), copyId, "Fg" + copyId, "Ti" + copyId})
            QVERIFY2(html.count(QStringLiteral("id=\"%1\"").arg(id)) == 1, qPrintable(id + ": " + html));
        QVERIFY(se()->isChanged());
        save();

        const ProjectDoc::TAssembly a = ProjectDoc::Assemble(DM->Db(), 1, Json::parseObject("{}"),
                                                             Json::parseObject(R"({"symFigure":"Fig."})"));
        QCOMPARE(a.figureIds, QStringList({"Uml2", copyId}));
        QVERIFY2(!a.html.contains(QStringLiteral("[n]")), qPrintable(a.html));
        QCOMPARE(a.html.count(QStringLiteral(">Fig.&nbsp;1 </span>")), 1);
        QCOMPARE(a.html.count(QStringLiteral(">Fig.&nbsp;2 </span>")), 1);
        QVERIFY(a.html.contains(QStringLiteral("href=\"#%1\">2. Flujo</a>").arg(copyId)));
    }
};

int main(int argc, char** argv) { return RunOffscreenAndUnderX<TestSectionUndo>(argc, argv); }

#include "tst_section_undo.moc"
