// Undo and redo in the section editor, with real keys in a real web view:
// every change is a step that Ctrl+Z takes back and Ctrl+Shift+Z brings
// again, whether it was typed or made by a command of ours (delete element,
// inserts, the keys around tables and figures); a command takes back only
// itself, never the typing before it. A pasted copy of a figure or table is
// reported with the id it came with, and takes the new number it is given.
// The keys are pressed offscreen and then once more through a private X
// server with a window manager.
#include "platform/HtmlEd.h"
#include "support/EditorKeys.h"
#include "support/KeyTestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A figure whose picture has a size of its own (its file is missing), so that it can be clicked.
const QString kFigure = QStringLiteral(
    "<div class=\"divImg\"><img alt=\"Dos\" class=\"respImg\" id=\"Img1\" src=\"/no/I00001.png\" width=\"120\" "
    "height=\"60\"><div class=\"footImg\"><span id=\"FgImg1\" style=\"font-weight:bold;\">Fig [n].</span>"
    "<span id=\"TiImg1\">Dos</span></div></div>");
const QString kTable = QStringLiteral(
    "<table id=\"Tbn4\" class=\"Tbn4\" style=\"width: 50%\"><tbody><tr><td id=\"c1\">uno</td><td id=\"c2\">dos</td>"
    "<td id=\"c3\">tres</td></tr><tr class=\"TitleList\"><td colspan=\"3\"><span style=\"font-weight:bold;\" "
    "id=\"lTb4\">Table [n].</span><span id=\"tTb4\">Datos</span></td></tr></tbody></table>");

QWidget* keyTarget(HtmlEd& ed) { return EditorKeyTarget(&ed); }

// A section whose blocks nest: all of it inside one <div>, as some manuals come.
const QString kNested = QStringLiteral(
    "<div class=\"manual\"><h2 id=\"h\">Título</h2><p id=\"a\">Uno <b>dos</b> tres</p><div id=\"inner\">"
    "<p id=\"b\">Cuatro</p><ul><li id=\"c\">cinco</li><li id=\"e\">seis</li></ul></div><p id=\"d\">Siete</p>"
    "</div><p id=\"z\">Fin</p>");

// The selection from character `from` of the element with id `start` to
// character `to` of the element with id `end` (counted over their texts);
// end empty: collapsed.
void selectText(HtmlEd& ed, const QString& start, int from, const QString& end = {}, int to = 0) {
    ed.evaluate(QStringLiteral(
                    "(function(){function at(id,o){var w=document.createTreeWalker(document.getElementById(id),"
                    "NodeFilter.SHOW_TEXT);var t,last=null;while((t=w.nextNode())){last=t;if(o<=t.length)return[t,o];"
                    "o-=t.length;}return[last,last.length];}var r=document.createRange();var s=at('%1',%2);"
                    "r.setStart(s[0],s[1]);if('%3'){var e=at('%3',%4);r.setEnd(e[0],e[1]);}else r.collapse(true);"
                    "var sel=getSelection();sel.removeAllRanges();sel.addRange(r);document.body.focus();return 1;})()")
                    .arg(start)
                    .arg(from)
                    .arg(end)
                    .arg(to));
}

// Where the selection is: its ends as child indexes from the body, and offsets.
QString selectionPlace(HtmlEd& ed) {
    return ed.evaluate(QStringLiteral(
                           "(function(){function path(n){var p=[];while(n&&n!==document.body){"
                           "p.unshift(Array.prototype.indexOf.call(n.parentNode.childNodes,n));n=n.parentNode;}"
                           "return p.join('.');}var s=getSelection();if(!s.rangeCount)return'none';var r=s.getRangeAt(0);"
                           "return path(r.startContainer)+':'+r.startOffset+'-'+path(r.endContainer)+':'+r.endOffset;})()"))
        .toString();
}

// One press of a key as xdotool names it ("ctrl+shift+z"); it reaches the page on its own time.
void press(HtmlEd& ed, const QString& key) {
    QVERIFY(PressEditorKey(&ed, key));
    ed.evaluate(QStringLiteral("0"));
}

