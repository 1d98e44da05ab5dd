// The section editor in a real web view, offscreen.
#include "platform/HtmlDoc.h"
#include "platform/HtmlEd.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest>

namespace {
// Waits for queued page work to settle, then for the document.
void settle(HtmlEd& ed) {
    ed.evaluate(QStringLiteral("1"));
    QTest::qWait(50);
}

// Runs a script in the editor's world as it is, without completing a load
// first (as every call of the editor does).
QVariant evaluateRaw(HtmlEd& ed, const QString& script) {
    QEventLoop loop;
    QVariant result;
    ed.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        loop.quit();
    });
    loop.exec();
    return result;
}

// Puts the caret inside the first text of the element with the id.
void caretIn(HtmlEd& ed, const QString& id, int offset = 1) {
    ed.evaluate(
        QStringLiteral(
            "(function(){var e=document.getElementById('%1');var t=e;while(t.firstChild)t=t.firstChild;"
            "var r=document.createRange();r.setStart(t,%2);r.collapse(true);var s=getSelection();"
            "s.removeAllRanges();s.addRange(r);document.body.focus();return true;})()")
            .arg(id)
            .arg(offset));
}
} // namespace

class TestHtmlEd : public QObject {
    Q_OBJECT
    HtmlEd* ed = nullptr;

private slots:
    void initTestCase() {
        ed = new HtmlEd;
        ed->resize(800, 600);
        ed->show();
        QVERIFY(ed->waitReady());
    }
    void cleanupTestCase() { delete ed; }

