// A formula drawn when its section is opened, once the formula renderer has
// loaded MathJax: from the load of a section holding a formula that was not
// drawn before (a new one each round, as opening another section) to its
// drawing in the editor's page (offscreen web view). The first formula,
// which starts the renderer, is reported apart (first_ms).
//
//   QT_QPA_PLATFORM=offscreen bench_editor_formula
//
// Each round checks that what shows is that formula's drawing: a fraction
// with its bar, glyphs that take room.
#include "EditorBenchMain.h"
#include "editors/figures/Formula.Render.h"
#include "platform/HtmlEd.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <benchmark/benchmark.h>

namespace {
HtmlEd* editor = nullptr;

// Runs a script in the page without completing a load first.
QString runRaw(const QString& script) {
    QEventLoop loop;
    QString result;
    editor->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v.toString();
        loop.quit();
    });
    loop.exec();
    return result;
}

const QString kDrawn = QStringLiteral("String(document.querySelectorAll('span.murelo-math svg').length)");
// the drawing of "n over 7": its bar, and glyphs laid out
const QString kFractionProbe = QStringLiteral(
    "(function(){var s=document.querySelector('span.murelo-math svg');if(!s)return 'none';"
    "return (s.querySelector('rect')?'bar':'nobar')+':'+(s.querySelector('g').getBBox().width>10);})()");

QString section(int n) {
    return QStringLiteral("<p>Sea</p><math><mi>x</mi><mo>=</mo><mfrac><mn>%1</mn><mn>7</mn></mfrac></math><p>fin</p>")
        .arg(n);
}

// Opens the section of formula n; the milliseconds until it is drawn, -1 past `timeoutMs`.
qint64 openAndWait(int n, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    editor->loadHtml(section(n), false);
    while (runRaw(kDrawn) != QLatin1String("1")) {
        if (t.elapsed() > timeoutMs) return -1;
        QTest::qWait(1);
    }
    return t.elapsed();
}

void BM_FormulaOfOpenedSection(benchmark::State& state) {
    editor->setFormulaRenderer([](const QString& mathml) { return TFormulaRenderer::Instance().Svg(mathml); });
    if (!TFormulaRenderer::Available()) {
        state.SkipWithError("no MathJax");
        return;
    }
    // The first formula loads MathJax (not timed with the others; reported).
    const qint64 firstMs = openAndWait(1, 60000);
    if (firstMs < 0) {
        state.SkipWithError("the first formula was not drawn");
        return;
    }
    state.counters["first_ms"] = static_cast<double>(firstMs);
    int n = 100;
    for (auto _ : state) {
        ++n;
        QElapsedTimer t;
        t.start();
        const qint64 ms = openAndWait(n, 30000);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        if (ms < 0) {
            state.SkipWithError("the formula was not drawn within 30 s");
            return;
        }
        const QString got = runRaw(kFractionProbe);
        if (got != QLatin1String("bar:true")) {
            state.SkipWithError(qPrintable(QStringLiteral("the drawing is not the fraction: ") + got));
            return;
        }
    }
}
BENCHMARK(BM_FormulaOfOpenedSection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv) { return RunEditorBenchmarks(argc, argv, editor); }