void type(HtmlEd& ed, const QString& text) {
    QVERIFY(TypeInEditor(&ed, text));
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

// A click with the mouse on the middle of the element with the id.
void clickOn(HtmlEd& ed, const QString& id) {
    // Measured once every picture is done loading (or failing to): the boxes are final then.
    QTRY_VERIFY(ed.evaluate(QStringLiteral("Array.prototype.every.call(document.images,function(i){return i.complete;})"))
                    .toBool());
    const QVariantList r = ed.evaluate(QStringLiteral(
        "(function(){var b=document.getElementById('%1').getBoundingClientRect();"
        "return [b.left + b.width / 2, b.top + b.height / 2];})()").arg(id)).toList();
    QCOMPARE(r.size(), 2);
    const QPoint at(qRound(r.at(0).toDouble()), qRound(r.at(1).toDouble()));
    // The click reaches the page on its own time: done once the page has seen it.
    ed.evaluate(QStringLiteral("window.testClicked=false;document.addEventListener('click',"
                               "function(){window.testClicked=true;},{once:true,capture:true});1"));
    if (XSession::Inside()) QVERIFY(XSession::Click(keyTarget(ed)->mapToGlobal(at)));
    else QTest::mouseClick(keyTarget(ed), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY(ed.evaluate(QStringLiteral("window.testClicked")).toBool());
}

// Waits until the clipboard holds markup with this text (a copy through X arrives on its own time).
void clipboardHolds(const QString& text) {
    QTRY_VERIFY(QGuiApplication::clipboard()->mimeData() &&
                QGuiApplication::clipboard()->mimeData()->html().contains(text));
}
} // namespace

class TestEditorUndo : public QObject {
    Q_OBJECT
    HtmlEd* ed = nullptr;

    // Loads html; gives the editor's text as it shows it.
    QString load(const QString& html) {
        ed->loadHtml(html, false);
        ed->evaluate(QStringLiteral("1"));
        ed->activateWindow();
        ed->setFocus();
        [&] { QTRY_VERIFY(keyTarget(*ed)->hasFocus()); }();
        return ed->html();
    }

    // Ctrl+Z gives before, Ctrl+Shift+Z after, and once more.
    void undoRedo(const QString& before, const QString& after) {
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), before);
        press(*ed, QStringLiteral("ctrl+shift+z"));
        QTRY_COMPARE(ed->html(), after);
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), before);
    }

