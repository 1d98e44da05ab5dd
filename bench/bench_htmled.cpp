// Loading a large section into the section editor (offscreen web view): from
// the call to the moment the section shows from its start (Shown), to the
// moment the page holds the whole text, laid out, when something asks for all
// of it at once (Whole), and when the page is left to take the rest in its
// steps between frames (InBackground).
//
//   QT_QPA_PLATFORM=offscreen bench_htmled
//
// The section is about 1 MB of the markup the program writes: headings,
// paragraphs, figures with their captions and tables. DeleteThenUndo times
// "Eliminar elemento" and Ctrl+Z on it.
#include "EditorBenchMain.h"
#include "platform/HtmlEd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <benchmark/benchmark.h>

namespace {
HtmlEd* editor = nullptr;

QString section(int groups) {
    QString html;
    for (int i = 1; i <= groups; ++i)
        html += QStringLiteral(
                    "<h2 id=\"toc%1\">Apartado %1</h2><p>Texto con <b>negrita</b> &amp; acentos: ñandú, "
                    "pingüino [#version#]. Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>"
                    "<div class=\"divImg\"><img alt=\"F\" class=\"respImg\" id=\"Img%1\" "
                    "src=\"/nonexistent/Mis docs/P0001/I%1.png\"/><div class=\"footImg\"><span id=\"FgImg%1\" "
                    "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg%1\">Figura %1</span></div></div>"
                    "<table id=\"Tbn%1\" class=\"Tbn%1\" style=\"width: 80%\"><tr><td>&nbsp;</td><td>x</td>"
                    "</tr></table>")
                    .arg(i);
    return html;
}

// The section shown from its start: the page holds its first elements, laid
// out. What follows arrives in steps between frames.
const QString kShownProbe = QStringLiteral(
    "(function(){var b=document.body;return (b.firstElementChild?b.firstElementChild.id:'')+':'+"
    "(b.offsetHeight>0);})()");
// The whole text in the page: any operation of the editor module completes
// the load first; the last element must be there.
const QString kWholeProbe = QStringLiteral(
    "(function(){murelo.hasCurrentElement();var b=document.body;var l=b.lastElementChild;"
    "return b.childElementCount+':'+(b.firstElementChild?b.firstElementChild.id:'')+':'+(l?l.id:'')+':'+"
    "(b.offsetHeight>0);})()");

// Runs a script in the editor's own world without completing the load
// first (as the editor's evaluate does).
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

enum class Until { Shown, Whole, InBackground };

void loadSection(benchmark::State& state, Until until) {
    const bool whole = until != Until::Shown;
    const int groups = static_cast<int>(state.range(0));
    const QString html = section(groups);
    int round = 0;
    for (auto _ : state) {
        // Each round shows another text, as moving between sections does.
        const bool withEnd = round++ % 2;
        const QString text = withEnd ? html + QStringLiteral("<p id=\"end\">fin</p>") : html;
        QElapsedTimer t;
        t.start();
        editor->loadHtml(text, false);
        if (until == Until::InBackground) {
            // Left alone, the page takes the rest of the text in steps
            // between frames; asked every 10 ms whether it is all in.
            while (runRaw(QStringLiteral("murelo.loadPending()")) == QLatin1String("true"))
                QTest::qWait(10);
        }
        const QString got = whole ? editor->evaluate(kWholeProbe, 60000).toString() : runRaw(kShownProbe);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);

        const QString want =
            whole ? QStringLiteral("%1:toc1:%2:true").arg(groups * 4 + (withEnd ? 1 : 0)).arg(withEnd ? QStringLiteral("end") : QStringLiteral("Tbn%1").arg(groups))
                  : QStringLiteral("toc1:true");
        if (got != want) {
            state.SkipWithError(qPrintable(QStringLiteral("page holds %1, expected %2").arg(got, want)));
            return;
        }
        // The user reads a section before moving on: the page finishes the
        // text (all of it laid out and painted) before the next round.
        editor->evaluate(kWholeProbe, 60000);
        QElapsedTimer idle;
        idle.start();
        for (;;) {
            QTest::qWait(100);
            QElapsedTimer rt;
            rt.start();
            editor->evaluate(QStringLiteral("1"));
            if (rt.elapsed() < 15 || idle.elapsed() > 5000) break;
        }
    }
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
    state.counters["KB"] = static_cast<double>(html.toUtf8().size()) / 1024.0;
}

void BM_LoadSectionShown(benchmark::State& state) { loadSection(state, Until::Shown); }
void BM_LoadSectionWhole(benchmark::State& state) { loadSection(state, Until::Whole); }
void BM_LoadSectionInBackground(benchmark::State& state) { loadSection(state, Until::InBackground); }
// "Eliminar elemento" and its undo on a large section, as the user runs them:
// from the command's call to the element gone (the undo history keeps the
// text as it was), and from Ctrl+Z's to the text whole again with the caret
// where it was. Checks that the element went and came back.
void BM_DeleteThenUndo(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    editor->loadHtml(section(groups), false);
    editor->evaluate(kWholeProbe, 60000);
    const QString id = QStringLiteral("toc%1").arg(groups / 2);
    const QString caret = QStringLiteral(
        "(function(){var t=document.getElementById('%1').firstChild;var r=document.createRange();"
        "r.setStart(t,2);r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()")
                              .arg(id);
    const QString present = QStringLiteral("document.getElementById('%1') !== null").arg(id);
    const QString undo = QStringLiteral("mureloHistory.undo() && ") + present +
                         QStringLiteral(" && getSelection().anchorNode === document.getElementById('%1').firstChild")
                             .arg(id);
    double deleteMs = 0, undoMs = 0;
    for (auto _ : state) {
        editor->evaluate(caret);
        QElapsedTimer t;
        t.start();
        const bool deleted = editor->deleteSelected() && !editor->evaluate(present).toBool();
        const qint64 afterDelete = t.nsecsElapsed();
        const bool back = editor->evaluate(undo).toBool();
        const qint64 total = t.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(total) / 1e9);
        deleteMs += afterDelete / 1e6;
        undoMs += (total - afterDelete) / 1e6;
        if (!deleted || !back) {
            state.SkipWithError(deleted ? "the element did not come back" : "the element was not deleted");
            return;
        }
    }
    state.counters["delete_ms"] = deleteMs / static_cast<double>(state.iterations());
    state.counters["undo_ms"] = undoMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DeleteThenUndo)->Arg(50)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

BENCHMARK(BM_LoadSectionShown)->Arg(50)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_LoadSectionWhole)->Arg(50)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_LoadSectionInBackground)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
} // namespace

int main(int argc, char** argv) { return RunEditorBenchmarks(argc, argv, editor); }
