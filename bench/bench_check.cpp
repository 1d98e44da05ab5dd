// The first minute after start: the window's saves while the whole file is
// checked in the background, as the program starts the check once its window
// shows, and the program ending in the middle of a check.
//
//   BM_FirstMinute/S/C   a file of S sections of some 19 KB (52000: about
//                        1 GB); with C = 1 it is dropped from the system's
//                        page cache first, as after a reboot. A section of
//                        19 KB is saved every second from 0.2 s after the
//                        check's start until five saves after its end (a
//                        minute at most), on a connection of its own as the
//                        window's.
//                        counters: saveMaxMs and saveMedianMs, the saves
//                        while the check ran (aim: max <= 100); aloneMaxMs,
//                        the five saves after it, with nothing else reading;
//                        failed, saves that failed; checkS, the check's
//                        length; then the check is started again (the file
//                        dropped again with C = 1) and stopped 3 s into it,
//                        as the program ends: stopMs, from the stop to the
//                        check's thread free.
#include "BenchFiles.h"
#include "foundation/Database.Check.h"
#include "foundation/Schema.h"
#include "main/document/Section.Edit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop (the check's result comes through it) until `ms` on the clock.
void WaitUntil(const QElapsedTimer& clock, qint64 ms) {
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

void BM_FirstMinute(benchmark::State& state) {
    const int sections = int(state.range(0));
    const bool cold = state.range(1) != 0;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("murelo.db"));
    {
        SqlDatabase db;
        db.open(file);
        for (const QString& sql : Schema::CreationScript()) db.exec(sql);
    }
    AddSections(file, sections);
    state.counters["databaseMB"] = double(QFileInfo(file).size()) / 1e6;
    // A section in the middle of the file, saved again and again with a new text.
    const int section = sections / 2 + 1, project = 1 + (section - 1) / 1000;
    QString paragraph;
    for (int i = 0; i < 300; ++i)
        paragraph += QStringLiteral("<p>Texto guardado %1 con una frase de relleno larga.</p>").arg(i);
    std::vector<double> during, alone;
    double checkS = 0, stopMs = 0;
    int failed = 0;
    for (auto _ : state) {
        if (cold) DropFromPageCache(file);
        SqlDatabase window;
        window.open(file);
        QObject context;
        bool done = false;
        QStringList problems;
        DatabaseCheck::WholeInBackground check;
        QElapsedTimer clock;
        clock.start();
        check.Start(&context, file, [&](const QStringList& found) {
            done = true;
            problems = found;
        });
        std::vector<double> after;
        for (int n = 1; clock.elapsed() < 60000 && after.size() < 5; ++n) {
            WaitUntil(clock, n * 1000 - 800);
            if (done && checkS == 0) checkS = double(clock.elapsed()) / 1000;
            const bool checking = !done;
            QElapsedTimer t;
            t.start();
            try {
                SectionEdit::SaveSection(window, project, section, QStringLiteral("<h2>%1</h2>").arg(n) + paragraph);
            } catch (const SqlError&) {
                ++failed;
            }
            (checking ? during : after).push_back(double(t.nsecsElapsed()) / 1e6);
        }
        alone.insert(alone.end(), after.begin(), after.end());
        if (!done) {
            state.SkipWithError("the check did not end within a minute");
            break;
        }
        if (!problems.isEmpty()) {
            state.SkipWithError(qPrintable("the check found damage in a sound file: " + problems.join('\n')));
            break;
        }
        if (SectionEdit::LoadSection(window, section)->html.isEmpty()) {
            state.SkipWithError("the saved section is empty");
            break;
        }
        // The program ends while the check reads.
        if (cold) DropFromPageCache(file);
        DatabaseCheck::WholeInBackground second;
        second.Start(&context, file, {});
        WaitUntil(clock, clock.elapsed() + 3000);
        QElapsedTimer t;
        t.start();
        second.Stop();
        QThreadPool::globalInstance()->waitForDone();
        stopMs = std::max(stopMs, double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["saves"] = double(during.size());
    state.counters["saveMaxMs"] = during.empty() ? 0 : *std::max_element(during.begin(), during.end());
    state.counters["saveMedianMs"] = Median(during);
    state.counters["aloneMaxMs"] = alone.empty() ? 0 : *std::max_element(alone.begin(), alone.end());
    state.counters["failed"] = failed;
    state.counters["checkS"] = checkS;
    state.counters["stopMs"] = stopMs;
}

BENCHMARK(BM_FirstMinute)
    ->Args({16000, 0})
    ->Args({16000, 1})
    ->Args({52000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
