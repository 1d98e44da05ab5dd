// Start-up: the whole program process, from exec to its main window painted
// once (MURELO_QUIT_AFTER_PAINT), against a bare main window holding one web
// view (startup_floor), run in turn so that both see the same machine.
//
//   BM_Startup/S/C   counters: programMs, floorMs (medians) and vsFloor =
//                    median of the per-pair ratios (aim <= 1.5, the same for
//                    every size). The data folder already holds a database,
//                    as at every start but the first: the new one (S = 0) or
//                    one of S sections of some 19 KB each (16000: about 300
//                    MB). With C = 1 the file is dropped from the system's
//                    page cache before each start of the program, as after a
//                    reboot.
#include "BenchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Run {
    double ms = -1;
    QString error;
};

Run TimeProcess(const QString& exe, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(exe, {});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("%1 did not end after its first paint").arg(exe)};
    }
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {-1, QStringLiteral("%1 failed: %2").arg(exe, QString::fromLocal8Bit(p.readAll().right(400)))};
    return {ms, {}};
}

void BM_Startup(benchmark::State& state) {
    const int sections = int(state.range(0));
    const bool cold = state.range(1) != 0;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = QDir(dir).absoluteFilePath(QStringLiteral("../murelo"));
    const QString floor = QDir(dir).absoluteFilePath(QStringLiteral("startup_floor"));
    if (!QFileInfo::exists(program) || !QFileInfo::exists(floor)) {
        state.SkipWithError("murelo or startup_floor is not built");
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("MURELO_QUIT_AFTER_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("MURELO_DIALOGS"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("cfg")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // The first start creates the database; it is not what is timed.
    Run first = TimeProcess(program, env);
    if (!first.error.isEmpty()) {
        state.SkipWithError(qPrintable(first.error));
        return;
    }
    const QString database = home.filePath(QStringLiteral("data/Murelo/DB/murelo.db"));
    if (!QFileInfo::exists(database)) {
        state.SkipWithError("the first start made no database");
        return;
    }
    if (sections > 0) AddSections(database, sections);
    state.counters["databaseMB"] = double(QFileInfo(database).size()) / 1e6;
    std::vector<double> programs, floors, ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < 10; ++pair) {
            const bool programFirst = pair % 2 == 0;
            if (cold) DropFromPageCache(database);
            Run a = TimeProcess(programFirst ? program : floor, env);
            Run b = TimeProcess(programFirst ? floor : program, env);
            if (!a.error.isEmpty() || !b.error.isEmpty()) {
                state.SkipWithError(qPrintable(a.error + b.error));
                return;
            }
            const Run& p = programFirst ? a : b;
            const Run& f = programFirst ? b : a;
            programs.push_back(p.ms);
            floors.push_back(f.ms);
            ratios.push_back(p.ms / f.ms);
        }
    }
    state.counters["programMs"] = Median(programs);
    state.counters["floorMs"] = Median(floors);
    state.counters["vsFloor"] = Median(ratios);
}

BENCHMARK(BM_Startup)
    ->Args({0, 0})
    ->Args({16000, 0})
    ->Args({16000, 1})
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
