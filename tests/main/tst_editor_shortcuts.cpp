// Every shortcut of the section editor's commands, pressed once with the
// caret in the editor of the real main window, runs its command once. The
// keys are pressed twice over: offscreen, straight into the web view, and
// then through a private X server with a window manager (xdotool), where a
// key takes the way a user's key takes and the web engine hands back what it
// did not use.
#include "foundation/UDM.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/Section.Insert.h"
#include "main/window/UMain.h"
#include "platform/HtmlEd.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"
#include "support/EditorKeys.h"
#include "support/KeyTestMain.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
const QString kText = QStringLiteral("<p id=\"p1\">Texto del alcance.</p><p id=\"p2\">Otro.</p><p id=\"p3\">Fin</p>");

void fillProject() {
    SqlDatabase& db = DM->Db();
    db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, COMENT, STATE, DATEMOD) VALUES (1, 'Pedidos', 'Tienda', 0, 1)");
    db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, HTML) VALUES "
            "(1, 1, 0, 0, 1, 'Alcance', 1, 'h2', NULL), (2, 1, 0, 2, 1, 'Funcionales', 2, 'h2', NULL),"
            "(3, 1, 0, 8, 1, 'Clientes', 3, 'h2', NULL), (4, 1, 0, 10, 1, 'Glosario', 4, 'h2', NULL),"
            "(5, 1, 0, 7, 1, 'Referencias', 5, 'h2', NULL), (6, 1, 0, 3, 1, 'No funcionales', 6, 'h2', NULL)");
    // No fields yet: the field-tag command inserts an empty tag.
    db.exec("UPDATE SECTIONS SET DATA = '{\"flds\":[],\"data\":[]}' WHERE IDSECTION = 3");
}

QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name) return *it;
    return nullptr;
}

QWidget* keyTarget(HtmlEd* ed) { return EditorKeyTarget(ed); }

// One press of a key as xdotool names it ("ctrl+shift+i").
void press(HtmlEd* ed, const QString& key) { QVERIFY(PressEditorKey(ed, key)); }

void type(HtmlEd* ed, const QString& text) { QVERIFY(TypeInEditor(ed, text)); }
} // namespace

class TestEditorShortcuts : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TFMain> win;

    QTreeWidget* tree() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTS")); }
    TSectionEditor* se() const { return win->findChild<TSectionEditor*>(); }
    HtmlEd* editor() const { return se()->editor(); }
    QAction* command(const QString& name) const {
        if (QAction* a = win->action(name)) return a;
        return win->findChild<QAction*>(name);
    }

    void openSection(const QString& name, const QString& html) {
        const int id = treeItem(tree(), name)->data(0, Qt::UserRole).toInt();
        // Another section first (what was typed is kept or dropped there),
        // so that the wanted one is loaded afresh.
        tree()->setCurrentItem(treeItem(tree(), name == QLatin1String("Alcance") ? "Funcionales" : "Alcance"));
        tree()->setCurrentItem(treeItem(tree(), "Funcionales"));
        DM->Db().exec(QStringLiteral("UPDATE SECTIONS SET HTML = '%1', TEMPLATE = '%1' WHERE IDSECTION = %2")
                          .arg(html)
                          .arg(id));
        tree()->setCurrentItem(treeItem(tree(), name));
        QCOMPARE(DM->State().CurSectionId, id);
        QVERIFY(editor()->waitReady());
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"p3\"")));
    }

    // The editor has the keyboard, its caret at the start of p1 (or the first
    // word selected).
    void focusEditor(bool selectWord) {
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        editor()->setFocus();
        QTRY_VERIFY(keyTarget(editor())->hasFocus());
        editor()->evaluate(QStringLiteral("(function(){var p=document.getElementById('p1');if(!p)return false;"
                                          "var t=p.firstChild;"
                                          "var r=document.createRange();r.setStart(t,0);r.setEnd(t,%1);"
                                          "var s=getSelection();s.removeAllRanges();s.addRange(r);"
                                          "document.body.focus();return true;})()")
                               .arg(selectWord ? 5 : 0));
    }

