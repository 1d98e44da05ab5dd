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
//
// TypeKey, DeleteElement and UndoTyping time the edits of a user in sections
// of 10 KB, 1 MB and 5 MB (first argument, in KB), whose blocks lie straight
// in the body or all inside one <div> (second argument 1): the first key
// after the caret moved, "Eliminar elemento" (and its Ctrl+Z, undo_ms), and
// Ctrl+Z of a typed word, each timed from the key or call to the page holding
// the change, laid out. Rounds take turns with the editor's undo history
// (with_ms, the time shown) and without it (without_ms: no steps kept, the
// browser's own undo); ratio is with_ms / without_ms, of the medians.
// HistoryMemory gives the memory the page takes for 200 steps.
#include "EditorBenchMain.h"
#include "platform/HtmlEd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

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
// ---- edits in large sections, with and without the undo history --------

// A section of about kb KB, its blocks straight in the body or inside one <div>.
QString sizedSection(int kb, bool nested) {
    const int groups = std::max(1, kb * 1024 / static_cast<int>(section(1).toUtf8().size()));
    const QString html = section(groups);
    return nested ? QStringLiteral("<div class=\"manual\">") + html + QStringLiteral("</div>") : html;
}
int groupsOf(const QString& html) { return html.count(QStringLiteral("<h2 ")); }

bool waitFor(const QString& probe, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs)
        if (editor->evaluate(probe, timeoutMs).toBool()) return true;
    return false;
}

// The page is done with what came before: round trips come back at once,
// twice, a frame apart.
void settle() {
    int quick = 0;
    for (int i = 0; i < 100 && quick < 2; ++i) {
        QTest::qWait(20);
        QElapsedTimer rt;
        rt.start();
        editor->evaluate(QStringLiteral("document.body.offsetHeight"));
        quick = rt.elapsed() < 5 ? quick + 1 : 0;
    }
}

QWidget* keyTarget() { return editor->focusProxy() ? editor->focusProxy() : editor; }

// Switches the editor's undo history on or off (off: the browser's own undo).
void useHistory(bool on) { editor->evaluate(QStringLiteral("mureloHistory.setEnabled(%1)").arg(on ? "true" : "false")); }

// Loads the section (history on); the editor has the keyboard.
bool openSized(benchmark::State& state, QString* html) {
    *html = sizedSection(static_cast<int>(state.range(0)), state.range(1) != 0);
    editor->loadHtml(*html, false);
    useHistory(true);
    editor->evaluate(QStringLiteral("document.body.offsetHeight"), 60000);
    editor->activateWindow();
    editor->setFocus();
    QElapsedTimer t;
    t.start();
    while (!keyTarget()->hasFocus() && t.elapsed() < 5000) QTest::qWait(10);
    if (!keyTarget()->hasFocus()) {
        state.SkipWithError("the editor does not take the keyboard");
        return false;
    }
    state.counters["KB"] = static_cast<double>(html->toUtf8().size()) / 1024.0;
    settle();
    return true;
}