    void loadDoesNotMarkChanged_userEditDoes() {
        QSignalSpy changed(ed, &HtmlEd::contentChanged);
        ed->loadHtml(QStringLiteral("<p id=\"a\">Hola</p>"), false);
        settle(*ed);
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"a\">Hola</p>"));
        QCOMPARE(changed.count(), 0);
        // A key typed by the user is an edit.
        ed->setFocus();
        caretIn(*ed, QStringLiteral("a"), 4);
        QWidget* target = ed->focusProxy() ? ed->focusProxy() : ed;
        QTest::keyClicks(target, QStringLiteral("!"));
        QTRY_VERIFY(changed.count() >= 1);
        QTRY_COMPARE(ed->html(), QStringLiteral("<p id=\"a\">Hola!</p>"));
    }

    // Enter inside a block with an id: the id stays with the first half only.
    void splitKeepsIdOnce() {
        ed->loadHtml(
            QStringLiteral("<h2 id=\"toc00001\" class=\"k\">AB</h2><p id=\"FUN3\" class=\"HeadFR\">CD</p>"),
            false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("toc00001"), 1);
        QWidget* target = ed->focusProxy() ? ed->focusProxy() : ed;
        QTest::keyClick(target, Qt::Key_Return);
        // Keys reach the page on their own time: wait for the first split.
        QTRY_VERIFY(ed->html().contains(QStringLiteral("<h2 class=\"k\">B</h2>")));
        caretIn(*ed, QStringLiteral("FUN3"), 1);
        QTest::keyClick(target, Qt::Key_Return);
        QTRY_COMPARE(ed->html(),
                     QStringLiteral("<h2 id=\"toc00001\" class=\"k\">A</h2><h2 class=\"k\">B</h2>"
                                    "<p id=\"FUN3\" class=\"HeadFR\">C</p><p class=\"HeadFR\">D</p>"));
    }

    // The first keys typed into an empty section make a plain paragraph: no
    // space is left from the placeholder, and an empty body starts a paragraph.
    void firstKeystroke_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("placeholder") << "<p>&nbsp;</p>" << "<p>Hola</p>";
        QTest::newRow("placeholder with id") << "<p id=\"x\">&nbsp;</p>" << "<p id=\"x\">Hola</p>";
        QTest::newRow("empty") << "" << "<p>Hola</p>";
        QTest::newRow("text kept") << "<p>Ya&nbsp;</p>" << "<p>HolaYa&nbsp;</p>";
    }
    void firstKeystroke() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        ed->loadHtml(stored, false);
        settle(*ed);
        ed->setFocus();
        ed->evaluate(QStringLiteral(
            "(function(){var t=document.body;while(t.firstChild)t=t.firstChild;var r=document.createRange();"
            "r.setStart(t,0);r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);"
            "document.body.focus();return true;})()"));
        QWidget* target = ed->focusProxy() ? ed->focusProxy() : ed;
        QTest::keyClicks(target, QStringLiteral("Hola"));
        QTRY_COMPARE(ed->html(), typed);
    }

    // The right-click menu offers cut, copy and paste as the text allows.
    void editMenu() {
        ed->loadHtml(QStringLiteral("<p id=\"a\">Hola mundo</p>"), false);
        settle(*ed);
        ed->evaluate(QStringLiteral(
            "(function(){var t=document.getElementById('a').firstChild;var r=document.createRange();"
            "r.setStart(t,0);r.setEnd(t,4);var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
        QTRY_VERIFY(ed->hasSelection());
        std::unique_ptr<QMenu> menu(ed->createEditMenu());
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        QCOMPARE(texts, (QStringList{"Cortar", "Copiar", "Pegar"}));
        QVERIFY(menu->actions()[0]->isEnabled() && menu->actions()[1]->isEnabled());
        QGuiApplication::clipboard()->clear();
        menu->actions()[1]->trigger();
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hola"));
        std::unique_ptr<QMenu> afterCopy(ed->createEditMenu());
        QVERIFY(afterCopy->actions()[2]->isEnabled());
        // Read-only text can be copied, not cut nor pasted into.
        ed->setReadOnly(true);
        std::unique_ptr<QMenu> fixed(ed->createEditMenu());
        QVERIFY(!fixed->actions()[0]->isEnabled());
        QVERIFY(fixed->actions()[1]->isEnabled());
        QVERIFY(!fixed->actions()[2]->isEnabled());
        ed->setReadOnly(false);
    }

    void readOnlyRefusesTyping() {
        QSignalSpy changed(ed, &HtmlEd::contentChanged);
        ed->loadHtml(QStringLiteral("<p id=\"a\">Fijo</p>"), true);
        settle(*ed);
        caretIn(*ed, QStringLiteral("a"), 4);
        ed->evaluate(QStringLiteral(
            "window.keysSeen=0;document.addEventListener('keyup',function(){window.keysSeen++;})"));
        QTest::keyClicks(ed->focusProxy() ? ed->focusProxy() : ed, QStringLiteral("x"));
        // The key has reached the page before anything is checked.
        QTRY_VERIFY(ed->evaluate(QStringLiteral("window.keysSeen")).toInt() >= 1);
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"a\">Fijo</p>"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!ed->insertHtml(QStringLiteral("<b>no</b>")));
    }

    // What the program writes survives the editor unchanged.
    void keepsIdsAndClasses() {
        const QString html = QStringLiteral(
            "<div class=\"divImg\"><img alt=\"Año\" class=\"respImg\" id=\"Img12\" src=\"/no existe/ñ.png\">"
            "<div class=\"footImg\"><span id=\"FgImg12\" style=\"font-weight:bold;\">Fig [n].</span>"
            "<span id=\"TiImg12\">Año</span></div></div><table id=\"Tbn3\" class=\"Tbn3\" style=\"width: "
            "50%\">"
            "<tbody><tr><td>&nbsp;</td></tr><tr class=\"TitleList\"><td colspan=\"1\"><span "
            "style=\"font-weight:"
            "bold;\" id=\"lTb3\">Table [n].</span><span id=\"tTb3\">Datos</span></td></tr></tbody></table>"
            "<pre class=\"Code\" id=\"PCO9\">x := 1;</pre><h2 id=\"toc00001\">T</h2><p>[#Versión#] "
            "[|3|]</p>");
        ed->loadHtml(html, false);
        settle(*ed);
        const QString back = ed->html();
        HtmlDoc d = HtmlDoc::parseFragment(back);
        for (const char* id : {"Img12", "FgImg12", "TiImg12", "Tbn3", "lTb3", "tTb3", "PCO9", "toc00001"})
            QVERIFY2(d.firstElementById(QString::fromLatin1(id)), id);
        QVERIFY(d.firstElementById(QStringLiteral("Img12"))->hasClass(QStringLiteral("respImg")));
        QCOMPARE(d.firstElementById(QStringLiteral("Img12"))->attribute(QStringLiteral("src")),
                 QStringLiteral("/no existe/ñ.png"));
        QCOMPARE(d.firstElementById(QStringLiteral("Tbn3"))->attribute(QStringLiteral("class")),
                 QStringLiteral("Tbn3"));
        QVERIFY(back.contains(QStringLiteral("[#Versión#] [|3|]")));
        QCOMPARE(back, html);
    }

    // A code block that begins with a blank line keeps it through any number
    // of unchanged saves.
    void blankLineAtStartOfCodeBlockKept() {
        const QString html = QStringLiteral("<pre class=\"Code\" id=\"PCO4\">\n\nx := 1;\n</pre><p>a</p>");
        ed->loadHtml(html, false);
        settle(*ed);
        QCOMPARE(ed->html(), html);
        ed->loadHtml(ed->html(), false);
        settle(*ed);
        QCOMPARE(ed->html(), html);
        QCOMPARE(HtmlDoc::parseFragment(ed->html()).toHtml(), html);
    }

    // Content scripts and event handlers never run, and the content keeps them.
    void contentScriptsDoNotRun() {
        const QString html = QStringLiteral(
            "<p id=\"p\">a</p><script>document.body.setAttribute('data-ran','script');</script>"
            "<img id=\"i\" src=\"/no/such/file.png\" "
            "onerror=\"document.body.setAttribute('data-ran','onerror')\">"
            "<svg><image href=\"/no/such.png\" "
            "onerror=\"document.body.setAttribute('data-ran','svg')\"/></svg>"
            "<a id=\"l\" href=\"javascript:document.body.setAttribute('data-ran','link')\">l</a>");
        ed->loadHtml(html, false);
        settle(*ed);
        QTest::qWait(300);
        QCOMPARE(ed->evaluate(QStringLiteral("document.body.getAttribute('data-ran')")), QVariant());
        // A click on the link does not navigate or run it.
        ed->evaluate(QStringLiteral("document.getElementById('l').click()"));
        QTest::qWait(200);
        QCOMPARE(ed->evaluate(QStringLiteral("document.body.getAttribute('data-ran')")), QVariant());
        QVERIFY(ed->evaluate(QStringLiteral("!!window.murelo")).toBool());
        const QString back = ed->html();
        QVERIFY(back.contains(QStringLiteral("onerror=")));
        QVERIFY(back.contains(QStringLiteral("<script>")));
    }

    // Figures point to files of the project folder by plain paths (spaces, accents).
    void projectImagesShow() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("Mis documentos/Año")));
        const QString path = dir.filePath(QStringLiteral("Mis documentos/Año/I00001.png"));
        QImage img(7, 5, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(path));
        ed->loadHtml(
            QStringLiteral("<img id=\"Img1\" class=\"respImg\" src=\"") + path + QStringLiteral("\">"), true);
        settle(*ed);
        QTRY_COMPARE(ed->evaluate(QStringLiteral("document.getElementById('Img1').naturalWidth")).toInt(), 7);
        QVERIFY(ed->html().contains(path));
    }

    void largeContentLoads() {
        // Well above the 2 MB limit of setHtml, with multibyte text.
        QString big;
        const QString para =
            QStringLiteral("<p>Sección ñandú € 😀 ") + QString(200, QLatin1Char('x')) + QStringLiteral("</p>");
        while (big.size() < 3 * 1024 * 1024)
            big += para;
        big += QStringLiteral("<p id=\"end\">fin</p>");
        ed->loadHtml(big, true);
        settle(*ed);
        QCOMPARE(ed->evaluate(QStringLiteral("document.getElementById('end').textContent")).toString(),
                 QStringLiteral("fin"));
        QCOMPARE(ed->html(), big);
    }

    // A large text shows from its start first and the rest follows; anything
    // that reads or edits the content sees the whole text, and none of it is an edit.
    void largeTextWholeForEveryOperation() {
        QString big;
        for (int i = 0; i < 3000; ++i)
            big += QStringLiteral("<p id=\"p%1\">Párrafo %1</p>").arg(i);
        QSignalSpy changed(ed, &HtmlEd::contentChanged);
        ed->loadHtml(big, false);
        // Straight after the load, without completing it: only the start is in.
        const int shown = evaluateRaw(*ed, QStringLiteral("document.body.childElementCount")).toInt();
        QVERIFY2(shown > 0 && shown < 3000, qPrintable(QString::number(shown)));
        QCOMPARE(ed->html(), big);
        // A key pressed before the rest has arrived acts on the whole text.
        ed->loadHtml(big, false);
        ed->page()->runJavaScript(
            QStringLiteral("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'a'}))"),
            QWebEngineScript::ApplicationWorld);
        QCOMPARE(evaluateRaw(*ed, QStringLiteral("document.body.childElementCount")).toInt(), 3000);
        settle(*ed);
        QCOMPARE(changed.count(), 0);
    }

    // Left alone (no read, no key), the page takes the rest of a large text by
    // itself; a newer load ends the steps of the one before.
    void largeTextRestArrivesAlone() {
        const auto rawCount = [this] {
            return evaluateRaw(*ed, QStringLiteral("document.body.childElementCount")).toInt();
        };
        QString big;
        for (int i = 0; i < 20000; ++i)
            big += QStringLiteral("<p id=\"p%1\">Párrafo %1 con algo de texto</p>").arg(i);
        ed->loadHtml(big, false);
        QVERIFY(rawCount() < 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rawCount(), 20000, 10000);

        ed->loadHtml(big, false);
        ed->loadHtml(QStringLiteral("<p>uno</p><p>dos</p>"), false);
        QTest::qWait(300);
        QCOMPARE(rawCount(), 2);
        QCOMPARE(ed->html(), QStringLiteral("<p>uno</p><p>dos</p>"));
    }

    void applyBlockTag_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("caretId");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("paragraph renamed, attributes kept")
            << "<p id=\"c\" class=\"k\">Texto</p>"
            << "c" << true << "<h2 id=\"toc00007\" class=\"k\">Texto</h2>";
        QTest::newRow("same tag gets the id") << "<h2 id=\"c\">T</h2>"
                                              << "c" << true << "<h2 id=\"toc00007\">T</h2>";
        QTest::newRow("table cell unchanged")
            << "<table><tbody><tr><td id=\"c\">x</td></tr></tbody></table>"
            << "c" << false << "<table><tbody><tr><td id=\"c\">x</td></tr></tbody></table>";
        QTest::newRow("inline inside a paragraph")
            << "<p>a<b id=\"c\">negrita</b>b</p>"
            << "c" << true << "<h2 id=\"toc00007\">a<b id=\"c\">negrita</b>b</h2>";
        QTest::newRow("text straight in the body")
            << "<p>antes</p>uno <b id=\"c\">dos</b> tres<br>otra"
            << "c" << true << "<p>antes</p><h2 id=\"toc00007\">uno <b id=\"c\">dos</b> tres</h2><br>otra";
    }
    void applyBlockTag() {
        QFETCH(QString, html);
        QFETCH(QString, caretId);
        QFETCH(bool, changed);
        QFETCH(QString, expected);
        ed->loadHtml(html, false);
        settle(*ed);
        caretIn(*ed, caretId);
        QCOMPARE(ed->applyBlockTag(QStringLiteral("h2"), QStringLiteral("toc00007")), changed);
        QCOMPARE(ed->html(), expected);
    }

    void toggleClass() {
        ed->loadHtml(QStringLiteral("<p id=\"c\" class=\"a\">x<i>y</i></p>"), false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("c"));
        QVERIFY(ed->toggleBlockClass(QStringLiteral("Nota")));
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"c\" class=\"a Nota\">x<i>y</i></p>"));
        QVERIFY(ed->toggleBlockClass(QStringLiteral("Nota")));
        QVERIFY(ed->toggleBlockClass(QStringLiteral("a")));
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"c\">x<i>y</i></p>"));
    }

    // Only the styled elements under the caret lose their markup; equal markup
    // elsewhere stays, and text that looks like markup stays text.
    void unwrapOnlyUnderCaret() {
        ed->loadHtml(QStringLiteral(
                         "<p><b><span id=\"s\">a&lt;i&gt;b</span></b> y <b><span>a&lt;i&gt;b</span></b></p>"),
                     false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("s"));
        const auto found = ed->inlineStyleElements();
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].value("tag").toString(), QStringLiteral("span"));
        QCOMPARE(found[1].value("tag").toString(), QStringLiteral("b"));
        QCOMPARE(ed->unwrapInlineStyles(), 2);
        QCOMPARE(ed->html(), QStringLiteral("<p>a&lt;i&gt;b y <b><span>a&lt;i&gt;b</span></b></p>"));
    }

    // The list commands make lists that stand on their own, never inside a
    // paragraph; the paragraph's other lines stay in paragraphs.
    void listsOutsideParagraphs_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ordered") << "<p><span id=\"c\">uno</span></p>"
                                 << "insertOrderedList"
                                 << "<ol><li><span id=\"c\">uno</span></li></ol>";
        QTest::newRow("paragraph id kept on the list") << "<p id=\"p\"><b id=\"c\">uno</b></p>"
                                                       << "insertOrderedList"
                                                       << "<ol id=\"p\"><li><b id=\"c\">uno</b></li></ol>";
        QTest::newRow("unordered, neighbours kept")
            << "<p>antes</p><p><i id=\"c\">uno</i></p><p>después</p>"
            << "insertUnorderedList"
            << "<p>antes</p><ul><li><i id=\"c\">uno</i></li></ul><p>después</p>";
        QTest::newRow("one line of several") << "<p>a<br><span id=\"c\">uno</span><br>b</p>"
                                             << "insertOrderedList"
                                             << "<p>a</p><ol><li><span id=\"c\">uno</span></li></ol><p>b</p>";
    }
    void listsOutsideParagraphs() {
        QFETCH(QString, html);
        QFETCH(QString, command);
        QFETCH(QString, expected);
        ed->loadHtml(html, false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("c"));
        QVERIFY(ed->execCommand(command));
        QCOMPARE(ed->html(), expected);
        // The caret is still in the list: the same command takes it out again.
        QVERIFY(
            ed->evaluate(QStringLiteral("!!getSelection().anchorNode.parentElement.closest('li')")).toBool());
    }

    void deleteAndClean() {
        ed->loadHtml(QStringLiteral("<p id=\"c\">solo</p>"), false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("c"));
        QVERIFY(ed->deleteSelected());
        QCOMPARE(ed->html(), QStringLiteral("<p>&nbsp;</p>"));
        ed->loadHtml(QStringLiteral(
                         "<table><tbody><tr><td id=\"c\" style=\"color: red;\">x</td></tr></tbody></table>"),
                     false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("c"));
        QCOMPARE(ed->clearCellStyle().value("outer").toString(), QStringLiteral("<td id=\"c\">x</td>"));
    }

    // Shift held: the clipboard's markup is dropped, its line ends kept as line breaks.
    void shiftPaste() {
        auto* mime = new QMimeData;
        mime->setHtml(QStringLiteral("<b>negrita</b> &amp; <i>más</i>"));
        mime->setText(QStringLiteral("negrita & más"));
        QGuiApplication::clipboard()->setMimeData(mime);
        ed->loadHtml(QStringLiteral("<p id=\"c\">X</p>"), false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("c"), 1);
        QWidget* target = ed->focusProxy() ? ed->focusProxy() : ed;
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(ed->html(), QStringLiteral("<p id=\"c\">Xnegrita &amp; más</p>"));
        caretIn(*ed, QStringLiteral("c"), 1);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(ed->html().contains(QStringLiteral("<b>negrita</b>")));
    }

    void insertAtCaret() {
        QSignalSpy changed(ed, &HtmlEd::contentChanged);
        ed->loadHtml(QStringLiteral("<p id=\"c\">ab</p>"), false);
        settle(*ed);
        caretIn(*ed, QStringLiteral("c"), 1);
        QVERIFY(ed->insertText(QStringLiteral("[#Versión#]")));
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"c\">a[#Versión#]b</p>"));
        QTRY_VERIFY(changed.count() >= 1);
    }

    // Whatever line ends a plain-text field gives, the editor gets one line break each.
    void insertTextLineEnds_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF") << QStringLiteral("uno\r\ndos\r\ntres");
        QTest::newRow("CR") << QStringLiteral("uno\rdos\rtres");
        QTest::newRow("mixed") << QStringLiteral("uno\ndos\r\ntres");
    }
    void insertTextLineEnds() {
        QFETCH(QString, text);
        auto typed = [&](const QString& t) {
            ed->loadHtml(QStringLiteral("<p id=\"c\">X</p>"), false);
            settle(*ed);
            caretIn(*ed, QStringLiteral("c"), 1);
            ed->insertText(t);
            return ed->html();
        };
        const QString withLf = typed(QStringLiteral("uno\ndos\ntres"));
        QVERIFY(!withLf.contains(QLatin1Char('\r')));
        QVERIFY(withLf.contains(QStringLiteral("dos")));
        QCOMPARE(typed(text), withLf);
    }

    void zoom() {
        QSignalSpy spy(ed, &HtmlEd::scaleChanged);
        ed->setScale(150);
        QCOMPARE(ed->scale(), 150);
        QCOMPARE(spy.count(), 1);
        ed->setScale(1000);
        QCOMPARE(ed->scale(), 500);
        ed->setScale(100);
    }
};

QTEST_MAIN(TestHtmlEd)
#include "tst_htmled.moc"
