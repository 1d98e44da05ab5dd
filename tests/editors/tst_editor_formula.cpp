// Formulas drawn the same everywhere: the drawing engine's SVG is written in
// the form that every reader resolves (glyph links as "xlink:href"), so the
// formula dialog's preview, the editor and the printed page all show the
// glyphs. The printed page is checked with a tool of its own (pdftoppm).
#include "editors/figures/Editors.Formula.h"
#include "editors/figures/Formula.Core.h"
#include "editors/figures/Formula.Render.h"
#include "platform/HtmlEd.h"
#include "platform/Paged.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>

namespace {
const QString kFormula = QStringLiteral("<math><msup><mi>y</mi><mn>2</mn></msup></math>");

// A drawing as the engine writes it: its glyphs are shapes kept once and
// placed by links, here under a prefix of the serializer's own.
QString glyphDrawing(const QString& prefix) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4ex\" height=\"2ex\" "
                          "viewBox=\"0 -1000 2000 1000\"><defs><path stroke-width=\"1\" id=\"G1\" "
                          "d=\"M0 0L800 0L800 -800L0 -800Z\"></path></defs><g fill=\"currentColor\" "
                          "stroke=\"currentColor\"><use xmlns:%1=\"http://www.w3.org/1999/xlink\" %1:href=\"#G1\" "
                          "x=\"0\" y=\"0\"></use><use xmlns:%1=\"http://www.w3.org/1999/xlink\" %1:href=\"#G1\" "
                          "x=\"1000\" y=\"0\"></use></g></svg>")
        .arg(prefix);
}

