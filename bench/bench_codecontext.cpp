// Speed of the code context of a prompt on a large index: what "Modificar con
// IA" reads before it sends anything.
//
//   bench_codecontext
//
// The index is written once, straight into the database, in the shape of a
// large real code base: 1,700 files of small units (a class or two with public
// and private members, routines), two include files of method bodies, and a
// few machine-generated binding units of thousands of routines and records
// whose names contain common words. About 140,000 declarations. Each benchmark builds the context of one section, as
// the command does, and checks that it holds the section's subject.
#include "assistant/Code.Context.h"
#include "assistant/Code.Index.h"
#include "platform/Sqlite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kProject = 1;
constexpr int kUnits = 1700;
constexpr int kBindings = 4;

struct Index {
    QTemporaryDir dir;
    SqlDatabase db;
    qint64 declarations = 0;

    Index() {
        db.open(dir.path() + "/bench.db");
        TIndiceCodigo::AseguraEsquema(db);
        SqlTransaction tx(db);
        db.exec("INSERT INTO CODEFOLDER (IDCODEFOLDER,IDPROJECT,PATH) VALUES (1,1,'/src')");
        SqlStatement file = db.prepare(
            "INSERT INTO CODEFILE (IDCODEFOLDER,IDPROJECT,RELPATH,LANG,LINES,SIZEB,DATEMOD) VALUES (1,1,?,1,100,1000,0)");
        SqlStatement decl = db.prepare(
            "INSERT INTO CODESYMBOL (IDCODEFILE,IDPROJECT,IDPARENT,KIND,VISIB,PUBLICSEC,NAME,FULLNAME,SIGNATURE,"
            "ANCESTOR,LINENUM) VALUES (?,1,?,?,?,?,?,?,?,?,?)");
        auto addFile = [&](const QString& path) {
            file.reset();
            file.bind(1, path);
            file.run();
            return db.lastInsertId();
        };
        auto add = [&](qint64 f, qint64 parent, int kind, int visib, bool pub, const QString& name,
                       const QString& full, const QString& sig, const QString& anc, int line) {
            decl.reset();
            const QVariant values[] = {f, parent, kind, visib, pub ? 1 : 0, name, full, sig, anc, line};
            for (int i = 0; i < 10; ++i) decl.bind(i + 1, values[i]);
            decl.run();
            ++declarations;
            return db.lastInsertId();
        };
        // Small units; one of them is the subject of the sections below.
        for (int u = 0; u < kUnits; ++u) {
            const QString unit = u == 900 ? QStringLiteral("ventanas") : QStringLiteral("unidad%1").arg(u, 4, 10, QChar('0'));
            const qint64 f = addFile(QStringLiteral("src/%1/%2.pas").arg(u / 100).arg(unit));
            int line = 1;
            add(f, 0, 0, 0, true, unit, unit, QString(), QString(), line++);
            add(f, 0, 1, 0, true, "Classes", "Classes", QString(), QString(), line++);
            for (int c = 0; c < 2; ++c) {
                const QString cls = u == 900 && c == 0 ? QStringLiteral("TVentanaBase")
                                                       : QStringLiteral("TClase%1_%2").arg(u).arg(c);
                const qint64 t = add(f, 0, 2, 0, true, cls, cls, QString(), "TObject", line++);
                for (int m = 0; m < 3; ++m)
                    add(f, t, 7, 1, true, QStringLiteral("FCampo%1").arg(m), cls + ".FCampo" + QString::number(m),
                        "Integer", QString(), line++);
                for (int m = 0; m < 24; ++m) {
                    const QString name = QStringLiteral("Metodo%1").arg(m);
                    add(f, t, 5, 3, true, name, cls + "." + name,
                        "procedure " + name + "(const aTexto: string; aValor: Integer)", QString(), line++);
                }
                add(f, t, 6, 3, true, "Texto", cls + ".Texto", "property Texto: string read FTexto", QString(),
                    line++);
            }
            for (int r = 0; r < 4; ++r)
                add(f, 0, 8, 0, true, QStringLiteral("Rutina%1_%2").arg(u).arg(r),
                    QStringLiteral("Rutina%1_%2").arg(u).arg(r), "function Rutina(aValor: Integer): Boolean",
                    QString(), line++);
            for (int r = 0; r < 4; ++r)
                add(f, 0, 8, 0, false, QStringLiteral("Local%1").arg(r), QStringLiteral("Local%1").arg(r),
                    "procedure Local", QString(), line++);
        }
        // The method bodies of the windows unit, in include files (no unit
        // heading, nothing in an interface): one named as the unit, one
        // otherwise. Like a real one, each holds the bodies of several classes
        // (two of the unit's, and helpers of other units').
        for (const QString& inc : {QStringLiteral("src/9/ventanas.inc"), QStringLiteral("src/9/dialogos.inc")}) {
            const qint64 f = addFile(inc);
            int line = 1;
            for (int m = 0; m < 150; ++m) {
                const int c = m % 6;
                const QString cls = c == 0   ? QStringLiteral("TVentanaBase")
                                    : c == 1 ? QStringLiteral("TClase900_1")
                                             : QStringLiteral("TClase%1_0").arg(100 * c);
                const QString name = cls + QStringLiteral(".Metodo%1").arg(m % 24);
                add(f, 0, 8, 0, false, name, name,
                    "procedure " + name + "(const aTexto: string; aValor: Integer)", QString(), line);
                line += 20;
            }
        }
        // Generated bindings: thousands of routines and records named after common words.
        static const char* const words[] = {"text", "texto", "color", "menu", "error", "base", "version", "window"};
        for (int b = 0; b < kBindings; ++b) {
            const QString unit = QStringLiteral("gtkbind%1").arg(b);
            const qint64 f = addFile("bind/" + unit + ".pas");
            int line = 1;
            add(f, 0, 0, 0, true, unit, unit, QString(), QString(), line++);
            for (int k = 0; k < 2500; ++k) {
                const QString w = QString::fromLatin1(words[k % 8]);
                const QString rec = QStringLiteral("TGtk%1Info%2").arg(w).arg(k);
                const qint64 t = add(f, 0, 4, 0, true, rec, rec, QString(), QString(), line++);
                add(f, t, 7, 0, true, "valor", rec + ".valor", "gint", QString(), line++);
                const QString fn = QStringLiteral("gtk_%1_get_%2").arg(w).arg(k);
                add(f, 0, 8, 0, true, fn, fn, "function " + fn + "(widget: PGtkWidget; flags: guint): gint",
                    QString(), line++);
            }
        }
        tx.commit();
    }
};

