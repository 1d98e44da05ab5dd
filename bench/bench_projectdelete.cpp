// Deleting a project whose source tree is indexed.
//
//   BM_DeleteProject/U/O/R deleting a project of U units (159 declarations
//                          each, 2000 units: 318,000 declarations) while a
//                          second project keeps an index of O units (aim for
//                          2000 units: under 0.3 s, whatever O is); with
//                          R = 1 the declarations repeat names as a parsed
//                          code base does (some 3,000 names), else each has
//                          a name of its own
//                          counters: programMs and plainMs, the mean times of
//                          the program's delete and of a plain DELETE of the
//                          same rows, timed in turn on fresh copies of the
//                          same file with the same page cache (the program's
//                          delete enlarges it for the code index: the plain
//                          one gets the same), and vsPlain, the median of the
//                          ratios (aim: <= 1 whatever O and R are)
#include "assistant/Code.Index.h"
#include "foundation/Schema.h"
#include "main/data/Projects.Core.h"
#include "platform/Sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kPerUnit = 159;

constexpr int kRepeatedNames = 3000;

void AddIndex(SqlDatabase& db, int project, int units, bool repeatNames) {
    db.exec(QStringLiteral("INSERT INTO CODEFOLDER (IDPROJECT,PATH,DATESCAN,NUMFILES,NUMSYMBOLS) VALUES (%1,'/src/p%1',0,%2,%3)")
                .arg(project)
                .arg(units)
                .arg(units * kPerUnit));
    const qint64 folder = db.lastInsertId();
    SqlStatement file = db.prepare(
        QStringLiteral("INSERT INTO CODEFILE (IDCODEFOLDER,IDPROJECT,RELPATH,LANG,LINES,SIZEB,DATEMOD) VALUES (?,?,?,1,400,12000,45000)"));
    SqlStatement sym = db.prepare(QStringLiteral(
        "INSERT INTO CODESYMBOL (IDCODEFILE,IDPROJECT,IDPARENT,KIND,VISIB,PUBLICSEC,NAME,FULLNAME,SIGNATURE,ANCESTOR,"
        "LINENUM) VALUES (?,?,?,?,1,1,?,?,?,'',?)"));
    quint32 seed = 12345u + quint32(project);
    for (int u = 0; u < units; ++u) {
        file.reset();
        file.bind(1, folder);
        file.bind(2, project);
        file.bind(3, QStringLiteral("src/Unit%1.pas").arg(u));
        file.run();
        const qint64 idFile = db.lastInsertId();
        qint64 parent = 0;
        for (int s = 0; s < kPerUnit; ++s) {
            seed = seed * 1103515245u + 12345u;
            const quint32 n = repeatNames ? (seed >> 8) % kRepeatedNames : seed;
            const QString name = QStringLiteral("Decl%1").arg(n, 8, 16, QLatin1Char('0'));
            sym.reset();
            sym.bind(1, idFile);
            sym.bind(2, project);
            sym.bind(3, parent);
            sym.bind(4, s % 7);
            sym.bind(5, name);
            sym.bind(6, QStringLiteral("Unit%1.%2").arg(u).arg(name));
            sym.bind(7, QStringLiteral("procedure %1(const A: Integer; var B: string);").arg(name));
            sym.bind(8, 10 + s * 3);
            sym.run();
            if (s == 0) parent = db.lastInsertId();
        }
    }
}

qint64 Count(SqlDatabase& db, const QString& sql) { return db.scalar(sql).toLongLong(); }

