// Figures, tables, formulas and lists in the section editor, with real keys
// in a real web view: every block put in can be left, what is typed after an
// insert goes after the block, Tab walks a table's cells and nests list items,
// and the keyboard stays in the text. The keys are pressed offscreen and then
// once more through a private X server with a window manager.
#include "platform/HtmlEd.h"
#include "support/EditorKeys.h"
#include "support/KeyTestMain.h"

#include <QApplication>
#include <QtTest>

namespace {
const QString kFigure = QStringLiteral(
    "<div class=\"divImg\"><img alt=\"Dos\" class=\"respImg\" id=\"Img1\" src=\"/no/i00001.png\">"
    "<div class=\"footImg\"><span id=\"FgImg1\" style=\"font-weight:bold;\">Fig [n].</span>"
    "<span id=\"TiImg1\">Dos</span></div></div>");
const QString kUml = QStringLiteral(
    "<div class=\"divImg\"><img alt=\"Flujo\" class=\"respImg\" id=\"Uml2\" src=\"/no/U00002.svg\">"
    "<div class=\"footImg\"><span id=\"FgUml2\" style=\"font-weight:bold;\">Fig [n].</span>"
    "<span id=\"TiUml2\">Flujo</span></div></div>");
// A listing as the code dialog writes it.
const QString kListing = QStringLiteral(
    "<pre class=\"Code\" id=\"PCO3\">\r\n<code><span style=\"font: 10pt Consolas;\"><span class=\"pas-Key\">begin</span>"
    "<br>x := 1;<br></span>\r\n</code></pre>\r\n");
const QString kTable = QStringLiteral(
    "<table id=\"Tbn4\" class=\"Tbn4\" style=\"width: 50%\"><tbody><tr><td id=\"c1\">&nbsp;</td><td>&nbsp;</td></tr>"
    "<tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr class=\"TitleList\"><td colspan=\"2\"><span style=\"font-weight:bold;\" "
    "id=\"lTb4\">Table [n].</span><span id=\"tTb4\">Datos</span></td></tr></tbody></table>");

QWidget* keyTarget(HtmlEd& ed) { return EditorKeyTarget(&ed); }

// Keys by xdotool's names, then text; they reach the page on their own time.
void keys(HtmlEd& ed, const QStringList& names, const QString& text = QString()) {
    for (const QString& k : names) QVERIFY(PressEditorKey(&ed, k));
    if (!text.isEmpty()) QVERIFY(TypeInEditor(&ed, text));
    ed.evaluate(QStringLiteral("0"));
}

// The caret in the text of the element with the id, at a character offset (-1: its end).
void caretIn(HtmlEd& ed, const QString& id, int offset) {
    ed.evaluate(QStringLiteral("(function(){var e=document.getElementById('%1');var t=e;"
                               "while(t.lastChild)t=%2;var o=%3<0?(t.nodeType===3?t.length:0):%3;"
                               "var r=document.createRange();r.setStart(t,o);r.collapse(true);var s=getSelection();"
                               "s.removeAllRanges();s.addRange(r);document.body.focus();return true;})()")
                    .arg(id, offset < 0 ? QStringLiteral("t.lastChild") : QStringLiteral("t.firstChild"))
                    .arg(offset));
}
} // namespace

class TestEditorBlocks : public QObject {
    Q_OBJECT
    HtmlEd* ed = nullptr;

