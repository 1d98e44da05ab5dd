// The Markdown export of a large project against a general HTML-to-Markdown
// converter on the same HTML, measured side by side in one run.
//
//   BM_MarkdownExport/N  TExportMarkdown::Proyecto over a project of N sections
//                        (about 20 KB of HTML each: headings, paragraphs with
//                        emphasis and links, lists, a table, a code block and
//                        two captioned figures whose pictures are copied) into
//                        a fresh folder. Counters: htmlMB, the HTML converted;
//                        pandocSeconds, one run of "pandoc -f html -t gfm" over
//                        the same HTML (all sections in one file); speedup,
//                        pandocSeconds over this export's time (aim: >= 5).
#include "foundation/Schema.h"
#include "main/document/Export.Markdown.h"
#include "platform/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds one section: three headings, each followed by 21 copies of the same paragraph and a
// nested list, then a 12-row table, an SQL code block and two figures. The picture index n =
// (i*2+f) % 50 stays among the 50 pictures MakeProject writes, so section 30 shows I10 and I11.
// The folder is put straight before "I%1.png", so it must end with a slash.
QString SectionHtml(int i, const QString& folder) {
    // One paragraph mixes bold, italic, inline code, a link to "#TIT" plus the section number, and
    // literal underscores and asterisks in plain text.
    const QString para = QStringLiteral(
        "<p>El sistema guarda <b>cada cambio</b> de la secci\u00f3n en la base de datos y vuelve a montar el "
        "documento del <i>proyecto</i> cuando se muestra la lista, con <code>GenerateProject</code> y un "
        "<a href=\"#TIT%1\">enlace</a> a otra parte; los nombres_con_guiones y *asteriscos* se escapan.</p>")
                             .arg(i);
    QString html;
    for (int h = 0; h < 3; ++h) {
        // Heading ids are i*10+h with h below 3, so section 3 gives toc30 to toc32 and no two
        // sections share an id.
        html += QStringLiteral("<h3 id=\"toc%1\">Punto %2 de la secci\u00f3n</h3>").arg(i * 10 + h).arg(h);
        for (int p = 0; p < 21; ++p)
            html += para;
        html += QStringLiteral("<ul><li>Entrada uno<ul><li>Detalle <b>a</b></li><li>Detalle b</li></ul></li>"
                               "<li>Entrada dos</li><li>Entrada tres</li></ul>");
    }
    html += QStringLiteral("<table id=\"Tbn%1\"><tr><th>C\u00f3digo</th><th>Nombre</th><th>Cantidad</th></tr>")
                .arg(i);
    for (int r = 0; r < 12; ++r)
        html += QStringLiteral("<tr><td>A_%1</td><td>Pieza %1 | tipo</td><td>%2</td></tr>").arg(r).arg(r * 7);
    html += QStringLiteral("</table><pre><code class=\"language-sql\">SELECT IDSECTION, NAME\nFROM SECTIONS\n"
                           "WHERE IDPROJECT = 1\nORDER BY IDPARENT, POSIT;</code></pre>");
    for (int f = 0; f < 2; ++f) {
        const int n = (i * 2 + f) % 50;
        html += QStringLiteral("<div class=\"divImg\"><img alt=\"Figura %1\" class=\"respImg\" id=\"Img%1\" "
                               "src=\"%2I%1.png\"/><div class=\"footImg\"><span id=\"FgImg%1\" "
                               "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg%1\">Figura %1</span>"
                               "</div></div>")
                    .arg(n)
                    .arg(folder);
    }
    return html;
}

// dir holds the pictures and every export folder and goes away with the Project; db is the
// in-memory database the export reads; allHtml is every section's HTML in order, for the pandoc
// run.
struct Project {
    QTemporaryDir dir;
    SqlDatabase db;
    QString folder;
    QString allHtml;
};

