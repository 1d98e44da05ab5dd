// The section editor panel over a real database and a real web view, offscreen.
#include "foundation/SharedTexts.h"
#include "main/pages/Section.Editor.h"
#include "platform/HtmlDoc.h"
#include "platform/HtmlEd.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {
// Inserts one project with the given STATE and a fixed CSS text, and returns its new id, so each
// call gives a distinct project the tests can switch to. An empty styles string is bound as NULL,
// which is how styleMenus gets a project with no styles.
int addProject(SqlDatabase& db, int state, const QString& styles = QString()) {
    SqlStatement st =
        db.prepare("INSERT INTO PROJECTS (NAME, STATE, NUMHEAD, STYLES, CSS) VALUES ('P', ?, 0, ?, ?)");
    st.bind(1, state);
    st.bind(2, styles.isEmpty() ? QVariant() : QVariant(styles));
    st.bind(3, QStringLiteral("h2 { color: #05AF6E; } .Nota { background-color: #FFFF99; }"));
    st.run();
    return int(db.lastInsertId());
}
// Inserts a section named 'S' in the given project with the given IDTIPO, HTML and TEMPLATE, and
// returns its new IDSECTION. A default QVariant binds NULL, so sections made without a template
// have no TEMPLATE.
int addSection(SqlDatabase& db, int project, int tipo, const QVariant& html,
               const QVariant& templ = QVariant()) {
    SqlStatement st =
        db.prepare("INSERT INTO SECTIONS (IDPROJECT, IDTIPO, NAME, HTML, TEMPLATE) VALUES (?, ?, 'S', ?, ?)");
    st.bind(1, project);
    st.bind(2, tipo);
    st.bind(3, html);
    st.bind(4, templ);
    st.run();
    return int(db.lastInsertId());
}
// Runs a trivial script in the page and then waits a little, so that work queued before it (a
// section just shown, for instance) is done before the test reads or edits the text.
void settle(HtmlEd* ed) {
    ed->evaluate(QStringLiteral("1"));
    QTest::qWait(30);
}
// Puts a collapsed selection at offset 1 of the element's deepest first child, which is right
// after its first character. For example, "!" typed into "Versión" gives "V!ersión", and in "Alfa"
// it gives "A!lfa". The element must exist and its first leaf must hold at least one character.
void caretIn(HtmlEd* ed, const QString& id) {
    ed->evaluate(
        QStringLiteral("(function(){var t=document.getElementById('%1');while(t.firstChild)t=t.firstChild;"
                       "var r=document.createRange();r.setStart(t,1);r.collapse(true);var s=getSelection();"
                       "s.removeAllRanges();s.addRange(r);return true;})()")
            .arg(id));
}
// The two entries of kind 2 become the header menu in this order (h2, then h3). The entry of kind
// 4 becomes the user style menu, with its text "&Nota roja" as given.
const char* kStyles =
    R"({"styles":[{"kind":2,"type":"h2"},{"kind":4,"type":"&Nota roja"},{"kind":2,"type":"h3"}]})";
} // namespace

class TestSectionEditor : public QObject {
    Q_OBJECT
    TestEnv env;
    // Made once in initTestCase and shared by every test. Tests that switch projects select the
    // project from initTestCase again before they end, so the next test starts from it.
    TSectionEditor* panel = nullptr;
    int project = 0;

private slots:
    // The data module has to be running before the project row is written. The web view has to be
    // ready before a project is selected and a section is shown.
    void initTestCase() {
        QVERIFY(env.startDataModule());
        project = addProject(DM->Db(), 0, QString::fromUtf8(kStyles));
        panel = new TSectionEditor;
        panel->resize(900, 500);
        panel->show();
        QVERIFY(panel->editor()->waitReady());
        panel->selectProject(project);
    }
    void cleanupTestCase() { delete panel; }