    void load(const QString& html) {
        ed->loadHtml(html, false);
        ed->evaluate(QStringLiteral("1"));
        ed->activateWindow();
        ed->setFocus();
        QTRY_VERIFY(keyTarget(*ed)->hasFocus());
    }

private slots:
    void initTestCase() {
        ed = new HtmlEd;
        ed->resize(800, 600);
        ed->show();
        ed->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ed));
        QVERIFY(ed->waitReady());
    }
    void cleanupTestCase() { delete ed; }

    // Right after a block is put in at the end of the section, what is typed
    // goes after the block, in a paragraph, never into the block.
    void typedAfterInsertGoesAfterTheBlock_data() {
        QTest::addColumn<QString>("markup");
        QTest::newRow("figure") << kFigure;
        QTest::newRow("PlantUML figure") << kUml;
        QTest::newRow("listing") << kListing;
        QTest::newRow("table") << kTable;
    }
    void typedAfterInsertGoesAfterTheBlock() {
        QFETCH(QString, markup);
        const QString first = QStringLiteral("<p id=\"a\">Uno</p>");
        load(first);
        caretIn(*ed, QStringLiteral("a"), -1);
        QVERIFY(ed->call(QStringLiteral("insertBlock"), {markup}).toBool());
        keys(*ed, {}, QStringLiteral("Texto"));
        QTRY_VERIFY2(ed->html().contains(QStringLiteral("Texto")), qPrintable(ed->html()));
        const QString html = ed->html();
        QVERIFY2(html.startsWith(first), qPrintable(html));
        const QString rest = html.mid(first.size()).trimmed();
        // The block is whole and the text comes after it, in a paragraph.
        const int textAt = rest.indexOf(QStringLiteral("Texto"));
        QVERIFY2(textAt > rest.indexOf(QStringLiteral("</table>")) && textAt > rest.indexOf(QStringLiteral("</pre>")) &&
                     textAt > rest.lastIndexOf(QStringLiteral("</div>")),
                 qPrintable(rest));
        QVERIFY2(rest.endsWith(QStringLiteral("<p>Texto</p>")), qPrintable(rest));
    }

    // A formula put in is drawn after it; what is typed next goes after the
    // drawing, and the formula and the text are both kept.
    void typedAfterFormulaKeepsBoth() {
        ed->setFormulaRenderer([](const QString&) {
            return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"></svg>");
        });
        load(QStringLiteral("<p id=\"a\">Uno</p>"));
        caretIn(*ed, QStringLiteral("a"), -1);
        QVERIFY(ed->call(QStringLiteral("insertBlock"), {QStringLiteral("<math><mi>x</mi></math>")}).toBool());
        ed->renderFormulas();
        QTRY_VERIFY(ed->evaluate(QStringLiteral("document.querySelectorAll('span.murelo-math').length")).toInt() == 1);
        keys(*ed, {}, QStringLiteral("Texto"));
        QTRY_COMPARE(ed->html(), QStringLiteral("<p id=\"a\">Uno<math><mi>x</mi></math>Texto</p>"));
        ed->setFormulaRenderer({});
    }

    // A plain table and a data table leave the caret after them too.
    void typedAfterTablesGoesAfterThem() {
        load(QStringLiteral("<p id=\"a\">Uno</p>"));
        caretIn(*ed, QStringLiteral("a"), -1);
        QVERIFY(ed->call(QStringLiteral("insertPlainTable"),
                         {"Tbn5", "width: 50%", "<tr><td>&nbsp;</td></tr>"}).toBool());
        keys(*ed, {}, QStringLiteral("Texto"));
        QTRY_VERIFY2(ed->html().endsWith(QStringLiteral("</table><p>Texto</p>")), qPrintable(ed->html()));
        // The caret's line keeps its text; the table goes after it.
        QVERIFY2(ed->html().startsWith(QStringLiteral("<p id=\"a\">Uno</p><table id=\"Tbn5\"")), qPrintable(ed->html()));
        QVERIFY(ed->html().contains(QStringLiteral("<td>&nbsp;</td>")));

        load(QStringLiteral("<p id=\"a\">Uno</p>"));
        caretIn(*ed, QStringLiteral("a"), -1);
        QVERIFY(ed->call(QStringLiteral("insertPendingTable")).toBool());
        QVERIFY(ed->call(QStringLiteral("replacePendingTable"), {kTable}).toBool());
        keys(*ed, {}, QStringLiteral("Texto"));
        QTRY_COMPARE(ed->html(), QStringLiteral("<p id=\"a\">Uno</p>") + kTable + "<p>Texto</p>");

        // A cancelled data table leaves the text as it was.
        load(QStringLiteral("<p id=\"a\">Uno</p>"));
        caretIn(*ed, QStringLiteral("a"), -1);
        QVERIFY(ed->call(QStringLiteral("insertPendingTable")).toBool());
        QVERIFY(ed->call(QStringLiteral("removePendingTable")).toBool());
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"a\">Uno</p>"));
    }

    // Return and the down arrow in a figure's caption or a table's caption
    // row (or its last row) go on in a paragraph after the block; the
    // caption stays one line; a paragraph after the block takes the down
    // arrow as usual.
    void keysLeaveFiguresAndTables_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("caretId");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString p = QStringLiteral("<p id=\"a\">Uno</p>");
        QTest::newRow("return at the end of a caption") << p + kFigure << "TiImg1" << -1 << "Return"
                                                        << p + kFigure + "<p>Texto</p>";
        QTest::newRow("return inside a caption") << p + kFigure << "TiImg1" << 1 << "Return"
                                                 << p + kFigure + "<p>Texto</p>";
        QTest::newRow("down at the end of a caption") << p + kUml << "TiUml2" << -1 << "Down"
                                                      << p + kUml + "<p>Texto</p>";
        QTest::newRow("return in a table's caption") << p + kTable << "tTb4" << -1 << "Return"
                                                     << p + kTable + "<p>Texto</p>";
        QTest::newRow("down in a table's last row") << p + kTable << "lTb4" << 2 << "Down"
                                                    << p + kTable + "<p>Texto</p>";
    }
    void keysLeaveFiguresAndTables() {
        QFETCH(QString, stored);
        QFETCH(QString, caretId);
        QFETCH(int, offset);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        load(stored);
        caretIn(*ed, caretId, offset);
        keys(*ed, {key}, QStringLiteral("Texto"));
        QTRY_COMPARE(ed->html(), expected);
    }

    // A listing inside a list item: what is typed right after the insert
    // follows it, and Return on the empty line after it goes on with the next
    // item; nothing empty stays behind.
    void listingInListItemLeftCleanly() {
        load(QStringLiteral("<ul><li id=\"i1\">Uno</li></ul>"));
        caretIn(*ed, QStringLiteral("i1"), -1);
        QVERIFY(ed->call(QStringLiteral("insertBlock"), {kListing}).toBool());
        keys(*ed, {}, QStringLiteral("Texto"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("Texto")));
        QString html = ed->html();
        QCOMPARE(html.count(QStringLiteral("<pre")), 1);
        QVERIFY2(html.indexOf(QStringLiteral("Texto")) > html.indexOf(QStringLiteral("</pre>")), qPrintable(html));

        load(QStringLiteral("<ul><li id=\"i1\">Uno") + kListing + "</li><li id=\"i2\">Dos</li></ul>");
        ed->evaluate(QStringLiteral("(function(){var t=document.querySelector('#PCO3 code>span').lastChild.previousSibling;"
                                    "var r=document.createRange();r.setStart(t,t.length);r.collapse(true);"
                                    "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
        // A new line, the listing left from it, the next item.
        keys(*ed, {QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")}, QStringLiteral("Texto"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("Texto")));
        html = ed->html();
        QCOMPARE(html.count(QStringLiteral("<pre")), 1);
        QVERIFY2(html.contains(QStringLiteral("</li><li>Texto</li><li id=\"i2\">Dos</li></ul>")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("<p><br></p>")) && !html.contains(QStringLiteral("<p></p>")),
                 qPrintable(html));
    }

    // Tab walks the cells (the caption row is no cell to fill), a new row
    // after the last cell; Shift+Tab goes back; the keyboard stays in the text.
    void tabWalksTheCells() {
        load(QStringLiteral("<p id=\"a\">Uno</p>") + kTable);
        caretIn(*ed, QStringLiteral("c1"), 0);
        keys(*ed, {}, QStringLiteral("a"));
        keys(*ed, {QStringLiteral("Tab")}, QStringLiteral("b"));
        keys(*ed, {QStringLiteral("Tab")}, QStringLiteral("c"));
        keys(*ed, {QStringLiteral("Tab")}, QStringLiteral("d"));
        keys(*ed, {QStringLiteral("Tab")}, QStringLiteral("e"));
        keys(*ed, {QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")}, QStringLiteral("C"));
        QTRY_COMPARE(ed->html(),
                     QStringLiteral("<p id=\"a\">Uno</p><table id=\"Tbn4\" class=\"Tbn4\" style=\"width: 50%\"><tbody>"
                                    "<tr><td id=\"c1\">a&nbsp;</td><td>b</td></tr><tr><td>C</td><td>d</td></tr>"
                                    "<tr><td>e</td><td>&nbsp;</td></tr><tr class=\"TitleList\"><td colspan=\"2\">"
                                    "<span style=\"font-weight:bold;\" id=\"lTb4\">Table [n].</span>"
                                    "<span id=\"tTb4\">Datos</span></td></tr></tbody></table>"));
        QVERIFY(keyTarget(*ed)->hasFocus());
        QCOMPARE(QApplication::focusWidget(), keyTarget(*ed));
    }

    // A click into an empty cell and typing: the cell holds what was typed,
    // not the no-break space it was made with nor a line break after it.
    void clickIntoEmptyCellReplacesIt() {
        load(QStringLiteral("<p id=\"a\">Uno</p>") + kTable);
        const QVariantList r = ed->evaluate(QStringLiteral(
            "(function(){var b=document.getElementById('c1').getBoundingClientRect();"
            "return [b.left + b.width / 2, b.top + b.height / 2];})()")).toList();
        QCOMPARE(r.size(), 2);
        const QPoint at(qRound(r.at(0).toDouble()), qRound(r.at(1).toDouble()));
        if (XSession::Inside()) {
            QVERIFY(XSession::Click(keyTarget(*ed)->mapToGlobal(at)));
        } else {
            QTest::mouseClick(keyTarget(*ed), Qt::LeftButton, Qt::NoModifier, at);
        }
        QTRY_VERIFY(ed->evaluate(QStringLiteral("!getSelection().isCollapsed")).toBool());
        keys(*ed, {}, QStringLiteral("a1"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("<td id=\"c1\">a1</td>")));
    }

    // Cells show light guide lines while the text is edited; the stored
    // markup does not change.
    void cellsShowGuideLines() {
        load(kTable);
        QCOMPARE(ed->evaluate(QStringLiteral("getComputedStyle(document.getElementById('c1')).outlineStyle")).toString(),
                 QStringLiteral("dashed"));
        QCOMPARE(ed->html(), kTable);
        ed->setReadOnly(true);
        QCOMPARE(ed->evaluate(QStringLiteral("getComputedStyle(document.getElementById('c1')).outlineStyle")).toString(),
                 QStringLiteral("none"));
        ed->setReadOnly(false);
    }

    // The indent commands and Tab nest a list item under the one before it,
    // and bring it back.
    void listItemsNest_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("caretId");
        QTest::addColumn<QStringList>("steps"); // "indent"/"outdent" commands or key names
        QTest::addColumn<QString>("expected");
        const QString list = QStringLiteral("<ul><li id=\"i1\">Uno</li><li id=\"i2\">Dos</li><li id=\"i3\">Tres</li></ul>");
        QTest::newRow("indent") << list << "i2" << QStringList{"indent"}
                                << "<ul><li id=\"i1\">Uno<ul><li id=\"i2\">Dos</li></ul></li><li id=\"i3\">Tres</li></ul>";
        QTest::newRow("tab") << list << "i2" << QStringList{"Tab"}
                             << "<ul><li id=\"i1\">Uno<ul><li id=\"i2\">Dos</li></ul></li><li id=\"i3\">Tres</li></ul>";
        QTest::newRow("indent and back") << list << "i2" << QStringList{"indent", "outdent"} << list;
        QTest::newRow("first item stays") << list << "i1" << QStringList{"indent", "Tab"} << list;
        QTest::newRow("numbered, two levels")
            << "<ol><li id=\"i1\">Uno</li><li id=\"i2\">Dos</li><li id=\"i3\">Tres</li></ol>" << "i3"
            << QStringList{"Tab", "Tab"} << "<ol><li id=\"i1\">Uno</li><li id=\"i2\">Dos<ol><li id=\"i3\">Tres</li></ol></li></ol>";
        QTest::newRow("back before a following sub-item")
            << "<ul><li id=\"i1\">Uno<ul><li id=\"i2\">Dos</li><li id=\"i3\">Tres</li></ul></li></ul>" << "i2"
            << QStringList{"shift+Tab"}
            << "<ul><li id=\"i1\">Uno</li><li id=\"i2\">Dos<ul><li id=\"i3\">Tres</li></ul></li></ul>";
    }
    void listItemsNest() {
        QFETCH(QString, stored);
        QFETCH(QString, caretId);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        load(stored);
        caretIn(*ed, caretId, 1);
        for (const QString& s : steps) {
            if (s == QLatin1String("indent") || s == QLatin1String("outdent")) ed->execCommand(s);
            else keys(*ed, {s});
        }
        QTRY_COMPARE(ed->html(), expected);
        QVERIFY(keyTarget(*ed)->hasFocus());
    }

    // Nothing goes in before the user has placed the caret: a load leaves it
    // at no place of the user's.
    void noCaretPlacedNoInsert() {
        load(QStringLiteral("<p id=\"a\">Uno</p>"));
        QVERIFY(!ed->hasCurrentElement());
        caretIn(*ed, QStringLiteral("a"), 1);
        QVERIFY(ed->hasCurrentElement());
    }
};

int main(int argc, char** argv) { return RunOffscreenAndUnderX<TestEditorBlocks>(argc, argv); }

#include "tst_editor_blocks.moc"