int darkPixels(const QImage& image) {
    int n = 0;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

int darkPixelsOfSvg(const QString& svg) {
    QSvgRenderer r(svg.toUtf8());
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    if (r.isValid()) r.render(&p);
    p.end();
    return darkPixels(img);
}

// Runs a script in a page and gives its value.
QVariant runIn(QWebEnginePage* page, const QString& script) {
    QEventLoop loop;
    QVariant result;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// The first page of a PDF as pdftoppm draws it.
QImage firstPage(const QByteArray& pdf, const QString& folder) {
    QFile f(folder + "/doc.pdf");
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(pdf);
    f.close();
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", f.fileName(), folder + "/page"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(folder + "/page.png");
}
} // namespace

class TestEditorFormula : public QObject {
    Q_OBJECT
private slots:
    // Whatever prefix the links came under, they come out as xlink:href and
    // the glyphs are drawn; a text that is no SVG is given back as it is.
    void portableSvg_data() {
        QTest::addColumn<QString>("svg");
        QTest::newRow("serializer prefix") << glyphDrawing("ns1");
        QTest::newRow("xlink already") << glyphDrawing("xlink");
        QTest::newRow("other prefix") << glyphDrawing("a");
    }
    void portableSvg() {
        QFETCH(QString, svg);
        const QString out = Formula::PortableSvg(svg);
        QCOMPARE(out.count(QStringLiteral("xlink:href=\"#G1\"")), 2);
        QCOMPARE(out.count(QStringLiteral("xmlns:xlink=")), 1);
        QVERIFY(!out.contains(QStringLiteral("ns1:")));
        QVERIFY(out.startsWith(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"")));
        QVERIFY2(darkPixelsOfSvg(out) > 500, qPrintable(out));
        QCOMPARE(Formula::PortableSvg(out), out);
    }
    void notSvgKept_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("broken") << "<svg xmlns=\"http://www.w3.org/2000/svg\"><g>";
        QTest::newRow("html") << "<p>x</p>";
    }
    void notSvgKept() {
        QFETCH(QString, text);
        QCOMPARE(Formula::PortableSvg(text), text);
    }

    // A drawing asked for while another is under way (the caller of the first
    // lets the program's events run, and one of them asks for the second):
    // each caller gets its own formula's drawing.
    void nestedDrawings() {
        if (!TFormulaRenderer::Available()) QSKIP("no MathJax");
        TFormulaRenderer& r = TFormulaRenderer::Instance();
        QVERIFY(!r.Svg(QStringLiteral("<math><mn>0</mn></math>")).isEmpty()); // the engine is up
        const QString a = QStringLiteral("<math><mi>a</mi><mo>+</mo><mn>1</mn></math>");
        const QString b = QStringLiteral("<math><mfrac><mi>b</mi><mn>2</mn></mfrac></math>");
        QString svgB;
        // Generous time limits: a busy machine (the whole test suite at once)
        // draws slowly, and a limit reached would read as a lost drawing.
        QTimer::singleShot(0, [&] { svgB = r.Svg(b, nullptr, 60000); });
        const QString svgA = r.Svg(a, nullptr, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!svgB.isEmpty(), 60000);
        QVERIFY(!svgA.isEmpty());
        QVERIFY(svgA != svgB);
        QVERIFY(svgB.contains(QStringLiteral("<rect"))); // the fraction's bar
        QVERIFY(!svgA.contains(QStringLiteral("<rect")));
    }

    // The engine slows the timers of a page it counts as hidden to one a
    // second: the renderer's page is shown to it (though in no window), and
    // a drawing waits for no timer of the page at all, so that a formula is
    // drawn at the pace of the drawing itself.
    void drawingWaitsForNoTimer() {
        if (!TFormulaRenderer::Available()) QSKIP("no MathJax");
        TFormulaRenderer& r = TFormulaRenderer::Instance();
        QVERIFY(!r.Svg(QStringLiteral("<math><mn>0</mn></math>")).isEmpty()); // the engine is up
        QWebEnginePage* page = r.findChild<QWebEnginePage*>();
        QVERIFY(page);
        QCOMPARE(runIn(page, QStringLiteral("document.visibilityState")).toString(), QStringLiteral("visible"));
        // Every timer with a delay that the page asks for from now on.
        QVERIFY(runIn(page, QStringLiteral("(function(){window.testDelays=[];window.testSetTimeout=window.setTimeout;"
                                           "window.setTimeout=function(f,d){if(d>0)window.testDelays.push(d);"
                                           "return window.testSetTimeout.apply(window,arguments);};return true;})()"))
                    .toBool());
        const QString svg = r.Svg(QStringLiteral("<math><msqrt><mi>z</mi><mo>+</mo><mn>41</mn></msqrt></math>"));
        const QString delays = runIn(page, QStringLiteral("window.setTimeout=window.testSetTimeout;"
                                                          "window.testDelays.join(',')"))
                                   .toString();
        QVERIFY(!svg.isEmpty());
        QVERIFY2(delays.isEmpty(), qPrintable(QStringLiteral("timers of ") + delays + QStringLiteral(" ms")));
    }

    // A text with a formula loaded into an editor whose page is not there yet
    // (a section opened as the window starts): the formula is drawn as soon
    // as the page is, not after the page's answers have been waited for in
    // vain.
    void formulaDrawnOnceThePageIsThere() {
        int asked = 0;
        HtmlEd ed;
        ed.setFormulaRenderer([&asked](const QString& mathml) {
            ++asked;
            return mathml.contains(QLatin1String("<mi>x</mi>")) ? glyphDrawing(QStringLiteral("xlink")) : QString();
        });
        ed.resize(600, 400);
        ed.show();
        QElapsedTimer t;
        t.start();
        ed.loadHtml(QStringLiteral("<p>Sea</p><math><mi>x</mi></math><p>fin</p>"), false);
        QTRY_COMPARE_WITH_TIMEOUT(
            ed.evaluate(QStringLiteral("document.querySelectorAll('span.murelo-math svg').length")).toInt(), 1, 30000);
        QCOMPARE(asked, 1);
        // No wait for an answer that could not come: that one ends at the
        // editor's time-out for the formulas of a text (three seconds, the
        // page's answers' twenty before), which a page that loads in under a
        // second (on a busy machine) never comes near.
        QVERIFY2(t.elapsed() < 3000, qPrintable(QStringLiteral("drawn after %1 ms").arg(t.elapsed())));
    }

    // The formula dialog draws the formula as it is typed.
    void dialogPreviewDraws() {
        if (!TFormulaRenderer::Available()) QSKIP("no MathJax");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("link .* is undefined")));
        TFFormula dlg;
        dlg.Iniciar(kFormula);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTRY_VERIFY_WITH_TIMEOUT(darkPixels(dlg.preview->grab().toImage()) > 60, 20000);
        // Typing another formula draws it.
        const int before = darkPixels(dlg.preview->grab().toImage());
        dlg.memMath->setPlainText(QStringLiteral("<math><mi>a</mi><mo>+</mo><mi>b</mi><mo>+</mo><mi>c</mi></math>"));
        QTRY_VERIFY_WITH_TIMEOUT(darkPixels(dlg.preview->grab().toImage()) != before, 20000);
        QVERIFY(darkPixels(dlg.preview->grab().toImage()) > 60);
    }

    // The drawing that the editor shows is the one printed: kept in the
    // project folder, put into the document, laid out as a PDF, drawn there.
    // A drawing kept by an earlier version (links under "ns1") prints too.
    void printedFormulaShows_data() {
        QTest::addColumn<bool>("olderDrawing");
        QTest::newRow("drawn now") << false;
        QTest::newRow("kept before") << true;
    }
    void printedFormulaShows() {
        QFETCH(bool, olderDrawing);
        if (!TFormulaRenderer::Available()) QSKIP("no MathJax");
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("no pdftoppm");
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        QString error;
        QString svg = TFormulaRenderer::Instance().Svg(kFormula, &error);
        QVERIFY2(!svg.isEmpty(), qPrintable(error));
        QVERIFY(svg.contains(QStringLiteral("xlink:href=\"#")));
        if (olderDrawing) {
            svg.replace(QStringLiteral("xmlns:xlink="), QStringLiteral("xmlns:ns1="));
            svg.replace(QStringLiteral("xlink:href="), QStringLiteral("ns1:href="));
        }
        QVERIFY(Formula::KeepDrawing(folder, kFormula, svg));
        const QString html = Formula::WithDrawings(QStringLiteral("<p>") + kFormula + QStringLiteral("</p>"), folder);
        QVERIFY(html.contains(QStringLiteral("<span class=\"formula\"><svg")));
        // The formula is all there is on the page.
        const QString& page = html;
        Paged::Options o;
        o.baseFolder = dir.path();
        o.readFolders = {dir.path()};
        QByteArray pdf;
        const Paged::Outcome out =
            Paged::RenderPdf(page, QStringLiteral("span.formula svg { color: black; height: 3em; width: auto; }"), pdf, o);
        QVERIFY2(out.ok(), qPrintable(out.detail));
        const QImage shot = firstPage(pdf, dir.path());
        QVERIFY(!shot.isNull());
        QVERIFY2(darkPixels(shot) > 30, qPrintable(QString::number(darkPixels(shot))));
    }
};

QTEST_MAIN(TestEditorFormula)
#include "tst_editor_formula.moc"