// The caret in heading n, at a character offset (-1: its end).
void caretInHeading(int n, int offset) {
    editor->evaluate(QStringLiteral("(function(){var t=document.getElementById('toc%1').firstChild;"
                                    "var r=document.createRange();r.setStart(t,%2<0?t.length:%2);r.collapse(true);"
                                    "var s=getSelection();s.removeAllRanges();s.addRange(r);document.body.focus();"
                                    "return 1;})()")
                         .arg(n)
                         .arg(offset));
}
QString headingIs(int n, const QString& text) {
    return QStringLiteral("(function(){var h=document.getElementById('toc%1');"
                          "return !!h && h.textContent==='%2' && document.body.offsetHeight>0;})()")
        .arg(n)
        .arg(text);
}
// The heading each round works on: another one each round, from the middle on.
int roundHeading(int groups, int round) { return (groups / 2 + round) % groups + 1; }

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One edit timed with the history and without it, in turns (a busy machine
// slows both alike). edit(n, withHistory) gives the milliseconds of round n's
// edit on heading n, or a negative number when the page did not show it.
template <typename Edit>
void withAndWithout(benchmark::State& state, const char* failure, Edit edit) {
    QString html;
    if (!openSized(state, &html)) return;
    const int groups = groupsOf(html);
    std::vector<double> with, without;
    int round = 0;
    for (auto _ : state) {
        double ms[2] = {0, 0};
        // Each goes first every other round.
        const int first = round / 2 % 2;
        for (int turn = 0; turn < 2; ++turn) {
            const int history = turn == 0 ? first : 1 - first;
            useHistory(history != 0);
            ms[history] = edit(roundHeading(groups, round++), history != 0);
            if (ms[history] < 0) {
                state.SkipWithError(failure);
                return;
            }
        }
        with.push_back(ms[1]);
        without.push_back(ms[0]);
        state.SetIterationTime(ms[1] / 1e3);
    }
    state.counters["with_ms"] = median(with);
    state.counters["without_ms"] = median(without);
    state.counters["ratio"] = median(without) > 0 ? median(with) / median(without) : 0;
}

// The first key after the caret moved, to the page showing it.
void BM_TypeKey(benchmark::State& state) {
    withAndWithout(state, "the key did not arrive", [](int n, bool) {
        caretInHeading(n, -1);
        // (A small section comes round to a heading again: it has its x already.)
        const QString was = editor->evaluate(QStringLiteral("document.getElementById('toc%1').textContent").arg(n)).toString();
        settle();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(keyTarget(), Qt::Key_X);
        return waitFor(headingIs(n, was + QLatin1Char('x'))) ? msSince(t) : -1.0;
    });
}

// "Eliminar elemento" on a heading, to the page holding the text without it,
// laid out; with the history, its Ctrl+Z too (undo_ms), to the heading back.
void BM_DeleteElement(benchmark::State& state) {
    std::vector<double> undos;
    withAndWithout(state, "the heading was not deleted, or did not come back", [&](int n, bool withHistory) {
        caretInHeading(n, 2);
        settle();
        // Timed in the page, from the call to the text laid out without the
        // heading (a busy machine's round trips would blur it).
        const double ms = editor->evaluate(QStringLiteral(
                                               "(function(){var h=document.getElementById('toc%1');"
                                               "window.benchDeleted=[h,h.parentNode,h.nextSibling];"
                                               "var t=performance.now();var done=murelo.deleteSelected();"
                                               "void document.body.offsetHeight;var ms=performance.now()-t;"
                                               "return done&&document.getElementById('toc%1')===null?ms:-1;})()")
                                               .arg(n))
                              .toDouble();
        if (ms < 0) return ms;
        if (!withHistory) {
            // Put back by hand, for the rounds to come.
            editor->evaluate(QStringLiteral("(function(){var d=window.benchDeleted;d[1].insertBefore(d[0],d[2]);"
                                            "return 1;})()"));
            return ms;
        }
        settle();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(keyTarget(), Qt::Key_Z, Qt::ControlModifier);
        if (!waitFor(headingIs(n, QStringLiteral("Apartado %1").arg(n)))) return -1.0;
        undos.push_back(msSince(t));
        return ms;
    });
    state.counters["undo_ms"] = median(undos);
}

// Ctrl+Z of a word typed after the caret moved, to the page showing the text without it.
void BM_UndoTyping(benchmark::State& state) {
    withAndWithout(state, "the word did not arrive, or was not taken back", [](int n, bool) {
        caretInHeading(n, -1);
        QTest::keyClicks(keyTarget(), QStringLiteral("xyz"));
        if (!waitFor(headingIs(n, QStringLiteral("Apartado %1xyz").arg(n)))) return -1.0;
        settle();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(keyTarget(), Qt::Key_Z, Qt::ControlModifier);
        return waitFor(headingIs(n, QStringLiteral("Apartado %1").arg(n))) ? msSince(t) : -1.0;
    });
}

// The memory of the web engine's processes in KB, after a collection: every
// process started by this program (the page's renderer, forked by the
// engine's zygote, and the zygotes), found through the parents in /proc.
double rendererMemoryKB() {
    editor->evaluate(QStringLiteral("(function(){if(window.gc){gc();gc();}return 1;})()"));
    QTest::qWait(200);
    const auto field = [](const QString& path, const QString& name) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(name.toUtf8())) return QString::fromUtf8(line.mid(name.size())).trimmed();
        return QString();
    };
    QHash<qint64, qint64> parentOf;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (pid.toLongLong() > 0)
            parentOf.insert(pid.toLongLong(), field(QStringLiteral("/proc/%1/status").arg(pid), QStringLiteral("PPid:")).toLongLong());
    const qint64 self = QCoreApplication::applicationPid();
    double kb = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 p = it.value();
        for (int depth = 0; p > 1 && p != self && depth < 8; ++depth) p = parentOf.value(p);
        if (p != self) continue;
        kb += field(QStringLiteral("/proc/%1/status").arg(it.key()), QStringLiteral("VmRSS:")).split(QLatin1Char(' ')).value(0).toDouble();
    }
    return kb;
}

// The memory taken by 200 steps (after a collection): keys typed each after
// the caret moved, and deleted elements, one after the other. heap_MB is the
// script heap, renderer_MB the page's process as a whole.
void BM_HistoryMemory(benchmark::State& state) {
    QString html;
    if (!openSized(state, &html)) return;
    const int groups = groupsOf(html);
    const QString heap = QStringLiteral("(function(){if(window.gc){gc();gc();}return performance.memory.usedJSHeapSize;})()");
    for (auto _ : state) {
        const double before = editor->evaluate(heap).toDouble();
        const double rendererBefore = rendererMemoryKB();
        QElapsedTimer t;
        t.start();
        for (int step = 0; step < 200; ++step) {
            const int n = roundHeading(groups, step / 2);
            if (step % 2 == 0) {
                caretInHeading(n, -1);
                QTest::keyClick(keyTarget(), Qt::Key_X);
                if (!waitFor(headingIs(n, QStringLiteral("Apartado %1x").arg(n)))) {
                    state.SkipWithError("the key did not arrive");
                    return;
                }
            } else {
                caretInHeading(n, 2);
                editor->deleteSelected();
            }
        }
        state.SetIterationTime(msSince(t) / 1e3);
        state.counters["heap_MB"] = (editor->evaluate(heap).toDouble() - before) / (1024.0 * 1024.0);
        state.counters["renderer_MB"] = (rendererMemoryKB() - rendererBefore) / 1024.0;
    }
}

const std::vector<int64_t> kSizesKB = {10, 1024, 5120};
BENCHMARK(BM_TypeKey)->ArgsProduct({kSizesKB, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_DeleteElement)->ArgsProduct({kSizesKB, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_UndoTyping)->ArgsProduct({kSizesKB, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_HistoryMemory)->Args({1024, 0})->Args({1024, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_DeleteThenUndo)->Arg(50)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

BENCHMARK(BM_LoadSectionShown)->Arg(50)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_LoadSectionWhole)->Arg(50)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_LoadSectionInBackground)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
} // namespace

int main(int argc, char** argv) {
    // The memory benchmark collects before it measures, and reads exact figures.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--no-sandbox --disable-gpu --js-flags=--expose-gc --enable-precise-memory-info");
    return RunEditorBenchmarks(argc, argv, editor);
}
