// The print preview of an HTML document: window, view menu texts, pages shown
// in each mode, and an engine that cannot run.
#include "editors/shared/HtPrintPreview.h"
#include "editors/shared/UTestInfo.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

class TestHtPreview : public QObject {
    Q_OBJECT
private:
    // Only entries 13 to 18 are filled, holding the six view menu texts in menu order; the other
    // entries stay empty.
    QStringList lng() const {
        QStringList l(19);
        const char* texts[] = {"Ajustar", "Columnas", "Páginas", "Continuo", "Ancho", "Dos"};
        for (int i = 0; i < 6; ++i)
            l[13 + i] = QString::fromUtf8(texts[i]);
        return l;
    }

private slots:
    void windowAndTexts() {
        // The title and the initial size come straight from the constructor, and the view actions
        // carry entries 13 to 18 in order.
        THtPrintPreview w("<p>x</p>", lng(), {}, "Proyecto Alfa", 1200, 800);
        QCOMPARE(w.windowTitle(), QStringLiteral("Proyecto Alfa"));
        QCOMPARE(w.size(), QSize(1200, 800));
        QStringList texts;
        for (QAction* a : w.viewActions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"Ajustar", "Columnas", "Páginas", "Continuo", "Ancho", "Dos"}));
        // Switching the mode relabels the view button with that mode's text.
        w.setViewMode(THtPrintPreview::vmColumns);
        QCOMPARE(w.viewButton()->text(), QStringLiteral("Columnas"));
    }

    void pagesInEachMode() {
        // Skipped when the layout engine program cannot be found on the search path.
        if (QStandardPaths::findExecutable(Paged::DefaultProgram()).isEmpty()) QSKIP("no layout engine");
        const QString html = "<html><body><h1>Uno</h1><p style=\"page-break-before: always\">Dos</p>"
                             "<p style=\"page-break-before: always\">Tres</p></body></html>";
        THtPrintPreview w(html, lng(), "h1 { color: #123456; }", "P", 900, 700);
        QVERIFY(w.prepare());
        // Each page-break-before starts a new page, giving three. The default mode shows all of
        // them.
        QCOMPARE(w.pageCount(), 3);
        QCOMPARE(w.shownPages(), (QList<int>{0, 1, 2}));
        w.setViewMode(THtPrintPreview::vmPages);
        QCOMPARE(w.shownPages(), QList<int>{0});
        // Three steps forward from page 0 stop at the last page, 2.
        w.nextPage();
        w.nextPage();
        w.nextPage();
        QCOMPARE(w.shownPages(), QList<int>{2});
        w.setViewMode(THtPrintPreview::vmTwoPages);
        // Two-page mode shows a pair, and stepping back from page 2 lands on the pair 0 and 1.
        w.previousPage();
        QCOMPARE(w.shownPages(), (QList<int>{0, 1}));
        w.setZoomMode(THtPrintPreview::zmFitToWindow);
        QCOMPARE(w.currentPage(), 0);
    }

    void pagesFitTheWindowOnceShown() {
        if (QStandardPaths::findExecutable(Paged::DefaultProgram()).isEmpty()) QSKIP("no layout engine");
        // A portrait page, then a landscape part: every page fits the width of the shown window.
        const QString html = "<html><body><p>Uno</p><div style=\"display: block;page-break-after: always\" "
                             "orientation=\"landscape\"></div><p>Dos</p></body></html>";
        THtPrintPreview w(html, lng(), "@page {size: A4; margin: 10mm;}", "P", 900, 700);
        QVERIFY(w.prepare());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // qWait runs the event loop for 200 ms before the page pixmaps are measured.
        QTest::qWait(200);
        auto* scroll = w.findChild<QScrollArea*>();
        QVERIFY(scroll);
        const int available = scroll->viewport()->width();
        int widest = 0;
        for (QLabel* page : scroll->widget()->findChildren<QLabel*>())
            widest = std::max(widest, page->pixmap().width());
        // The widest page must fit inside the viewport and use more than three quarters of its
        // width.
        QVERIFY2(widest <= available && widest > available * 3 / 4,
                 qPrintable(QString("%1 of %2").arg(widest).arg(available)));
    }

    void documentAsText() {
        // The styles pane is read-only and the HTML pane editable; HtmlTxt returns the edited
        // text.
        TFTestHeml w;
        w.Iniciar("<html><body><p>uno</p></body></html>", "p { color: red; }");
        QCOMPARE(w.windowTitle(), QStringLiteral("Prueba HTML"));
        QVERIFY(w.MemStyles->isReadOnly());
        QVERIFY(!w.MemInfo->isReadOnly());
        w.MemInfo->selectAll();
        QTest::keyClicks(w.MemInfo, "<p>dos</p>");
        QCOMPARE(w.HtmlTxt(), QStringLiteral("<p>dos</p>"));
    }

    void engineThatCannotRun() {
        ScriptedDialogs boxes;
        // prepare with a program that does not exist must fail, raise one error box and leave zero
        // pages.
        boxes.expect(DialogKind::Error, "");
        THtPrintPreview w("<p>x</p>", lng(), {}, "P", 400, 300);
        Paged::Options o;
        o.program = "/nonexistent/engine";
        QVERIFY(!w.prepare(o));
        QCOMPARE(w.pageCount(), 0);
        QVERIFY(boxes.allConsumed());
        QVERIFY(boxes.failures().isEmpty());
    }
};

QTEST_MAIN(TestHtPreview)
#include "tst_htpreview.moc"