private slots:
    void initTestCase() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
        fillProject();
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

    // Tab in a table of the section moves to the next cell: the keyboard
    // stays in the editor, and the letters typed next fill the cell instead
    // of pressing the window's buttons.
    void tabStaysInTheTable() {
        const QString table = QStringLiteral(
            "<table id=\"Tbn1\" class=\"Tbn1\" style=\"width: 50%\"><tbody><tr><td id=\"c1\">&nbsp;</td>"
            "<td>&nbsp;</td></tr><tr class=\"TitleList\"><td colspan=\"2\"><span id=\"tTb1\">Datos</span></td></tr>"
            "</tbody></table><p id=\"p3\">Fin</p>");
        openSection(QStringLiteral("Alcance"), table);
        focusEditor(false);
        editor()->evaluate(QStringLiteral("(function(){var r=document.createRange();"
                                          "r.selectNodeContents(document.getElementById('c1'));var s=getSelection();"
                                          "s.removeAllRanges();s.addRange(r);document.body.focus();return 1;})()"));
        type(editor(), QStringLiteral("uno"));
        press(editor(), QStringLiteral("Tab"));
        type(editor(), QStringLiteral("dos"));
        press(editor(), QStringLiteral("Tab"));
        type(editor(), QStringLiteral("tres"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("tres")));
        QVERIFY2(editor()->html().contains(QStringLiteral("<td id=\"c1\">uno</td><td>dos</td></tr><tr><td>tres</td>")),
                 qPrintable(editor()->html()));
        QCOMPARE(QApplication::focusWidget(), keyTarget(editor()));
    }

    // The command of each key runs once; the dialog it opens opens once, and
    // what it does to the text is done once (the web page does not act on
    // the key as well).
    void oneKeyOneCommand_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("selectWord");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("expected"); // in the text afterwards ("" nothing to check)
        QTest::addColumn<QString>("absent");   // not in the text afterwards
        const QString a = QStringLiteral("Alcance");
        QTest::newRow("Ctrl+O tag") << "ctrl+o" << "InsertTag" << a << false << 1 << 0 << "<p id=\"p1\">[##]Texto"
                                    << "[##][##]";
        QTest::newRow("Ctrl+Y field tag") << "ctrl+y" << "InsertTagTemplate" << "Clientes" << false << 1 << 0
                                          << "<p id=\"p1\">[||]Texto" << "[||][||]";
        QTest::newRow("Ctrl+T table") << "ctrl+t" << "InsertTable" << a << false << 1 << 1 << "" << "<table";
        QTest::newRow("Ctrl+Shift+I image") << "ctrl+shift+i" << "menuAddImage" << a << false << 1 << 1 << ""
                                            << "<img";
        QTest::newRow("Ctrl+P PlantUML") << "ctrl+p" << "InsertPlantUML" << a << false << 1 << 1 << "" << "<img";
        QTest::newRow("Ctrl+D diagram") << "ctrl+d" << "InsertDiagram" << a << false << 1 << 0 << "" << "";
        QTest::newRow("Ctrl+W data table") << "ctrl+w" << "InsertTableData" << a << false << 1 << 1 << ""
                                           << "<table";
        QTest::newRow("Ctrl+A selects all") << "ctrl+a" << "InsertMath" << a << false << 0 << 0 << "" << "<math";
        QTest::newRow("Ctrl+Shift+G glossary") << "ctrl+shift+g" << "addGlossary" << a << false << 1 << 1 << ""
                                               << "";
        QTest::newRow("Ctrl+Shift+B bibliography") << "ctrl+shift+b" << "addBiblio" << a << false << 1 << 1 << ""
                                                   << "";
        QTest::newRow("Ctrl+Shift+R requirements") << "ctrl+shift+r" << "addReqF" << a << false << 1 << 1 << ""
                                                   << "";
        QTest::newRow("Ctrl+Shift+N requirements") << "ctrl+shift+n" << "addReqNF" << a << false << 1 << 1 << ""
                                                   << "";
        QTest::newRow("Ctrl+B bold") << "ctrl+b" << "HtmlBold" << a << true << 1 << 0 << "<b>Texto</b>" << "";
        QTest::newRow("Ctrl+I italic") << "ctrl+i" << "HtmlItalic" << a << true << 1 << 0 << "<i>Texto</i>" << "";
        QTest::newRow("Ctrl+U underline") << "ctrl+u" << "HtmlUnderline" << a << true << 1 << 0 << "<u>Texto</u>"
                                          << "";
        QTest::newRow("Ctrl+E centre") << "ctrl+e" << "HtmlAlignCenter" << a << false << 1 << 0
                                       << "text-align: center" << "";
        QTest::newRow("Ctrl+R right") << "ctrl+r" << "HtmlAlignRight" << a << false << 1 << 0
                                      << "text-align: right" << "";
        QTest::newRow("Ctrl+L left") << "ctrl+l" << "HtmlAlignLeft" << a << false << 1 << 0 << "" << "";
        QTest::newRow("Ctrl+J justify") << "ctrl+j" << "HtmlAlignJustify" << a << false << 1 << 0
                                        << "text-align: justify" << "";
        QTest::newRow("Ctrl+M indent") << "ctrl+m" << "docIncreaseIndent" << a << false << 1 << 0 << "" << "";
        QTest::newRow("Ctrl+N outdent") << "ctrl+n" << "docDecreaseIndent" << a << false << 1 << 0 << "" << "";
        QTest::newRow("Alt+Del deletes one element") << "alt+Delete" << "delHtml" << a << false << 1 << 0
                                                     << "<p id=\"p2\">Otro.</p>" << "id=\"p1\"";
    }
    void oneKeyOneCommand() {
        QFETCH(QString, key);
        QFETCH(QString, action);
        QFETCH(QString, section);
        QFETCH(bool, selectWord);
        QFETCH(int, runs);
        QFETCH(int, dialogs);
        QFETCH(QString, expected);
        QFETCH(QString, absent);
        if (!XSession::Inside() && QKeySequence::keyBindings(QKeySequence::Redo).contains(QKeySequence(Qt::CTRL | Qt::Key_Y)) &&
            key == QLatin1String("ctrl+y"))
            QSKIP("Ctrl+Y is this platform's redo key: the editor keeps it");
        openSection(section, kText);
        QAction* cmd = command(action);
        QVERIFY2(cmd, qPrintable(action));
        QSignalSpy triggered(cmd, &QAction::triggered);
        int shown = 0;
        ModalScript answer([&shown](QDialog*) {
            ++shown;
            return int(QDialog::Rejected);
        });
        focusEditor(selectWord);
        press(editor(), key);
        if (runs > 0) QTRY_VERIFY(triggered.count() >= 1);
        if (dialogs > 0) QTRY_VERIFY(shown >= 1);
        if (action == QLatin1String("InsertDiagram")) {
            // Picking a diagram is left without one: back to the section.
            QTRY_COMPARE(int(Opciones.panActiva), int(paDiagram));
            command(QStringLiteral("linkImage"))->trigger();
            QTRY_COMPARE(int(Opciones.panActiva), int(paProjects));
        }
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // A key typed afterwards reaches the page after the first one was
        // done with there: by then a second run would have started.
        focusEditor(false);
        editor()->evaluate(QStringLiteral("(function(){var t=document.getElementById('p3').firstChild;"
                                          "var r=document.createRange();r.setStart(t,3);r.collapse(true);"
                                          "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
        // (On a busy machine the window may take the keyboard back late: the
        // marker is typed again until it arrives.)
        for (int attempt = 0; attempt < 3 && !editor()->html().contains(QStringLiteral("Finz")); ++attempt) {
            type(editor(), QStringLiteral("z"));
            QTest::qWaitFor([this] { return editor()->html().contains(QStringLiteral("Finz")); }, 5000);
        }
        QVERIFY2(editor()->html().contains(QStringLiteral("Finz")), qPrintable(editor()->html()));
        QTest::qWait(200);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(triggered.count(), runs);
        QCOMPARE(shown, dialogs);
        const QString html = editor()->html();
        if (!expected.isEmpty()) QVERIFY2(html.contains(expected), qPrintable(html));
        if (!absent.isEmpty()) QVERIFY2(!html.contains(absent), qPrintable(html));
        if (action == QLatin1String("docIncreaseIndent")) QCOMPARE(html.count(QStringLiteral("<blockquote")), 1);
    }
};

int main(int argc, char** argv) { return RunOffscreenAndUnderX<TestEditorShortcuts>(argc, argv); }

#include "tst_editor_shortcuts.moc"