Index& index() {
    static Index i;
    return i;
}

void run(benchmark::State& state, bool optimised, const QString& title, const QString& instruction,
         const QString& expected) {
    Index& ix = index();
    qsizetype size = 0;
    for (auto _ : state) {
        const QString s = optimised ? TContextoCodigo::ParaSeccion(ix.db, kProject, title, instruction, 3500)
                                    : TContextoCodigo::ArquitecturaPara(ix.db, kProject, title, instruction, 12000);
        if (!s.contains(expected)) {
            state.SkipWithError("the context does not hold the section's subject");
            return;
        }
        size = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["declarations"] = static_cast<double>(ix.declarations);
    state.counters["chars"] = static_cast<double>(size);
}

void BM_ContextOfAClass(benchmark::State& state) {
    run(state, false, "Clase TVentanaBase", "Mejora el texto", "\nsrc/9/ventanas.pas\n  class TVentanaBase(TObject)\n");
}
BENCHMARK(BM_ContextOfAClass)->Unit(benchmark::kMillisecond);

void BM_ContextOfAClassOptimised(benchmark::State& state) {
    run(state, true, "Clase TVentanaBase", "Mejora el texto",
        "  src/9/ventanas.pas:3  TVentanaBase\n");
}
BENCHMARK(BM_ContextOfAClassOptimised)->Unit(benchmark::kMillisecond);

void BM_ContextOfABindingUnit(benchmark::State& state) {
    run(state, false, "Unidad gtkbind2.pas", "Resume su uso", "\nbind/gtkbind2.pas\n  record TGtktextInfo0\n");
}
BENCHMARK(BM_ContextOfABindingUnit)->Unit(benchmark::kMillisecond);

void BM_ContextOfABindingUnitOptimised(benchmark::State& state) {
    run(state, true, "Unidad gtkbind2.pas", "Resume su uso", "  bind/gtkbind2.pas:2  TGtktextInfo0\n");
}
BENCHMARK(BM_ContextOfABindingUnitOptimised)->Unit(benchmark::kMillisecond);

// A heading that names an include file: its method bodies, then the unit
// that includes it, found through the classes of those bodies.
void BM_ContextOfAnIncludeFile(benchmark::State& state) {
    run(state, false, "Archivo ventanas.inc", "Mejora el texto", "\nsrc/9/ventanas.pas\n  class TVentanaBase(TObject)\n");
}
BENCHMARK(BM_ContextOfAnIncludeFile)->Unit(benchmark::kMillisecond);

void BM_ContextOfAnIncludeFileOptimised(benchmark::State& state) {
    run(state, true, "Archivo ventanas.inc", "Mejora el texto", "  src/9/ventanas.pas:3  TVentanaBase\n");
}
BENCHMARK(BM_ContextOfAnIncludeFileOptimised)->Unit(benchmark::kMillisecond);

void BM_ContextOfAnIncludeFileNamedOtherwise(benchmark::State& state) {
    run(state, false, "Archivo dialogos.inc", "Mejora el texto", "\nsrc/9/ventanas.pas\n  class TVentanaBase(TObject)\n");
}
BENCHMARK(BM_ContextOfAnIncludeFileNamedOtherwise)->Unit(benchmark::kMillisecond);

void BM_ContextOfAnIncludeFileNamedOtherwiseOptimised(benchmark::State& state) {
    run(state, true, "Archivo dialogos.inc", "Mejora el texto", "  src/9/ventanas.pas:3  TVentanaBase\n");
}
BENCHMARK(BM_ContextOfAnIncludeFileNamedOtherwiseOptimised)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