void BM_DeleteProject(benchmark::State& state) {
    const int units = int(state.range(0));
    const int otherUnits = int(state.range(1));
    const bool repeatNames = state.range(2) != 0;
    QTemporaryDir dir;
    const QString model = dir.path() + "/model.db", work = dir.path() + "/work.db";
    {
        SqlDatabase db;
        db.open(model);
        for (const QString& sql : Schema::CreationScript()) db.exec(sql);
        TIndiceCodigo::AseguraEsquema(db);
        SqlTransaction tr(db);
        db.exec(QStringLiteral("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Grande'),(2,'Otro')"));
        AddIndex(db, 1, units, repeatNames);
        AddIndex(db, 2, otherUnits, repeatNames);
        tr.commit();
    }
    const qint64 otherSymbols = qint64(otherUnits) * kPerUnit;
    // What is left is the other project whole, reachable through every index
    // of the table.
    auto rightRows = [&](SqlDatabase& db) {
        const qint64 counts[][2] = {
            {Count(db, "SELECT COUNT(*) FROM PROJECTS"), 1},
            {Count(db, "SELECT COUNT(*) FROM PROJECTS WHERE IDPROJECT = 2"), 1},
            {Count(db, "SELECT COUNT(*) FROM CODESYMBOL"), otherSymbols},
            {Count(db, "SELECT COUNT(*) FROM CODESYMBOL WHERE IDPROJECT = 1"), 0},
            {Count(db, "SELECT COUNT(*) FROM CODESYMBOL INDEXED BY IDX_CODESYMBOL_IDPROJECT WHERE IDPROJECT = 2"),
             otherSymbols},
            {Count(db, "SELECT COUNT(*) FROM CODESYMBOL INDEXED BY IDX_CODESYMBOL_NAME WHERE NAME >= 'Decl'"),
             otherSymbols},
            {Count(db, "SELECT COUNT(*) FROM CODESYMBOL INDEXED BY IDX_CODESYMBOL_IDCODEFILE WHERE IDCODEFILE > 0"),
             otherSymbols},
            {Count(db, "SELECT COUNT(*) FROM CODEFILE"), otherUnits},
            {Count(db, "SELECT COUNT(*) FROM CODEFILE WHERE IDPROJECT = 2"), otherUnits},
            {Count(db, "SELECT COUNT(*) FROM CODEFOLDER"), 1},
            {Count(db, "SELECT COUNT(*) FROM CODEFOLDER WHERE IDPROJECT = 2"), 1},
        };
        for (const auto& [found, wanted] : counts)
            if (found != wanted) return false;
        return true;
    };
    // The program's delete, and in turn a plain DELETE of the same rows as the
    // floor it is held against (both on a fresh copy, the machine the same).
    auto timed = [&](bool plain) -> double {
        QFile::remove(work);
        QFile::copy(model, work);
        SqlDatabase db;
        db.open(work);
        if (Count(db, "SELECT COUNT(*) FROM CODESYMBOL WHERE IDPROJECT = 1") != qint64(units) * kPerUnit) return -1;
        QElapsedTimer t;
        t.start();
        if (plain) {
            const SqlCacheSize cache(db, TIndiceCodigo::kCacheKiB);
            SqlTransaction tr(db);
            for (const QString& sql : ProjectsCore::DeleteStatements(1)) db.exec(sql);
            for (const char* table : {"CODESYMBOL", "CODEFILE", "CODEFOLDER"})
                db.exec(QStringLiteral("DELETE FROM %1 WHERE IDPROJECT = 1").arg(QLatin1String(table)));
            tr.commit();
        } else {
            ProjectsCore::Delete(db, 1);
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        return rightRows(db) ? seconds : -1;
    };
    std::vector<double> ratios;
    double plainTotal = 0, programTotal = 0;
    for (auto _ : state) {
        const bool plainFirst = ratios.size() % 2 == 1;
        const double before = plainFirst ? timed(true) : 0;
        const double program = timed(false);
        const double plain = plainFirst ? before : timed(true);
        if (program < 0 || plain < 0) {
            state.SkipWithError("the delete left the wrong rows");
            break;
        }
        state.SetIterationTime(program);
        plainTotal += plain;
        programTotal += program;
        ratios.push_back(program / plain);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["declarations"] = double(units) * kPerUnit;
    state.counters["programMs"] = ratios.empty() ? 0 : 1000 * programTotal / double(ratios.size());
    state.counters["plainMs"] = ratios.empty() ? 0 : 1000 * plainTotal / double(ratios.size());
    state.counters["vsPlain"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_DeleteProject)
    ->Args({200, 20, 0})
    ->Args({2000, 20, 0})
    ->Args({2000, 2000, 0})
    ->Args({200, 2000, 0})
    ->Args({2000, 20, 1})
    ->Args({2000, 2000, 1})
    ->Args({1000, 2000, 1})
    ->Args({200, 2000, 1})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