    // Both menus are filled from the STYLES of the selected project. Kind 4 entries go to
    // menuStyle and kind 2 entries go to menuAddHeader, each keeping its text and the order of the
    // JSON array.
    void styleMenus() {
        QStringList user, heads;
        for (QAction* a : panel->menuStyle()->actions())
            user << a->text();
        for (QAction* a : panel->menuAddHeader()->actions())
            heads << a->text();
        QCOMPARE(user, QStringList({"&Nota roja"}));
        QCOMPARE(heads, QStringList({"h2", "h3"}));
        // Rebuilt from scratch; nothing when the project has no styles.
        panel->FillStyleMenus();
        // A second fill does not add to the first: the header menu still has exactly its two
        // actions.
        QCOMPARE(panel->menuAddHeader()->actions().size(), 2);
        // This project's STYLES is NULL, and selecting it empties both menus.
        const int bare = addProject(DM->Db(), 0);
        panel->selectProject(bare);
        QCOMPARE(panel->menuStyle()->actions().size(), 0);
        QCOMPARE(panel->menuAddHeader()->actions().size(), 0);
        panel->selectProject(project);
    }

    // Each row gives a project STATE, a section IDTIPO and whether the panel lets that section be
    // edited. In these rows only an open project (state 0) with the normal, title or template kind
    // is editable.
    void editability_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("editable");
        QTest::newRow("normal, open") << 0 << 0 << true;
        QTest::newRow("title, open") << 0 << 1 << true;
        QTest::newRow("template, open") << 0 << 8 << true;
        QTest::newRow("requirements, open") << 0 << 2 << false;
        QTest::newRow("bibliography, open") << 0 << 7 << false;
        QTest::newRow("normal, closed") << 1 << 0 << false;
    }
    void editability() {
        QFETCH(int, state);
        QFETCH(int, tipo);
        QFETCH(bool, editable);
        const int p = addProject(DM->Db(), state);
        // HTML and TEMPLATE hold the same text, so the template kind (8), which shows TEMPLATE,
        // loads the same markup as the other kinds.
        const int s = addSection(DM->Db(), p, tipo, "<p id=\"a\">x</p>", "<p id=\"a\">x</p>");
        panel->selectProject(p);
        panel->ShowSectionContent(s);
        settle(panel->editor());
        // Three views of one rule: the tool bar shows, the panel is not read-only and the page
        // body is contentEditable, or none of them.
        QCOMPARE(panel->toolBar()->isVisible(), editable);
        QCOMPARE(panel->isReadOnly(), !editable);
        QCOMPARE(panel->editor()->evaluate("document.body.isContentEditable").toBool(), editable);
        // Goes back to the shared project so the next data row and the later tests start from it.
        panel->selectProject(project);
    }

    // Loading is not an edit; an edit is; saving keeps what the program wrote.
    void loadEditSave() {
        // Holds ids, classes, an inline style, a non-ASCII letter and the [#version#] tag. The
        // saved text must keep all of them.
        const QString html = QStringLiteral(
            "<div class=\"divImg\"><img alt=\"A\" class=\"respImg\" id=\"Img4\" src=\"/x/I00004.png\"><div "
            "class=\"footImg\"><span id=\"FgImg4\" style=\"font-weight:bold;\">Fig [n].</span><span "
            "id=\"TiImg4\">A</span></div></div><p id=\"p\">Versión [#version#]</p>");
        const int s = addSection(DM->Db(), project, 0, html);
        QSignalSpy changed(panel, &TSectionEditor::changed);
        QSignalSpy saved(panel, &TSectionEditor::saved);
        panel->ShowSectionContent(s);
        settle(panel->editor());
        // The extra wait gives any change notice the load might send late a chance to arrive
        // before the spy is counted.
        QTest::qWait(100);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!panel->isChanged());
        caretIn(panel->editor(), "p");
        QVERIFY(panel->editor()->insertText(QStringLiteral("!")));
        // The page reports an edit asynchronously, so the flag is polled and not read once.
        QTRY_VERIFY(panel->isChanged());
        QVERIFY(changed.count() >= 1);
        // A successful save returns true and clears the changed flag.
        QVERIFY(panel->SaveSection());
        QVERIFY(!panel->isChanged());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().at(0).toBool(), true); // the tag was new
        const QString stored =
            DM->Db().scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(s)).toString();
        // The stored text is parsed instead of compared as a string, so these checks hold whatever
        // attribute order or quoting the page writes back.
        HtmlDoc d = HtmlDoc::parseFragment(stored);
        for (const char* id : {"Img4", "FgImg4", "TiImg4", "p"})
            QVERIFY2(d.firstElementById(id), id);
        QVERIFY(d.firstElementById("Img4")->hasClass("respImg"));
        // The caret from caretIn sat after "V", so the "!" lands between "V" and "ersión", and the
        // tag is stored untouched.
        QVERIFY(stored.contains(QStringLiteral("V!ersión [#version#]")));
        // After the save, exactly one REPSECTION row exists for this section, matching its one
        // [#version#] tag.
        QCOMPARE(DM->Db()
                     .scalar("SELECT COUNT(*) FROM REPSECTION WHERE IDSECTION = " + QString::number(s))
                     .toInt(),
                 1);
    }

    // The text a save reads is stored in the section it was read from, even
    // when another section is shown before the page's answer comes.
    void saveGoesToTheSectionRead() {
        // Both sections use the same element id "p", so only the stored text shows which section a
        // save went to.
        const int a = addSection(DM->Db(), project, 0, "<p id=\"p\">Alfa</p>");
        const int b = addSection(DM->Db(), project, 0, "<p id=\"p\">Beta</p>");
        panel->ShowSectionContent(a);
        settle(panel->editor());
        caretIn(panel->editor(), "p");
        QVERIFY(panel->editor()->insertText(QStringLiteral("!")));
        QTRY_VERIFY(panel->isChanged());
        QSignalSpy saved(panel, &TSectionEditor::saved);
        // Runs inside the wait for the page's text.
        QTimer::singleShot(0, panel, [this, b] { panel->ShowSectionContent(b); });
        // SaveSection waits for the page's text, and the queued show of b runs during that wait.
        // The text read is still stored into a: the third argument of saved is a's id, even though
        // the panel now shows b.
        QVERIFY(panel->SaveSection());
        QCOMPARE(panel->sectionId(), b);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().at(2).toInt(), a);
        const auto html = [](int id) {
            return DM->Db().scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(id)).toString();
        };
        // a gets the edited text exactly, and b keeps its row as it was.
        QCOMPARE(html(a), QStringLiteral("<p id=\"p\">A!lfa</p>"));
        QCOMPARE(html(b), QStringLiteral("<p id=\"p\">Beta</p>"));
    }

    // A template section (kind 8) is edited through its TEMPLATE. The editor shows TEMPLATE, not
    // HTML, and saving leaves HTML as it was.
    void templateSectionShowsTemplate() {
        const int s = addSection(DM->Db(), project, 8, "<p id=\"h\">render</p>", "<p id=\"t\">[|1|]</p>");
        QSignalSpy saved(panel, &TSectionEditor::saved);
        panel->ShowSectionContent(s);
        QCOMPARE(panel->editor()->html(), QStringLiteral("<p id=\"t\">[|1|]</p>"));
        QVERIFY(panel->SaveSection());
        // For this section the second argument of the saved signal is true.
        QCOMPARE(saved.first().at(1).toBool(), true);
        QCOMPARE(
            DM->Db().scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(s)).toString(),
            QStringLiteral("<p id=\"h\">render</p>"));
    }

    // The rendering of the current data template is stored, but the editor keeps
    // the template with its unsaved edits, so a save cannot put the rendering over it.
    void renderingOfCurrentTemplate() {
        const int s = addSection(DM->Db(), project, 8, "<p>viejo</p>", "<p id=\"t\">[|1|]</p>");
        panel->ShowSectionContent(s);
        settle(panel->editor());
        caretIn(panel->editor(), "t");
        QVERIFY(panel->editor()->insertText(QStringLiteral("+")));
        QTRY_VERIFY(panel->isChanged());
        // On a template section that has edits, SetSectionHtml writes the rendering to HTML in the
        // database. It leaves the editor's template and its changed flag alone.
        panel->SetSectionHtml(s, QStringLiteral("<p>valor 1</p>"));
        QCOMPARE(
            DM->Db().scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(s)).toString(),
            QStringLiteral("<p>valor 1</p>"));
        QVERIFY(panel->isChanged());
        // The later save writes the edited template to TEMPLATE: "+" after the first character
        // gives "[+|1|]".
        QVERIFY(panel->SaveSection());
        QCOMPARE(DM->Db()
                     .scalar("SELECT TEMPLATE FROM SECTIONS WHERE IDSECTION = " + QString::number(s))
                     .toString(),
                 QStringLiteral("<p id=\"t\">[+|1|]</p>"));
    }

    // Text that is no section is never saved.
    void documentIsNotSaved() {
        // showHtml shows text that has no section behind it. sectionId stays 0, and SaveSection
        // refuses with false.
        panel->showHtml(QStringLiteral("<p>documento</p>"), false);
        QVERIFY(!panel->SaveSection());
        QCOMPARE(panel->sectionId(), 0);
    }

    void headingAndUserStyle() {
        const int s = addSection(DM->Db(), project, 0, "<p id=\"p\" class=\"k\">Título</p>");
        panel->ShowSectionContent(s);
        settle(panel->editor());
        caretIn(panel->editor(), "p");
        // The second header action is h3, following the order in kStyles. The paragraph becomes an
        // h3 that keeps class k but gets a new id. That id is built from the project's NUMHEAD,
        // which goes from 0 to 1, giving toc00001.
        panel->menuAddHeader()->actions().at(1)->trigger(); // h3
        QCOMPARE(panel->editor()->html(), QStringLiteral("<h3 id=\"toc00001\" class=\"k\">Título</h3>"));
        QVERIFY(panel->isChanged());
        QCOMPARE(DM->Db()
                     .scalar("SELECT NUMHEAD FROM PROJECTS WHERE IDPROJECT = " + QString::number(project))
                     .toInt(),
                 1);
        caretIn(panel->editor(), "toc00001");
        // The user style adds class "Notaroja" next to the existing class, which is the entry
        // "&Nota roja" without its ampersand and space. A second trigger takes it off again and
        // leaves class k alone.
        panel->menuStyle()->actions().at(0)->trigger();
        QCOMPARE(panel->editor()->html(),
                 QStringLiteral("<h3 id=\"toc00001\" class=\"k Notaroja\">Título</h3>"));
        panel->menuStyle()->actions().at(0)->trigger();
        QCOMPARE(panel->editor()->html(), QStringLiteral("<h3 id=\"toc00001\" class=\"k\">Título</h3>"));
    }

    // The style button shows the element's markup, inner markup and text, then
    // removes only that element's markup.
    void styleButton() {
        // Two b elements with the same content; only the one with id b holds the caret, so only
        // that one may change.
        const int s =
            addSection(DM->Db(), project, 0, "<p><b id=\"b\">a &lt;i&gt;</b> y <b>a &lt;i&gt;</b></p>");
        panel->ShowSectionContent(s);
        settle(panel->editor());
        caretIn(panel->editor(), "b");
        // The three info boxes are expected in order: the element's outer markup, its inner markup
        // with entities kept, then its text with the entities decoded.
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, "<b id=\"b\">a &lt;i&gt;</b>");
        boxes.expect(DialogKind::Info, "a &lt;i&gt;");
        boxes.expect(DialogKind::Info, "a <i>");
        panel->toolStyle()->click();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        // Only the first b is unwrapped. Its text stays escaped, and the second b is untouched.
        QCOMPARE(panel->editor()->html(), QStringLiteral("<p>a &lt;i&gt; y <b>a &lt;i&gt;</b></p>"));
        QVERIFY(panel->isChanged());
    }

    // Inside a table cell the button clears the cell's style as well, after
    // the styled elements under the caret.
    void styleButtonInCell() {
        // The first cell has its own inline style and holds an i element under the caret. The
        // second cell has a different style that must survive.
        const int s = addSection(DM->Db(), project, 0,
                                 "<table><tbody><tr><td id=\"c\" style=\"color: red;\"><i id=\"i\">x</i></td>"
                                 "<td style=\"color: blue;\">y</td></tr></tbody></table>");
        panel->ShowSectionContent(s);
        settle(panel->editor());
        caretIn(panel->editor(), "i");
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, "<i id=\"i\">x</i>");
        boxes.expect(DialogKind::Info, "x");
        boxes.expect(DialogKind::Info, "x");
        // The fourth box shows the cell after its style was removed, so the cell is handled after
        // the i element under the caret.
        boxes.expect(DialogKind::Info, "<td id=\"c\">x</td>");
        panel->toolStyle()->click();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QCOMPARE(panel->editor()->html(),
                 QStringLiteral("<table><tbody><tr><td id=\"c\">x</td><td style=\"color: blue;\">y</td></tr>"
                                "</tbody></table>"));
        QVERIFY(panel->isChanged());
    }

    void deleteElement() {
        const int s = addSection(DM->Db(), project, 0, "<p id=\"p\">solo</p>");
        panel->ShowSectionContent(s);
        settle(panel->editor());
        caretIn(panel->editor(), "p");
        panel->delHtmlAction()->trigger();
        // Deleting the only paragraph leaves an empty paragraph holding a non-breaking space, not
        // an empty text.
        QCOMPARE(panel->editor()->html(), QStringLiteral("<p>&nbsp;</p>"));
        QVERIFY(panel->isChanged());
    }

    void setSectionHtml() {
        const int cur = addSection(DM->Db(), project, 0, "<p>a</p>");
        const int other = addSection(DM->Db(), project, 0, "<p>b</p>");
        panel->ShowSectionContent(cur);
        settle(panel->editor());
        caretIn(panel->editor(), "x");
        // MarkSectionChanged raises the changed flag by hand. A SetSectionHtml on the shown
        // section then replaces the editor text and clears that flag.
        panel->MarkSectionChanged();
        QSignalSpy replaced(panel, &TSectionEditor::htmlReplaced);
        panel->SetSectionHtml(cur, QStringLiteral("<p id=\"n\">it's</p>"));
        QCOMPARE(panel->editor()->html(), QStringLiteral("<p id=\"n\">it's</p>"));
        QVERIFY(!panel->isChanged());
        // For a section that is not shown, only its database row changes, with the quotes stored
        // as given. The editor keeps the text it shows.
        panel->SetSectionHtml(other, QStringLiteral("<p>'b'</p>"));
        QCOMPARE(DM->Db()
                     .scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(other))
                     .toString(),
                 QStringLiteral("<p>'b'</p>"));
        QCOMPARE(panel->editor()->html(), QStringLiteral("<p id=\"n\">it's</p>"));
        // Id 0 is no section, so no htmlReplaced is sent: the count is 2, one for each real
        // section.
        panel->SetSectionHtml(0, QStringLiteral("x"));
        QCOMPARE(replaced.count(), 2);
    }

    void buttonFaces() {
        const int s = addSection(DM->Db(), project, 0, "<p id=\"p\">x</p>");
        panel->ShowSectionContent(s);
        settle(panel->editor());
        caretIn(panel->editor(), "p");
        // The list, symbol and indent buttons are split buttons. Their default action is the item
        // last taken from their menu, which starts as the unordered list.
        QCOMPARE(panel->listButton()->defaultAction()->objectName(), QStringLiteral("docUnorderedList"));
        panel->listButton()->menu()->actions().at(1)->trigger();
        QCOMPARE(panel->listButton()->defaultAction()->objectName(), QStringLiteral("docOrderedList"));
        // The ordered list takes over the paragraph's id p.
        QVERIFY(panel->editor()->html().contains(QStringLiteral("<ol id=\"p\"><li>x</li></ol>")));
        panel->symbolButton()->menu()->actions().at(1)->trigger();
        QCOMPARE(panel->symbolButton()->defaultAction()->objectName(), QStringLiteral("docSuperscript"));
        // The indent button has not been used, so it still shows its first face.
        QCOMPARE(panel->indentButton()->defaultAction()->objectName(), QStringLiteral("docIncreaseIndent"));
    }

    void zoomAndScreenshot() {
        QSignalSpy zoom(panel, &TSectionEditor::zoomChanged);
        // setZoom sends zoomChanged once and writes the value into the lbZoom label as "120 %".
        // The zoom is put back to 100 before the picture is taken.
        panel->setZoom(120);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(panel->findChild<QLabel*>("lbZoom")->text(), QStringLiteral("120 %"));
        panel->setZoom(100);
        const int s = addSection(
            DM->Db(), project, 0,
            "<h2 id=\"toc00009\">Introducción</h2><p class=\"Nota\">Una nota con "
            "<b>negrita</b> y [#version#].</p><table id=\"Tbn1\" class=\"Tbn1\" style=\"width: 60%\" "
            "border=\"1\"><tr><td>1</td><td>2</td></tr></table>");
        panel->ShowSectionContent(s);
        settle(panel->editor());
        // Gives the page time to lay out and paint the heading, note and table before the widget
        // is grabbed.
        QTest::qWait(300);
        // A picture is written only when MURELO_SHOTS names a folder. With the variable unset or
        // empty, nothing is saved.
        const QString out = qEnvironmentVariable("MURELO_SHOTS");
        if (!out.isEmpty()) panel->grab().save(out + "/section_editor.png");
    }
};

QTEST_MAIN(TestSectionEditor)
#include "tst_section_editor.moc"
