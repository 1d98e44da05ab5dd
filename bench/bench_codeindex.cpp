// Speed of the code index over a synthetic Pascal source tree.
//
//   bench_codeindex                                   all benchmarks
//   bench_codeindex --benchmark_filter=IndexTree      reading whole trees
//
// The tree is generated once per size in a temporary folder (so the later
// iterations read from a warm disk cache). Units average about 25 KB, so 2,000
// of them make about 50 MB. BM_Ctags runs the system's ctags over the same
// tree for comparison when it is installed (skipped otherwise; Debian's
// universal-ctags); both report wall time. BM_IndexVsCtags runs them in turn
// and gives the ratios. A reading parses files on a pool of
// threads while the calling thread stores rows, so BM_IndexTree's CPU column
// counts the storing only; BM_ParseTree gives the parsing on one thread.
// BM_ReindexFewChanged reads the tree again after a few units changed.
#include "assistant/Code.Index.h"
#include "assistant/Code.Parser.Pascal.h"
#include "platform/Sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <map>

namespace {

// One unit of about 25 KB: uses clause, a few classes with fields, methods and
// properties, a record, free routines, and implementation bodies with
// comments, strings and nested routines.
QByteArray syntheticUnit(int n, QRandomGenerator& rng) {
    QByteArray s;
    s.reserve(28000);
    const QByteArray unit = "Gen.Unit" + QByteArray::number(n);
    s += "unit " + unit + ";\n\n{$I defines.inc}\n\ninterface\n\nuses\n  System.SysUtils, System.Classes";
    for (int u = 0; u < 4; ++u)
        s += ",\n  Gen.Unit" + QByteArray::number(rng.bounded(2000));
    s += ";\n\ntype\n";
    const int classes = 3 + static_cast<int>(rng.bounded(3));
    QList<QByteArray> names;
    for (int c = 0; c < classes; ++c) {
        const QByteArray cls = "TGen" + QByteArray::number(n) + "_" + QByteArray::number(c);
        names << cls;
        s += "  { " + cls + " keeps generated data; end; is not a keyword here }\n";
        s += "  " + cls + " = class(TComponent)\n  private\n";
        for (int f = 0; f < 6; ++f)
            s += "    FField" + QByteArray::number(f) + ": Integer;\n";
        s += "    FList: TList<string>;\n  protected\n    procedure Changed; virtual;\n  public\n";
        s += "    constructor Create(AOwner: TComponent); override;\n    destructor Destroy; override;\n";
        for (int m = 0; m < 10; ++m)
            s += "    function Method" + QByteArray::number(m) +
                 "(const AValue: string; ACount: Integer = 0): Boolean; overload;\n";
        for (int p = 0; p < 4; ++p)
            s += "    property Prop" + QByteArray::number(p) + ": Integer read FField" +
                 QByteArray::number(p) + " write FField" + QByteArray::number(p) + ";\n";
        s += "  published\n    property Items[Index: Integer]: string read GetItem; default;\n  end;\n\n";
    }
    s += "  TGenRec" + QByteArray::number(n) +
         " = packed record\n    X, Y: Double;\n    case Kind: Byte of\n"
         "      0: (I: Integer);\n      1: (S: string[20]);\n  end;\n\n";
    for (int r = 0; r < 5; ++r)
        s += "function FreeRoutine" + QByteArray::number(r) + "(A, B: Integer): Integer;\n";
    s += "\nimplementation\n\n";
    for (const QByteArray& cls : std::as_const(names)) {
        s += "constructor " + cls +
             ".Create(AOwner: TComponent);\nbegin\n  inherited Create(AOwner);\n"
             "  FList := TList<string>.Create;\nend;\n\n";
        s += "destructor " + cls + ".Destroy;\nbegin\n  FList.Free;\n  inherited;\nend;\n\n";
        s += "procedure " + cls + ".Changed;\nbegin\nend;\n\n";
        for (int m = 0; m < 10; ++m) {
            s += "function " + cls + ".Method" + QByteArray::number(m) +
                 "(const AValue: string; ACount: Integer): Boolean;\n";
            s += "  function Local(const S: string): Integer;\n  begin\n    Result := Length(S) * 2;\n  "
                 "end;\n";
            s += "var\n  I: Integer;\nbegin\n  (* walk the items; this comment has an end; inside *)\n";
            s += "  Result := False;\n  for I := 0 to ACount - 1 do\n    if AValue = 'value '' end; " +
                 QByteArray::number(rng.bounded(100000)) + "' then\n      Exit(True);\n";
            s += "  // " + QByteArray(20 + rng.bounded(40), 'x') +
                 "\n  Result := Local(AValue) > ACount;\nend;\n\n";
        }
    }
    for (int r = 0; r < 5; ++r)
        s += "function FreeRoutine" + QByteArray::number(r) +
             "(A, B: Integer): Integer;\nbegin\n  Result := A + B * " + QByteArray::number(r) + ";\nend;\n\n";
    s += "end.\n";
    return s;
}

struct Tree {
    std::shared_ptr<QTemporaryDir> dir;
    qint64 bytes = 0;
};

// Writes (once per size) a tree of units spread over subfolders of 50.
const Tree& tree(int units) {
    static std::map<int, Tree> trees;
    auto it = trees.find(units);
    if (it != trees.end()) return it->second;
    Tree& t = trees[units];
    t.dir = std::make_shared<QTemporaryDir>();
    QRandomGenerator rng(1234);
    for (int n = 0; n < units; ++n) {
        const QString folder = t.dir->path() + QStringLiteral("/src/part%1").arg(n / 50);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/Gen.Unit%1.pas").arg(n));
        if (!f.open(QIODevice::WriteOnly)) continue;
        const QByteArray data = syntheticUnit(n, rng);
        f.write(data);
        t.bytes += data.size();
    }
    return t;
}

void BM_ParseUnit(benchmark::State& state) {
    QRandomGenerator rng(99);
    const QString text = QString::fromUtf8(syntheticUnit(1, rng));
    qint64 declarations = 0;
    for (auto _ : state) {
        const QList<TSimbolo> list = TParserPascal::Analiza(text);
        declarations = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["declarations"] = static_cast<double>(declarations);
}
BENCHMARK(BM_ParseUnit);

// The part of a reading that does not touch the database: listing, reading,
// decoding and parsing every unit.
void BM_ParseTree(benchmark::State& state) {
    const Tree& t = tree(static_cast<int>(state.range(0)));
    qint64 declarations = 0;
    for (auto _ : state) {
        declarations = 0;
        QDirIterator it(t.dir->path(), {QStringLiteral("*.pas")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            declarations += TParserPascal::Analiza(TIndiceCodigo::DecodificaTexto(f.readAll())).size();
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
    state.counters["declarations"] = static_cast<double>(declarations);
}
BENCHMARK(BM_ParseTree)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A new database file holding the tree's folder, not read yet; gives the folder's id.
int freshFolder(SqlDatabase& db, const QString& file, const Tree& t) {
    db.open(file);
    TIndiceCodigo::AseguraEsquema(db);
    SqlStatement ins = db.prepare(QStringLiteral(
        "INSERT INTO CODEFOLDER (IDPROJECT,PATH,DATESCAN,NUMFILES,NUMSYMBOLS) VALUES (1,:r,0,0,0)"));
    ins.bind(":r", t.dir->path());
    ins.run();
    return static_cast<int>(db.lastInsertId());
}

// Whether a reading of a tree of that many units stored every one.
bool storedEveryUnit(const TResumenIndice& r, qint64 units) {
    return r.Archivos == units && r.Simbolos >= 100 * r.Archivos;
}

// Reading a whole tree into a fresh database file.
void BM_IndexTree(benchmark::State& state) {
    const Tree& t = tree(static_cast<int>(state.range(0)));
    QTemporaryDir dbDir;
    int round = 0;
    TResumenIndice last;
    for (auto _ : state) {
        state.PauseTiming();
        SqlDatabase db;
        const int id = freshFolder(db, dbDir.path() + QStringLiteral("/index%1.db").arg(round++), t);
        state.ResumeTiming();
        last = TIndiceCodigo::Reindexa(db, id, nullptr);
        if (!storedEveryUnit(last, state.range(0))) {
            state.SkipWithError("the reading did not store every unit");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
    state.SetComplexityN(t.bytes);
    state.counters["MB"] = static_cast<double>(t.bytes) / 1e6;
    state.counters["files"] = last.Archivos;
    state.counters["declarations"] = last.Simbolos;
}
BENCHMARK(BM_IndexTree)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

// Reading a tree again after a few files changed: only those are read, and
// the index holds what a full reading gives.
void BM_ReindexFewChanged(benchmark::State& state) {
    const int units = 2000;
    const Tree& t = tree(units);
    QTemporaryDir dbDir;
    SqlDatabase db;
    db.open(dbDir.path() + QStringLiteral("/index.db"));
    const int id = TIndiceCodigo::AnadeCarpeta(db, 1, t.dir->path(), nullptr);
    const TResumenIndice full = TIndiceCodigo::Reindexa(db, id, nullptr);
    QRandomGenerator rng(7);
    const int changed = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Rewrite a few units (same text, so the full count stays) with a later time.
        for (int k = 0; k < changed; ++k) {
            const int n = (round * changed + k) % units;
            const QString path = t.dir->path() + QStringLiteral("/src/part%1/Gen.Unit%2.pas").arg(n / 50).arg(n);
            QFile f(path);
            if (!f.open(QIODevice::ReadWrite)) continue;
            f.setFileTime(QDateTime::currentDateTime().addSecs(++round), QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        const TResumenIndice r = TIndiceCodigo::Reindexa(db, id, nullptr);
        if (r.Archivos != full.Archivos || r.Simbolos != full.Simbolos) {
            state.SkipWithError("the reading does not give the full index");
            return;
        }
    }
    state.counters["files"] = full.Archivos;
    state.counters["changed"] = changed;
}
BENCHMARK(BM_ReindexFewChanged)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The system's ctags over the same tree, for comparison (not part of the
// program): as its plain command runs (`ctags -R --languages=Pascal`, which
// writes and sorts a tags file in the working folder), and with its output
// thrown away (-f /dev/null: the parsing alone). Gives its wall time in ms,
// or -1 when it failed.
double runCtags(const QString& ctags, const Tree& t, const QTemporaryDir& work, bool tagsFile) {
    QFile::remove(work.filePath(QStringLiteral("tags")));
    QProcess p;
    p.setWorkingDirectory(work.path());
    QStringList args = {QStringLiteral("-R"), QStringLiteral("--languages=Pascal")};
    if (!tagsFile) args << QStringLiteral("-f") << QStringLiteral("/dev/null");
    QElapsedTimer clock;
    clock.start();
    p.start(ctags, args << t.dir->path());
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The system's ctags, or the benchmark skipped when it is not installed.
QString ctagsProgram(benchmark::State& state) {
    const QString ctags = QStandardPaths::findExecutable(QStringLiteral("ctags"));
    if (ctags.isEmpty()) state.SkipWithError("ctags is not installed");
    return ctags;
}

void ctagsRun(benchmark::State& state, bool tagsFile) {
    const QString ctags = ctagsProgram(state);
    if (ctags.isEmpty()) return;
    const Tree& t = tree(static_cast<int>(state.range(0)));
    QTemporaryDir work;
    qint64 lines = 0;
    for (auto _ : state) {
        if (runCtags(ctags, t, work, tagsFile) < 0) {
            state.SkipWithError("ctags failed");
            return;
        }
    }
    if (tagsFile) {
        QFile f(work.filePath(QStringLiteral("tags")));
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("ctags wrote no tags file");
            return;
        }
        while (!f.atEnd())
            if (!f.readLine().startsWith('!')) ++lines;
        state.counters["tags"] = static_cast<double>(lines);
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}
void BM_Ctags(benchmark::State& state) {
    ctagsRun(state, true);
}
void BM_CtagsDevNull(benchmark::State& state) {
    ctagsRun(state, false);
}
// The reading and both ctags runs in turn over the same tree, round after
// round, so that the machine's drift falls on both sides alike. Counters:
// medians in ms of the reading (indexMs), of ctags writing its tags file
// (ctagsMs) and of ctags with its output thrown away (ctagsDevNullMs), and
// the medians of the ratios of each round (vsCtags, vsCtagsDevNull; aim: < 1).
void BM_IndexVsCtags(benchmark::State& state) {
    const QString ctags = ctagsProgram(state);
    if (ctags.isEmpty()) return;
    const Tree& t = tree(static_cast<int>(state.range(0)));
    QTemporaryDir work;
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::vector<double> index, withFile, devNull, ratioFile, ratioDevNull;
    int round = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 7; ++pair) {
            SqlDatabase db;
            const int id = freshFolder(db, work.filePath(QStringLiteral("index%1.db").arg(round++)), t);
            QElapsedTimer clock;
            clock.start();
            const TResumenIndice r = TIndiceCodigo::Reindexa(db, id, nullptr);
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (!storedEveryUnit(r, state.range(0))) {
                state.SkipWithError("the reading did not store every unit");
                return;
            }
            const double file = runCtags(ctags, t, work, true);
            const double null = runCtags(ctags, t, work, false);
            if (file < 0 || null < 0) {
                state.SkipWithError("ctags failed");
                return;
            }
            index.push_back(ms);
            withFile.push_back(file);
            devNull.push_back(null);
            ratioFile.push_back(ms / file);
            ratioDevNull.push_back(ms / null);
        }
    }
    state.counters["indexMs"] = median(index);
    state.counters["ctagsMs"] = median(withFile);
    state.counters["ctagsDevNullMs"] = median(devNull);
    state.counters["vsCtags"] = median(ratioFile);
    state.counters["vsCtagsDevNull"] = median(ratioDevNull);
}
BENCHMARK(BM_IndexVsCtags)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Ctags)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CtagsDevNull)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