// Writes 50 pictures of 64x48 pixels, each in its own hue, into P0001/, then creates the schema
// and project 1. Each section i is stored top-level (IDPARENT 0) at position i, with its HTML
// pointing at those pictures.
void MakeProject(Project& p, int sections) {
    p.folder = p.dir.filePath(QStringLiteral("P0001/"));
    QDir().mkpath(p.folder);
    for (int n = 0; n < 50; ++n) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(n * 7, 200, 200));
        img.save(p.folder + QStringLiteral("I%1.png").arg(n));
    }
    p.db.open(QStringLiteral(":memory:"));
    for (const QString& sql : Schema::CreationScript())
        p.db.exec(sql);
    p.db.exec(QStringLiteral("INSERT INTO PROJECTS (IDPROJECT,NAME,COMENT) VALUES (1,'Proyecto','Comentario')"));
    // All the section inserts go in one transaction, committed after the loop.
    SqlTransaction tr(p.db);
    SqlStatement ins = p.db.prepare(QStringLiteral(
        "INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PRINTTITLE,NAME,HTML) "
        "VALUES (?,1,0,?,0,1,1,?,?)"));
    for (int i = 1; i <= sections; ++i) {
        const QString html = SectionHtml(i, p.folder);
        p.allHtml += html;
        // The one prepared statement is reset before each rebinding; bind positions start at 1, in
        // the order of the placeholders.
        ins.reset();
        ins.bind(1, i);
        ins.bind(2, i);
        ins.bind(3, QStringLiteral("Apartado %1: dise\u00f1o").arg(i));
        ins.bind(4, html);
        ins.run();
    }
    tr.commit();
}

// Seconds of one pandoc run over the HTML; negative when pandoc is missing or fails.
double PandocSeconds(const QString& html, const QString& folder) {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) return -1;
    const QString in = folder + QStringLiteral("all.html"), out = folder + QStringLiteral("all.md");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly)) return -1;
    f.write(QByteArrayLiteral("<html><body>") + html.toUtf8() + QByteArrayLiteral("</body></html>"));
    f.close();
    QElapsedTimer t;
    // Only pandoc's run is timed, its start-up included; writing the input file is not.
    t.start();
    QProcess proc;
    proc.start(pandoc, {QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"), QStringLiteral("gfm"),
                        QStringLiteral("-o"), out, in});
    // Waits with no time limit. A failed wait or a nonzero exit code gives -1, which the counters
    // below turn into a speedup of 0.
    if (!proc.waitForFinished(-1) || proc.exitCode() != 0) return -1;
    return t.nsecsElapsed() / 1e9;
}

void BM_MarkdownExport(benchmark::State& state) {
    Project p;
    MakeProject(p, static_cast<int>(state.range(0)));
    // pandoc runs once, before and outside the timed rounds.
    const double pandoc = PandocSeconds(p.allHtml, p.dir.filePath(QString()));
    int run = 0;
    double total = 0;
    for (auto _ : state) {
        // Each round exports into a folder of its own: md0, md1, md2.
        const QString out = p.dir.filePath(QStringLiteral("md%1").arg(run++));
        QStringList warnings;
        QElapsedTimer t;
        t.start();
        const bool ok = TExportMarkdown::Proyecto(p.db, 1, out, warnings, p.folder);
        // total sums only the export call's own time, and ours is worked out from it.
        total += t.nsecsElapsed() / 1e9;
        // Any warning at all counts as a failure, not only a false result.
        if (!ok || !warnings.isEmpty()) state.SkipWithError("the export failed");
        // Deleting the export keeps it out of the benchmark's own time and leaves the folder free
        // for the next round.
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
    // ours is the mean export time. A pandoc run of 6 s against 1.2 s here gives a speedup of 5.
    const double ours = run > 0 ? total / run : 0;
    state.counters["htmlMB"] = p.allHtml.toUtf8().size() / 1e6;
    state.counters["pandocSeconds"] = pandoc;
    state.counters["speedup"] = pandoc > 0 && ours > 0 ? pandoc / ours : 0;
}

// 500 sections of about 20 KB each make roughly 10 MB of HTML.
BENCHMARK(BM_MarkdownExport)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The application object is created before any benchmark runs and lasts until main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
