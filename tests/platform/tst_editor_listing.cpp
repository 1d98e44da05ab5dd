// Code listings in the section editor, with real keys in a real web view:
// the caret always gets out of a listing, and nothing inserted lands in one.
#include "platform/HtmlEd.h"

#include <QtTest>

namespace {
const QString kListing = QStringLiteral("<pre class=\"Code\" id=\"PCO1\">a = 1\nb = 2</pre>");

QWidget* keyTarget(HtmlEd& ed) {
    return ed.focusProxy() ? ed.focusProxy() : &ed;
}

// The caret at a character offset of the listing's text (-1: its end).
void caretInListing(HtmlEd& ed, int offset) {
    ed.setFocus();
    ed.evaluate(QStringLiteral(
                    "(function(){var t=document.getElementById('PCO1').firstChild;var o=%1<0?t.length:%1;"
                    "var r=document.createRange();r.setStart(t,o);r.collapse(true);var s=getSelection();"
                    "s.removeAllRanges();s.addRange(r);document.body.focus();return true;})()")
                    .arg(offset));
}

// Keys reach the page on their own time: a round trip lets them arrive.
void keys(HtmlEd& ed, const QList<int>& list, const QString& text = QString()) {
    for (int k : list)
        QTest::keyClick(keyTarget(ed), Qt::Key(k));
    if (!text.isEmpty()) QTest::keyClicks(keyTarget(ed), text);
    ed.evaluate(QStringLiteral("0"));
    QTest::qWait(30);
}
} // namespace

class TestEditorListing : public QObject {
    Q_OBJECT
    HtmlEd* ed = nullptr;

    void load(const QString& html) {
        ed->loadHtml(html, false);
        ed->evaluate(QStringLiteral("1"));
    }

private slots:
    void initTestCase() {
        ed = new HtmlEd;
        ed->resize(800, 600);
        ed->show();
        QVERIFY(ed->waitReady());
    }
    void cleanupTestCase() { delete ed; }

    // Enter inside a listing adds a line to it; Enter on its empty last line
    // and the down arrow on its last line go on in a paragraph after it.
    void keysAtListing_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected");
        const QString pre = QStringLiteral("<pre class=\"Code\" id=\"PCO1\">");
        QTest::newRow("enter twice at the end") << kListing << -1 << QList<int>{Qt::Key_Return, Qt::Key_Return}
                                                << pre + "a = 1\nb = 2</pre><p>Texto</p>";
        QTest::newRow("enter then text stays in the listing")
            << kListing << -1 << QList<int>{Qt::Key_Return} << pre + "a = 1\nb = 2\nTexto</pre>";
        QTest::newRow("enter in the middle splits the line, not the listing")
            << kListing << 5 << QList<int>{Qt::Key_Return} << pre + "a = 1\nTexto\nb = 2</pre>";
        QTest::newRow("down arrow on the last line") << kListing << 7 << QList<int>{Qt::Key_Down}
                                                     << pre + "a = 1\nb = 2</pre><p>Texto</p>";
        QTest::newRow("down arrow before a figure")
            << kListing + "<div class=\"figure\"><img src=\"x.png\"></div>" << -1 << QList<int>{Qt::Key_Down}
            << pre + "a = 1\nb = 2</pre><p>Texto</p><div class=\"figure\"><img src=\"x.png\"></div>";
        QTest::newRow("down arrow into the next paragraph")
            << kListing + "<p id=\"n\">Si</p>" << -1 << QList<int>{Qt::Key_Down}
            << pre + "a = 1\nb = 2</pre><p id=\"n\">SiTexto</p>";
    }
    void keysAtListing() {
        QFETCH(QString, stored);
        QFETCH(int, offset);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        load(stored);
        caretInListing(*ed, offset);
        ::keys(*ed, keys, QStringLiteral("Texto"));
        QTRY_COMPARE(ed->html(), expected);
        QCOMPARE(ed->html().count(QStringLiteral("<pre")), 1);
    }

    // Insert commands run with the caret inside a listing put their block (or
    // an inline item in a paragraph of its own) after it; a line just typed
    // into the listing stays there.
    void insertWithCaretInListing_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("after");
        QTest::newRow("figure") << "<div class=\"figure\" id=\"FIG1\"><img src=\"f.png\"></div>"
                                << "<div class=\"figure\" id=\"FIG1\"><img src=\"f.png\"></div>";
        QTest::newRow("formula") << "<math><mi>x</mi></math>" << "<p><math><mi>x</mi></math></p>";
        QTest::newRow("second listing") << "<pre class=\"Code\" id=\"PCO2\">c</pre>"
                                        << "<pre class=\"Code\" id=\"PCO2\">c</pre>";
    }
    void insertWithCaretInListing() {
        QFETCH(QString, markup);
        QFETCH(QString, after);
        load(kListing + "<p id=\"z\">Fin</p>");
        caretInListing(*ed, -1);
        keys(*ed, {Qt::Key_Return}, QStringLiteral("c = 3"));
        QTRY_VERIFY(ed->html().contains(QStringLiteral("b = 2\nc = 3")));
        QVERIFY(ed->call(QStringLiteral("insertBlock"), {markup}).toBool());
        QCOMPARE(ed->html(), QStringLiteral("<pre class=\"Code\" id=\"PCO1\">a = 1\nb = 2\nc = 3</pre>") + after +
                                 "<p id=\"z\">Fin</p>");
    }

    // A formula not drawn yet shows its markup, which takes the caret: what
    // is inserted there goes after the formula, never into it.
    void insertWithCaretInFormula() {
        load(QStringLiteral("<p id=\"p\">Sea <math><mi>E</mi><mn>2</mn></math> fin</p>"));
        ed->setFocus();
        ed->evaluate(QStringLiteral("(function(){var t=document.querySelector('mn').firstChild;var r=document.createRange();"
                                    "r.setStart(t,1);r.collapse(true);var s=getSelection();s.removeAllRanges();"
                                    "s.addRange(r);return true;})()"));
        QVERIFY(ed->call(QStringLiteral("insertBlock"), {QStringLiteral("<math><mi>x</mi></math>")}).toBool());
        QCOMPARE(ed->html(), QStringLiteral("<p id=\"p\">Sea <math><mi>E</mi><mn>2</mn></math><math><mi>x</mi></math> fin</p>"));
    }

    // A plain table asked for inside a listing comes after it; the listing
    // never moves into the table's first cell. The caret goes on after the table.
    void plainTableAfterListing() {
        load(kListing);
        caretInListing(*ed, 3);
        QVERIFY(ed->call(QStringLiteral("insertPlainTable"), {"TBN1", "width:50%", "<tr><td>&nbsp;</td></tr>"})
                    .toBool());
        QCOMPARE(ed->html(), kListing + "<table id=\"TBN1\" class=\"TBN1\" style=\"width:50%\"><tbody><tr>"
                                        "<td>&nbsp;</td></tr></tbody></table><p><br></p>");
    }
};

QTEST_MAIN(TestEditorListing)
#include "tst_editor_listing.moc"