private slots:
    void initTestCase() {
        ed = new HtmlEd;
        // The program's own copies say whose items they hold.
        ed->setItemProject(1);
        ed->resize(800, 600);
        ed->show();
        ed->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ed));
        QVERIFY(ed->waitReady());
    }
    void cleanupTestCase() { delete ed; }

    // Delete element takes what is picked or under the caret, leaves sound
    // markup behind (a figure goes whole; a cell is emptied, the row keeps
    // its columns), and Ctrl+Z brings it back.
    void deleteElementIsUndone_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("target"); // the element with this id is clicked ("click:") or holds the caret
        QTest::addColumn<QString>("expected");
        const QString a = QStringLiteral("<p id=\"a\">Uno</p>"), b = QStringLiteral("<p id=\"b\">Tres</p>");
        QTest::newRow("paragraph") << a + b << "b" << a;
        QTest::newRow("figure's picture") << a + kFigure + b << "click:Img1" << a + b;
        // A caption's title alone goes as the element picked; the figure keeps its picture and number.
        QString untitled = kFigure;
        untitled.remove(QStringLiteral("<span id=\"TiImg1\">Dos</span>"));
        QTest::newRow("figure's caption title") << a + kFigure + b << "click:TiImg1" << a + untitled + b;
        QString emptied = kTable;
        emptied.replace(QStringLiteral("<td id=\"c2\">dos</td>"), QStringLiteral("<td id=\"c2\">&nbsp;</td>"));
        QTest::newRow("table cell") << a + kTable << "c2" << a + emptied;
    }
    void deleteElementIsUndone() {
        QFETCH(QString, stored);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        const QString shown = load(stored);
        if (target.startsWith(QLatin1String("click:"))) clickOn(*ed, target.mid(6));
        else caretIn(*ed, target, 1);
        QVERIFY(ed->deleteSelected());
        QCOMPARE(ed->html(), expected);
        undoRedo(shown, expected);
    }

    // An insert is one step: Ctrl+Z takes it back and leaves the sentence
    // typed before it; two more Ctrl+Z take the sentence back too.
    void insertIsItsOwnStep_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("figure") << "figure";
        QTest::newRow("plain table") << "plain table";
        QTest::newRow("data table") << "data table";
        QTest::newRow("tag") << "tag";
        QTest::newRow("bold") << "bold";
    }
    void insertIsItsOwnStep() {
        QFETCH(QString, command);
        const QString shown = load(QStringLiteral("<p id=\"a\">Uno</p>"));
        caretIn(*ed, QStringLiteral("a"), -1);
        type(*ed, QStringLiteral(" dos tres"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("Uno dos tres")));
        const QString typed = ed->html();
        if (command == QLatin1String("figure")) {
            QVERIFY(ed->call(QStringLiteral("insertBlock"), {kFigure}).toBool());
        } else if (command == QLatin1String("plain table")) {
            QVERIFY(ed->call(QStringLiteral("insertPlainTable"), {"Tbn5", "width: 50%", "<tr><td>&nbsp;</td></tr>"})
                        .toBool());
        } else if (command == QLatin1String("data table")) {
            QVERIFY(ed->call(QStringLiteral("insertPendingTable")).toBool());
            QVERIFY(ed->call(QStringLiteral("replacePendingTable"), {kTable}).toBool());
        } else if (command == QLatin1String("tag")) {
            QVERIFY(ed->insertText(QStringLiteral("[##]")));
            ed->call(QStringLiteral("moveCaret"), {-2});
        } else {
            ed->evaluate(QStringLiteral("(function(){var r=document.createRange();"
                                        "r.selectNodeContents(document.getElementById('a'));var s=getSelection();"
                                        "s.removeAllRanges();s.addRange(r);return 1;})()"));
            QVERIFY(ed->execCommand(QStringLiteral("bold")));
        }
        const QString inserted = ed->html();
        QVERIFY(inserted != typed);
        undoRedo(typed, inserted);
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), shown);
    }

    // A data table whose dialog was cancelled leaves no step: the next
    // Ctrl+Z takes back the typing.
    void cancelledInsertMakesNoStep() {
        const QString shown = load(QStringLiteral("<p id=\"a\">Uno</p>"));
        caretIn(*ed, QStringLiteral("a"), -1);
        type(*ed, QStringLiteral(" dos"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("Uno dos")));
        QVERIFY(ed->call(QStringLiteral("insertPendingTable")).toBool());
        QVERIFY(ed->call(QStringLiteral("removePendingTable")).toBool());
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), shown);
    }

    // The keys our page handles itself (Tab after the last cell makes a row,
    // Return in a caption starts a paragraph after the figure) are steps too.
    void pageKeysAreSteps_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("caretId");
        QTest::addColumn<QString>("key");
        QTest::newRow("tab after the last cell") << kTable << "c3" << "Tab";
        QTest::newRow("return in a caption") << kFigure << "TiImg1" << "Return";
    }
    void pageKeysAreSteps() {
        QFETCH(QString, stored);
        QFETCH(QString, caretId);
        QFETCH(QString, key);
        const QString shown = load(stored);
        caretIn(*ed, caretId, -1);
        press(*ed, key);
        QTRY_VERIFY(ed->html() != shown);
        const QString changed = ed->html();
        undoRedo(shown, changed);
    }

    // The browser's own edits, however they rebuild the blocks around the
    // caret (splitting, joining, deleting across nested blocks), are taken
    // back to the very text and caret before them and brought again to the
    // text and caret after them.
    void browserEditsUndoneExactly_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("end"); // "": a caret, no selection
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("key");  // pressed first ("" none)
        QTest::addColumn<QString>("text"); // then typed ("" none)
        QTest::newRow("return in bold text, then typing") << "a" << 5 << "" << 0 << "Return" << "Nuevo";
        QTest::newRow("backspace joins a nested paragraph to the one before")
            << "b" << 0 << "" << 0 << "BackSpace" << "";
        QTest::newRow("delete across nested blocks") << "a" << 2 << "c" << 3 << "Delete" << "";
        QTest::newRow("typing over a selection across blocks") << "h" << 3 << "d" << 2 << "" << "Otro";
        QTest::newRow("return in a list item") << "c" << 2 << "" << 0 << "Return" << "";
        QTest::newRow("bold over a selection") << "a" << 0 << "b" << 3 << "ctrl+b" << "";
    }
    void browserEditsUndoneExactly() {
        QFETCH(QString, start);
        QFETCH(int, from);
        QFETCH(QString, end);
        QFETCH(int, to);
        QFETCH(QString, key);
        QFETCH(QString, text);
        const QString shown = load(kNested);
        selectText(*ed, start, from, end, to);
        const QString placeBefore = selectionPlace(*ed);
        if (!key.isEmpty()) {
            press(*ed, key);
            QTRY_VERIFY(ed->html() != shown);
        }
        if (!text.isEmpty()) {
            type(*ed, text);
            QTRY_VERIFY(ed->html().contains(text));
        }
        const QString edited = ed->html();
        QVERIFY(edited != shown);
        const QString placeAfter = selectionPlace(*ed);
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), shown);
        QCOMPARE(selectionPlace(*ed), placeBefore);
        press(*ed, QStringLiteral("ctrl+shift+z"));
        QTRY_COMPARE(ed->html(), edited);
        QCOMPARE(selectionPlace(*ed), placeAfter);
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), shown);
    }

    // An edit, its undo and its redo cost what they change, however large
    // the section and however deeply its blocks nest: the text is never
    // written out whole, and the nodes around the change stay the very same
    // nodes (nothing else is laid out or loaded again).
    void editCostsWhatItChanges_data() {
        QTest::addColumn<bool>("deleteElement"); // else a key typed after the caret moved
        QTest::newRow("typing") << false;
        QTest::newRow("delete element") << true;
    }
    void editCostsWhatItChanges() {
        QFETCH(bool, deleteElement);
        QString paragraphs;
        for (int i = 1; i <= 400; ++i)
            paragraphs += QStringLiteral("<p id=\"p%1\">Párrafo %1 con <b>negrita</b> y texto.</p>").arg(i);
        const QString shown = load(QStringLiteral("<div class=\"manual\"><div id=\"part\">") + paragraphs +
                                   QStringLiteral("</div></div><p id=\"z\">Fin</p>"));
        // The characters written out as markup by the page's script, from now on.
        ed->evaluate(QStringLiteral(
            "(function(){window.testWritten=0;window.testKeep=[document.querySelector('div.manual'),"
            "document.getElementById('part'),document.getElementById('p199'),document.getElementById('p201'),"
            "document.getElementById('z')];['outerHTML','innerHTML'].forEach(function(name){"
            "var d=Object.getOwnPropertyDescriptor(Element.prototype,name);window['testOwn'+name]=d;"
            "Object.defineProperty(Element.prototype,name,{configurable:true,set:d.set,"
            "get:function(){var v=d.get.call(this);window.testWritten+=v.length;return v;}});});return 1;})()"));
        const auto written = [this] {
            return ed->evaluate(QStringLiteral("(function(){var n=window.testWritten;window.testWritten=0;return n;})()"))
                .toInt();
        };
        const auto sameNodes = [this] {
            return ed->evaluate(QStringLiteral(
                       "window.testKeep[0]===document.querySelector('div.manual')&&"
                       "window.testKeep[1]===document.getElementById('part')&&"
                       "window.testKeep[2]===document.getElementById('p199')&&"
                       "window.testKeep[3]===document.getElementById('p201')&&"
                       "window.testKeep[4]===document.getElementById('z')"))
                .toBool();
        };
        const QString p200 = QStringLiteral("(function(){var p=document.getElementById('p200');"
                                            "return p?p.textContent.slice(0,8):'';})()");
        selectText(*ed, QStringLiteral("p200"), 3);
        const QString placeBefore = selectionPlace(*ed);
        written();
        if (deleteElement) {
            QVERIFY(ed->deleteSelected());
        } else {
            type(*ed, QStringLiteral("x"));
            QTRY_COMPARE(ed->evaluate(p200).toString(), QStringLiteral("Párxrafo"));
        }
        QVERIFY(ed->evaluate(p200).toString() != QStringLiteral("Párrafo "));
        const int editWritten = written();
        const QString edited = ed->html();
        const QString placeAfter = selectionPlace(*ed);
        written();
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->evaluate(p200).toString(), QStringLiteral("Párrafo "));
        const int undoWritten = written();
        QCOMPARE(ed->html(), shown);
        QCOMPARE(selectionPlace(*ed), placeBefore);
        written();
        press(*ed, QStringLiteral("ctrl+shift+z"));
        QTRY_VERIFY(ed->evaluate(p200).toString() != QStringLiteral("Párrafo "));
        const int redoWritten = written();
        QCOMPARE(ed->html(), edited);
        QCOMPARE(selectionPlace(*ed), placeAfter);
        const bool nodesKept = sameNodes();
        ed->evaluate(QStringLiteral("(function(){['outerHTML','innerHTML'].forEach(function(name){"
                                    "Object.defineProperty(Element.prototype,name,window['testOwn'+name]);});return 1;})()"));
        // The section is about 25,000 characters; a paragraph about 60.
        const int limit = 1000;
        QVERIFY2(editWritten < limit, qPrintable(QString::number(editWritten)));
        QVERIFY2(undoWritten < limit, qPrintable(QString::number(undoWritten)));
        QVERIFY2(redoWritten < limit, qPrintable(QString::number(redoWritten)));
        QVERIFY(nodesKept);
    }

    // The history keeps the last 200 steps: the oldest go, the rest are
    // taken back and brought again in order.
    void keepsTheLast200Steps() {
        load(QStringLiteral("<p id=\"a\">Uno</p>"));
        selectText(*ed, QStringLiteral("a"), 3);
        QVERIFY(ed->evaluate(QStringLiteral("(function(){for(var i=0;i<205;i++)murelo.insertText(String(i%10));"
                                            "return 1;})()"))
                    .toBool());
        const QString all = ed->html();
        QVERIFY(all.contains(QStringLiteral("Uno0123456789")));
        const QString walk = QStringLiteral("(function(){var n=0;while(mureloHistory.%1())n++;return n;})()");
        QCOMPARE(ed->evaluate(walk.arg(QStringLiteral("undo"))).toInt(), 200);
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"a\">Uno01234</p>"));
        QCOMPARE(ed->evaluate(walk.arg(QStringLiteral("redo"))).toInt(), 200);
        QCOMPARE(ed->html(), all);
    }

    // What the page changes by itself between steps (a formula's drawing,
    // which comes after the formula) goes and comes back with the steps
    // around it.
    void changesBetweenStepsFollowTheirStep() {
        ed->setFormulaRenderer([](const QString&) {
            return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"></svg>");
        });
        const QString drawings = QStringLiteral("document.querySelectorAll('span.murelo-math').length");
        const QString shown = load(kNested);
        selectText(*ed, QStringLiteral("b"), 6);
        QVERIFY(ed->call(QStringLiteral("insertBlock"), {QStringLiteral("<math><mi>x</mi></math>")}).toBool());
        ed->renderFormulas();
        QTRY_COMPARE(ed->evaluate(drawings).toInt(), 1);
        const QString withFormula = ed->html();
        type(*ed, QStringLiteral("Ocho"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("Ocho")));
        const QString typed = ed->html();
        ed->setFormulaRenderer({});
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), withFormula);
        QCOMPARE(ed->evaluate(drawings).toInt(), 1);
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), shown);
        QCOMPARE(ed->evaluate(drawings).toInt(), 0);
        press(*ed, QStringLiteral("ctrl+shift+z"));
        QTRY_COMPARE(ed->html(), withFormula);
        QCOMPARE(ed->evaluate(drawings).toInt(), 1);
        press(*ed, QStringLiteral("ctrl+shift+z"));
        QTRY_COMPARE(ed->html(), typed);
    }

    // A loaded text has nothing to take back: Ctrl+Z after a load leaves it.
    void loadIsNoStep() {
        load(QStringLiteral("<p id=\"a\">Uno</p>"));
        caretIn(*ed, QStringLiteral("a"), -1);
        type(*ed, QStringLiteral("x"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("Unox")));
        const QString shown = load(QStringLiteral("<p id=\"b\">Otro</p>"));
        caretIn(*ed, QStringLiteral("b"), -1);
        press(*ed, QStringLiteral("ctrl+z"));
        QTest::qWait(200);
        QCOMPARE(ed->html(), shown);
    }

    // A figure copied and pasted with the keys is reported with the id it
    // came with; the number it is given goes to its picture and caption
    // parts, and the original keeps its own. Ctrl+Z takes the paste back.
    void pastedFigureTakesItsNumber() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString svg = dir.filePath(QStringLiteral("U00002.svg"));
        QFile f(svg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"40\"><rect width=\"80\" height=\"40\"/></svg>");
        f.close();
        const QString figure = QStringLiteral(
            "<div class=\"divImg\"><img alt=\"Flujo\" class=\"respImg\" id=\"Uml2\" src=\"%1\">"
            "<div class=\"footImg\"><span id=\"FgUml2\" style=\"font-weight:bold;\">Fig [n].</span>"
            "<span id=\"TiUml2\">Flujo</span></div></div>").arg(svg);
        const QString shown = load(QStringLiteral("<p id=\"a\">Uno</p>") + figure + "<p id=\"z\">Fin</p>");
        ed->evaluate(QStringLiteral("(function(){var r=document.createRange();"
                                    "r.selectNode(document.querySelector('div.divImg'));var s=getSelection();"
                                    "s.removeAllRanges();s.addRange(r);document.body.focus();return 1;})()"));
        QGuiApplication::clipboard()->clear();
        press(*ed, QStringLiteral("ctrl+c"));
        clipboardHolds(QStringLiteral("Uml2"));
        caretIn(*ed, QStringLiteral("z"), -1);
        QSignalSpy pasted(ed, &HtmlEd::itemsPasted);
        press(*ed, QStringLiteral("ctrl+v"));
        QTRY_COMPARE(pasted.count(), 1);
        const auto items = pasted.at(0).at(0).value<QList<HtmlEd::PastedItem>>();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].id, QStringLiteral("Uml2"));
        QVERIFY(items[0].repeated);
        QCOMPARE(items[0].src, svg);
        const QString copyFile = dir.filePath(QStringLiteral("U00009.svg"));
        QVERIFY(QFile::copy(svg, copyFile));
        QVERIFY(ed->renamePasted(items[0].token, 9, copyFile));
        const QString html = ed->html();
        for (const char* id : {"Uml2", "FgUml2", "TiUml2", "Uml9", "FgUml9", "TiUml9"})
            QVERIFY2(html.count(QStringLiteral("id=\"%1\"").arg(QLatin1String(id))) == 1, qPrintable(id + (": " + html)));
        // The copy is a whole figure of its own, after the paragraph, without the page's computed style.
        QVERIFY2(html.endsWith(QStringLiteral("<p id=\"z\">Fin</p><div class=\"divImg\"><img alt=\"Flujo\" "
                                              "class=\"respImg\" id=\"Uml9\" src=\"%1\"><div class=\"footImg\">"
                                              "<span id=\"FgUml9\" style=\"font-weight:bold;\">Fig [n].</span>"
                                              "<span id=\"TiUml9\">Flujo</span></div></div><p><br></p>")
                                   .arg(copyFile)),
                 qPrintable(html));
        QVERIFY2(html.indexOf(QStringLiteral("id=\"Uml2\"")) < html.indexOf(QStringLiteral("id=\"Uml9\"")), qPrintable(html));
        press(*ed, QStringLiteral("ctrl+z"));
        QTRY_COMPARE(ed->html(), shown);
    }

    // A picked picture cut with the keys takes its whole figure (no caption
    // is left behind), and pasted it comes back whole, keeping its id.
    void cutPickedPictureTakesWholeFigure() {
        const QString p = QStringLiteral("<p id=\"a\">Uno</p>"), z = QStringLiteral("<p id=\"z\">Fin</p>");
        load(p + kFigure + z);
        clickOn(*ed, QStringLiteral("Img1"));
        press(*ed, QStringLiteral("ctrl+x"));
        QTRY_COMPARE(ed->html(), p + z);
        caretIn(*ed, QStringLiteral("z"), -1);
        QSignalSpy pasted(ed, &HtmlEd::itemsPasted);
        press(*ed, QStringLiteral("ctrl+v"));
        QTRY_COMPARE(pasted.count(), 1);
        const auto items = pasted.at(0).at(0).value<QList<HtmlEd::PastedItem>>();
        QCOMPARE(items.size(), 1);
        QVERIFY(!items[0].repeated);
        QCOMPARE(ed->html(), p + z + kFigure + "<p><br></p>");
    }

    // Markup dropped from another program goes in cleaned, without the ids
    // of our items, and reports no item; a drop that carries the program's
    // own record of this run reports its items, one with another run's mark
    // (or none) does not.
    void droppedMarkup_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<int>("reported");
        const QString foreign = QStringLiteral(
            "<img id=\"Img1\" src=\"x.png\" onerror=\"alert(1)\"><a href=\" javascript:alert(2)\">l</a>"
            "<iframe src=\"file:///etc/passwd\"></iframe><b>MARCA</b>");
        const QStringList bad{"onerror", "javascript", "<iframe", "id=\"Img1\""};
        QTest::newRow("foreign") << foreign << QString() << QStringList{"<img src=\"x.png\">", "<a>l</a>"} << bad << 0;
        // The program's own copy is cleaned the same way (an older text may hold what a paste brought).
        QTest::newRow("own copy, cleaned") << foreign << HtmlEd::RunToken() << QStringList{"<a>l</a>", "id=\"Img1\""}
                                           << QStringList{"onerror", "javascript", "<iframe"} << 1;
        QTest::newRow("own copy") << kFigure + "<p>MARCA</p>" << HtmlEd::RunToken()
                                  << QStringList{"id=\"Img1\"", "id=\"FgImg1\""} << QStringList() << 1;
        QTest::newRow("copy of another run") << kFigure + "<p>MARCA</p>" << QString(32, QLatin1Char('0'))
                                             << QStringList{"Dos"} << QStringList{"id=\"Img1\""} << 0;
    }
    void droppedMarkup() {
        QFETCH(QString, html);
        QFETCH(QString, token);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        QFETCH(int, reported);
        load(QStringLiteral("<p id=\"a\">Uno</p><p id=\"z\">Fin</p>"));
        QSignalSpy pasted(ed, &HtmlEd::itemsPasted);
        const QJsonObject record{{"token", token}, {"project", 1}, {"items", QJsonArray{"Img1"}}};
        const QString args = QString::fromUtf8(QJsonDocument(QJsonArray{
            html, token.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))})
                                                   .toJson(QJsonDocument::Compact));
        QVERIFY(ed->evaluate(QStringLiteral(
                    "(function(html,rec){var z=document.getElementById('z');var b=z.getBoundingClientRect();"
                    "var dt=new DataTransfer();dt.setData('text/html',html);"
                    "if(rec)dt.setData('application/x-murelo-items',rec);"
                    "var e=new DragEvent('drop',{bubbles:true,cancelable:true,clientX:b.left+2,"
                    "clientY:b.top+b.height/2,dataTransfer:dt});z.dispatchEvent(e);return e.defaultPrevented;})"
                    ".apply(null,%1)").arg(args)).toBool());
        QTRY_VERIFY(ed->html().contains(QStringLiteral("MARCA")));
        QTest::qWait(200);
        const QString now = ed->html();
        for (const QString& e : expected) QVERIFY2(now.contains(e), qPrintable(e + " not in " + now));
        for (const QString& a : absent) QVERIFY2(!now.contains(a), qPrintable(a + " in " + now));
        QCOMPARE(pasted.count(), reported);
        if (reported) {
            const auto items = pasted.at(0).at(0).value<QList<HtmlEd::PastedItem>>();
            QCOMPARE(items.size(), 1);
            QCOMPARE(items[0].id, QStringLiteral("Img1"));
            QCOMPARE(items[0].project, 1);
        }
    }
};

int main(int argc, char** argv) {
    qRegisterMetaType<QList<HtmlEd::PastedItem>>();
    return RunOffscreenAndUnderX<TestEditorUndo>(argc, argv);
}

#include "tst_editor_undo.moc"
