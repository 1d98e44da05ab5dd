// Whole-project document: synthetic projects of a chosen size and the time of
// their paged output.
//
//   BM_PdfPlain/N      one plain engine run over the finished document of N pages
//   BM_PdfNumbered/N   page numbers filled into contents and lists until they
//                      settle, then the PDF; counter vsPlain = this run's time
//                      over a plain run of the same document (aim: <= 2.5), and
//                      the 300-page time over the 100-page time aims at <= 3.5.
//   BM_ExportPdf/N     the PDF export command of an out-of-date project of
//                      about N pages (contents, figure and table lists, a
//                      landscape part, header and footer): assembly, the one
//                      layout, storing and the file (ProjectDoc::ExportProjectPdf),
//                      against a bare WeasyPrint run (its command line) over
//                      the same final HTML, interleaved. Counters: vsBare
//                      (median of the per-run ratios, aim <= 1.3), pages.
//   BM_ExportPdfGrowth the 300-page export over the 100-page one against the
//                      same growth of the bare engine, ratios taken in rounds
//                      that run both sizes back to back (aim: <= 1.05).
//   BM_OpenThenExportPdf/N  a project of about N pages generated as at its
//                      opening, then exported with nothing changed: the export
//                      writes the opening's layout (checked byte for byte)
//                      instead of a second layout; counters openMs, exportMs,
//                      bareMs, exportVsBare.
//   BM_Assemble/N      assembly of a synthetic project of N sections (about
//                      20 KB of HTML each) with contents, figure and table
//                      lists, tags and numbering; Time is wall time, CPU the
//                      whole process's (all threads). Aim for 500: under
//                      150 ms wall and 0.4 s CPU, and 2,000 about 4 times 500.
//   BM_AssembleLongSection/N  assembly of a project whose one section holds N
//                      headings (about 280 characters of text after each)
//   BM_HeadingsOneByOne/N, BM_HeadingsAtOnce/N  the headings of that section
//                      found by calling TUtils::GetDataTag in a loop (each call
//                      lowers the whole text) and by one pass (FindHeadings)
//   BM_FiguresOneByOne/N, BM_FiguresAtOnce/N  the figure ids of a section of N
//                      image figures found by TUtils::GetIdTag in a loop and
//                      by FindIdTags
#include "foundation/Schema.h"
#include "foundation/Utils.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "platform/Paged.h"
#include "platform/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

const QString kCss = QStringLiteral(
    // Margins that hold the 10 mm bands: the engine is given the same text
    // in the export and in the bare run (no margin raised by the driver).
    "body {background: white;margin: 0px} @page {size: A4 ; margin: 30mm 3mm 14mm 10mm ;}"
    ".page, .pagecount {display: inline;} .page:before {content: counter(page)} "
    ".pagecount:before {content: counter(pagecount)}.tbToc{width: 90%;margin-left: auto;margin-right: auto;}"
    ".tbTocTitle{width: 90%;}.tbTocPage{width: 10%;text-align: right;}"
    ".divImg {page-break-before: auto;page-break-after: auto;page-break-inside: avoid;display: block;}"
    ".footImg{display: block;text-align:center;}"
    "h2{font-family: Tahoma;font-size: 18pt;font-weight: bold;}h3{font-family: Tahoma;font-size: 16pt;}"
    "p{font-family: Tahoma;font-size: 11pt;line-height: 1.2;}"
    "\r\nheader {position: running(heading);width:100%;height:10mm;page: 2+;}"
    "\r\nfooter {position: running(footer);width:100%;height:10mm;}");

const QString kBreak =
    QStringLiteral("<div style=\"display: block;page-break-after: always\" orientation=\"portrait\"></div>");

// An assembled project document: a contents table with page placeholders,
// then one section a page with its title heading, two inner headings, text
// and a figure caption, and the running header and footer at the end.
struct Synthetic {
    QString html;
    QStringList ids;
};

Synthetic MakeDocument(int sections) {
    Synthetic s;
    QString toc = QStringLiteral("<table class=\"tbToc\" cellspacing=\"0\" cellpadding=\"0\"><tbody>");
    QString body;
    const QString para = QStringLiteral(
        "<p>El sistema guarda cada cambio de la sección en la base de datos y vuelve a montar el documento "
        "del "
        "proyecto cuando se muestra la lista de proyectos, con los números de página de cada apartado.</p>");
    int toc5 = 0;
    for (int i = 1; i <= sections; ++i) {
        const QString tit = QStringLiteral("TIT%1").arg(i);
        s.ids << tit;
        toc += QStringLiteral("<tr><td><a class=\"tbTocTitle TOCh2\" href=\"#%1\">%2.Apartado %2</a></td>"
                              "<td class=\"tbTocPage TOCPage\">[%1]</td></tr>")
                   .arg(tit)
                   .arg(i);
        body += kBreak + QStringLiteral("<h2 id=\"%1\">%2.Apartado %2</h2>").arg(tit).arg(i);
        for (int h = 1; h <= 2; ++h) {
            const QString id = QStringLiteral("toc%1").arg(++toc5, 5, 10, QLatin1Char('0'));
            s.ids << id;
            toc += QStringLiteral("<tr><td><a class=\"tbTocTitle TOCh3\" href=\"#%1\">%2.%3 Punto</a></td>"
                                  "<td class=\"tbTocPage TOCPage\">[%1]</td></tr>")
                       .arg(id)
                       .arg(i)
                       .arg(h);
            body += QStringLiteral("<h3 id=\"%1\">%2.%3 Punto</h3>").arg(id).arg(i).arg(h);
            for (int p = 0; p < 4; ++p)
                body += para;
        }
        body +=
            QStringLiteral("<div class=\"divImg\"><div class=\"footImg\"><span id=\"FgImg%1\" "
                           "style=\"font-weight:bold;\">Fig.%1 </span><span id=\"TiImg%1\">Figura %1</span>"
                           "</div></div>")
                .arg(i);
    }
    toc += QStringLiteral("</tbody></table>");
    s.html = QStringLiteral("<html><body>") + toc + body +
             QStringLiteral(
                 "<header><table style=\"width:100%;\"><tr><td class=\"headTitle\">Proyecto de prueba</td>"
                 "</tr></table></header><footer><table style=\"width:100%;\"><tr><td class=\"footPage\">"
                 "<span class=\"page\"></span> / <span class=\"pagecount\"></span></td></tr></table>"
                 "</footer>");
    return s;
}

// The same document with plausible numbers in place of the placeholders.
QString Finished(const Synthetic& s) {
    QHash<QString, int> pages;
    for (int i = 0; i < s.ids.size(); ++i)
        pages.insert(s.ids[i], 10 + i / 3);
    return Paged::FillPlaceholders(s.html, pages);
}

void BM_PdfPlain(benchmark::State& state) {
    const Synthetic doc = MakeDocument(static_cast<int>(state.range(0)));
    const QString html = Finished(doc);
    int pages = 0;
    for (auto _ : state) {
        QByteArray pdf;
        if (!Paged::RenderPdf(html, kCss, pdf).ok()) {
            state.SkipWithError("engine failed");
            return;
        }
        pages = Paged::PageCount(pdf);
    }
    state.counters["pages"] = pages;
}

void BM_PdfNumbered(benchmark::State& state) {
    const Synthetic doc = MakeDocument(static_cast<int>(state.range(0)));
    double ratio = 0;
    int rounds = 0, pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer plain;
        plain.start();
        QByteArray pdf;
        if (!Paged::RenderPdf(Finished(doc), kCss, pdf).ok()) {
            state.SkipWithError("engine failed");
            return;
        }
        const double plainMs = static_cast<double>(plain.elapsed());
        state.ResumeTiming();
        QElapsedTimer numbered;
        numbered.start();
        const Paged::Numbered r = Paged::FillPageNumbers(doc.html, doc.ids, kCss);
        const double numberedMs = static_cast<double>(numbered.elapsed());
        if (!r.outcome.ok() || !r.settled) {
            state.SkipWithError("numbering failed");
            return;
        }
        ratio = plainMs > 0 ? numberedMs / plainMs : 0;
        rounds = r.rounds;
        pages = Paged::PageCount(r.pdf);
    }
    state.counters["vsPlain"] = ratio;
    state.counters["rounds"] = rounds;
    state.counters["pages"] = pages;
}

// A project of the given number of normal sections in a database in memory,
// with a contents section, the two lists and a replacement tag.
void MakeProject(SqlDatabase& db, int sections) {
    for (const QString& sql : Schema::CreationScript())
        db.exec(sql);
    for (const char* col : {"HTML TEXT", "CSS TEXT", "AUTHOR VARCHAR(80)", "STATE SMALLINT"})
        db.exec(QStringLiteral("ALTER TABLE PROJECTS ADD COLUMN ") + QLatin1String(col));
    db.exec(QStringLiteral(
        "INSERT INTO PROJECTS (IDPROJECT,NAME,AUTHOR,HEADER,FOOTER) VALUES (1,'Proyecto','Autor',"
        "'<header><table style=\"width:100%;\"><tr><td class=\"headTitle\">[title]</td></tr>"
        "</table></header>','<footer><table style=\"width:100%;\"><tr><td class=\"footPage\">[p]"
        "</td></tr></table></footer>')"));
    db.exec(QStringLiteral(
        "INSERT INTO REPLACETAG (IDREPLACETAG,IDPROJECT,TIPO,TAG,VALUE) VALUES (1,1,1,'version','2.0')"));
    SqlTransaction tr(db);
    SqlStatement ins = db.prepare(QStringLiteral(
        "INSERT INTO SECTIONS "
        "(IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,HTML) "
        "VALUES (?,1,0,?,?,1,1,1,?,?,?)"));
    SqlStatement rep =
        db.prepare(QStringLiteral("INSERT INTO REPSECTION (IDSECTION,IDREPLACETAG) VALUES (?,1)"));
    auto add = [&](int id, int type, const QString& name, const QString& level, const QString& html) {
        ins.reset();
        ins.bind(1, id);
        ins.bind(2, id);
        ins.bind(3, type);
        ins.bind(4, name);
        ins.bind(5, level);
        ins.bind(6, html);
        ins.run();
    };
    add(1, 9, QStringLiteral("Índice"), QStringLiteral("h2"), QString());
    add(2, 6, QStringLiteral("Figuras"), QStringLiteral("h2"), QString());
    add(3, 11, QStringLiteral("Tablas"), QStringLiteral("h2"), QString());
    const QString para = QStringLiteral("<p>El sistema guarda cada cambio de la secci\u00f3n en la base de "
                                        "datos y vuelve a montar el documento "
                                        "del proyecto [#version#] cuando se muestra la lista de proyectos, "
                                        "con los n\u00fameros de p\u00e1gina.</p>");
    int heading = 0;
    for (int i = 1; i <= sections; ++i) {
        const int id = 10 + i;
        QString html;
        for (int h = 0; h < 3; ++h) {
            html += QStringLiteral("<h3 id=\"toc%1\">Punto %2</h3>")
                        .arg(++heading, 5, 10, QLatin1Char('0'))
                        .arg(h);
            for (int p = 0; p < 33; ++p)
                html += para;
        }
        for (int f = 0; f < 2; ++f) {
            const int n = i * 10 + f;
            html += QStringLiteral(
                        "<div class=\"divImg\"><img alt=\"Figura\" class=\"respImg\" id=\"Img%1\" "
                        "src=\"/datos/P0001/I%1.png\"/><div class=\"footImg\"><span id=\"FgImg%1\" "
                        "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg%1\">Figura %1</span>"
                        "</div></div>")
                        .arg(n);
        }
        html += QStringLiteral(
                    "<table id=\"Tbn%1\" class=\"Tbn%1\" style=\"width: 50%\"><tr><td>&nbsp;</td>"
                    "<td>&nbsp;</td></tr><tr class=\"TitleList\"><td colspan=\"2\"><span "
                    "style=\"font-weight:bold;\"id=\"lTb%1\">Table [n].</span><span id=\"tTb%1\">Datos "
                    "%1</span></td></tr></table>")
                    .arg(i);
        add(id, 0, QStringLiteral("Apartado %1").arg(i),
            i % 3 == 0 ? QStringLiteral("h3") : QStringLiteral("h2"), html);
        rep.reset();
        rep.bind(1, id);
        rep.run();
    }
    tr.commit();
}

// A project whose sections fill about a page each (a landscape part among
// them), with contents, lists, header and footer, in a database file.
void MakePagedProject(SqlDatabase& db, int sections) {
    MakeProject(db, 0);
    db.exec(QStringLiteral("UPDATE PROJECTS SET CSS = ") + sqlQuote(kCss));
    SqlTransaction tr(db);
    SqlStatement ins = db.prepare(QStringLiteral(
        "INSERT INTO SECTIONS "
        "(IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,HTML) "
        "VALUES (?,1,0,?,0,1,?,1,?,?,?)"));
    const QString para = QStringLiteral("<p>El sistema guarda cada cambio de la secci\u00f3n en la base de "
                                        "datos y vuelve a montar el documento del proyecto cuando se muestra "
                                        "la lista de proyectos, con los n\u00fameros de p\u00e1gina.</p>");
    int heading = 0;
    for (int i = 1; i <= sections; ++i) {
        QString html;
        for (int h = 0; h < 3; ++h) {
            html += QStringLiteral("<h3 id=\"toc%1\">Punto %2</h3>").arg(++heading, 5, 10, QLatin1Char('0')).arg(h);
            for (int p = 0; p < 4; ++p)
                html += para;
        }
        html += QStringLiteral("<div class=\"divImg\"><div class=\"footImg\"><span id=\"FgImg%1\" "
                               "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg%1\">Figura %1</span>"
                               "</div></div><p id=\"Img%1\">Imagen %1</p>")
                    .arg(i);
        html += QStringLiteral("<table id=\"Tbn%1\"><tr class=\"TitleList\"><td><span id=\"lTb%1\">Table [n].</span>"
                               "<span id=\"tTb%1\">Datos %1</span></td></tr></table>")
                    .arg(i);
        ins.reset();
        ins.bind(1, 10 + i);
        ins.bind(2, 10 + i);
        ins.bind(3, i % 25 == 5 ? 2 : 1);
        ins.bind(4, QStringLiteral("Apartado %1").arg(i));
        ins.bind(5, QStringLiteral("h2"));
        ins.bind(6, html);
        ins.run();
    }
    tr.commit();
}

// The project settings of the synthetic projects: numbered sections and
// headings; the figure and table symbols.
JsonValue NumberedSettings() {
    return Json::parseObject(QStringLiteral(R"({"doc":{"autoNumbersSec":true,"autoNumbersHead":true}})"));
}
JsonValue SymbolSettings() {
    return Json::parseObject(QStringLiteral(R"({"symFigure":"Fig.","symTable":"Table"})"));
}

// The engine's command, or empty with the benchmark skipped.
QString Weasyprint(benchmark::State& state) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("weasyprint"));
    if (exe.isEmpty()) state.SkipWithError("weasyprint is not installed");
    return exe;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A project of about the pages asked for, ready to be exported again and again.
struct PagedProject {
    QTemporaryDir dir;
    SqlDatabase db;
    explicit PagedProject(int pagesWanted) {
        db.open(dir.filePath(QStringLiteral("murelo.db")));
        // About one page a section, and the pages of the lists.
        MakePagedProject(db, pagesWanted * 80 / 100);
    }
};

struct ExportRound {
    double exportMs = 0, bareMs = 0;
    int pages = 0;
    QString error;
};

// One export of an out-of-date project, then the bare engine over the same
// final HTML (what the engine is given).
ExportRound ExportAndBare(PagedProject& p, const QString& weasyprint) {
    ExportRound r;
    const JsonValue setCurPro = NumberedSettings(), setPro = SymbolSettings();
    p.db.exec(QStringLiteral("UPDATE PROJECTS SET HTML = 'viejo'"));
    QElapsedTimer t;
    t.start();
    const ProjectDoc::TGenerated g =
        ProjectDoc::ExportProjectPdf(p.db, 1, ProjectsCore::Folder(Opciones.pathPro, 1), true, setCurPro,
                                     setPro, p.dir.filePath(QStringLiteral("p.pdf")));
    r.exportMs = static_cast<double>(t.elapsed());
    if (!g.paged.ok() || !g.stored) {
        r.error = QStringLiteral("export failed");
        return r;
    }
    QFile f(p.dir.filePath(QStringLiteral("p.pdf")));
    f.open(QIODevice::ReadOnly);
    r.pages = Paged::PageCount(f.readAll());
    const QString input = p.dir.filePath(QStringLiteral("final.html"));
    QFile in(input);
    in.open(QIODevice::WriteOnly);
    in.write(Paged::PrintDocument(g.html, kCss, QStringLiteral("Proyecto")).toUtf8());
    in.close();
    t.restart();
    QProcess bare;
    bare.start(weasyprint, {input, p.dir.filePath(QStringLiteral("bare.pdf"))});
    bare.waitForFinished(-1);
    r.bareMs = static_cast<double>(t.elapsed());
    if (bare.exitCode() != 0) r.error = QStringLiteral("bare weasyprint failed");
    return r;
}

void BM_ExportPdf(benchmark::State& state) {
    const int pagesWanted = static_cast<int>(state.range(0));
    PagedProject project(pagesWanted);
    const QString weasyprint = Weasyprint(state);
    if (weasyprint.isEmpty()) return;
    std::vector<double> exports, bares, ratios;
    int pages = 0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const ExportRound r = ExportAndBare(project, weasyprint);
            if (!r.error.isEmpty()) {
                state.SkipWithError(qPrintable(r.error));
                return;
            }
            exports.push_back(r.exportMs);
            bares.push_back(r.bareMs);
            ratios.push_back(r.bareMs > 0 ? r.exportMs / r.bareMs : 0);
            pages = r.pages;
        }
    }
    state.counters["pages"] = pages;
    state.counters["exportMs"] = Median(exports);
    state.counters["bareMs"] = Median(bares);
    state.counters["vsBare"] = Median(ratios);
}

// The growth from 100 to 300 pages of the export and of the bare engine,
// each ratio taken inside one round (100 and 300 pages run back to back, the
// export and the bare run interleaved), so that a machine that is busier in
// one minute than in the next does not move the figures. Counters:
// exportGrowth (300/100 of the export), bareGrowth (the same of the bare
// engine) and vsBareGrowth = exportGrowth / bareGrowth (aim <= 1.05); medians
// over the rounds.
void BM_ExportPdfGrowth(benchmark::State& state) {
    const QString weasyprint = Weasyprint(state);
    if (weasyprint.isEmpty()) return;
    PagedProject small(100), large(300);
    std::vector<double> exportGrowth, bareGrowth, vsBare;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            // Alternate which size goes first.
            const bool smallFirst = round % 2 == 0;
            ExportRound a = ExportAndBare(smallFirst ? small : large, weasyprint);
            ExportRound b = ExportAndBare(smallFirst ? large : small, weasyprint);
            if (!a.error.isEmpty() || !b.error.isEmpty()) {
                state.SkipWithError(qPrintable(a.error + b.error));
                return;
            }
            const ExportRound& s = smallFirst ? a : b;
            const ExportRound& l = smallFirst ? b : a;
            if (l.pages < 2 * s.pages) {
                state.SkipWithError("the large project did not lay out into more pages");
                return;
            }
            const double eg = l.exportMs / s.exportMs, bg = l.bareMs / s.bareMs;
            exportGrowth.push_back(eg);
            bareGrowth.push_back(bg);
            vsBare.push_back(eg / bg);
        }
    }
    state.counters["exportGrowth"] = Median(exportGrowth);
    state.counters["bareGrowth"] = Median(bareGrowth);
    state.counters["vsBareGrowth"] = Median(vsBare);
}

// Opening a project builds and lays out its document; the PDF export that
// follows with nothing changed writes that layout (the kept PDF) instead of
// laying the document out again. Per round: the document made out of date,
// generated as at opening (openMs), then exported (exportMs), against one
// bare engine run over the same final HTML (bareMs). The written PDF must be
// the opening's layout, with as many pages. Counters: medians, and
// exportVsBare = exportMs / bareMs (aim: well under 0.1, as against 1 or more
// for a second layout).
void BM_OpenThenExportPdf(benchmark::State& state) {
    const QString weasyprint = Weasyprint(state);
    if (weasyprint.isEmpty()) return;
    PagedProject p(static_cast<int>(state.range(0)));
    const JsonValue setCurPro = NumberedSettings(), setPro = SymbolSettings();
    const QString file = p.dir.filePath(QStringLiteral("p.pdf"));
    std::vector<double> opens, exports, bares, ratios;
    int pages = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            p.db.exec(QStringLiteral("UPDATE PROJECTS SET HTML = 'viejo'"));
            QElapsedTimer t;
            t.start();
            const ProjectDoc::TGenerated g = ProjectDoc::GenerateProject(
                p.db, 1, ProjectsCore::Folder(Opciones.pathPro, 1), setCurPro, setPro);
            opens.push_back(static_cast<double>(t.elapsed()));
            t.restart();
            const Paged::Outcome written =
                ProjectDoc::WriteProjectPdf(p.db, 1, ProjectsCore::Folder(Opciones.pathPro, 1), file);
            exports.push_back(static_cast<double>(t.elapsed()));
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            const QByteArray pdf = f.readAll();
            if (!g.stored || g.pdf.isEmpty() || !written.ok() || pdf != g.pdf) {
                state.SkipWithError("the export did not write the opening's layout");
                return;
            }
            pages = Paged::PageCount(pdf);
            const QString input = p.dir.filePath(QStringLiteral("final.html"));
            QFile in(input);
            in.open(QIODevice::WriteOnly);
            in.write(Paged::PrintDocument(g.html, kCss, QStringLiteral("Proyecto")).toUtf8());
            in.close();
            t.restart();
            QProcess bare;
            bare.start(weasyprint, {input, p.dir.filePath(QStringLiteral("bare.pdf"))});
            bare.waitForFinished(-1);
            bares.push_back(static_cast<double>(t.elapsed()));
            if (bare.exitCode() != 0 || Paged::PageCount([&] {
                    QFile b(p.dir.filePath(QStringLiteral("bare.pdf")));
                    b.open(QIODevice::ReadOnly);
                    return b.readAll();
                }()) != pages) {
                state.SkipWithError("the bare run gave other pages");
                return;
            }
            ratios.push_back(exports.back() / std::max(1.0, bares.back()));
        }
    }
    state.counters["pages"] = pages;
    state.counters["openMs"] = Median(opens);
    state.counters["exportMs"] = Median(exports);
    state.counters["bareMs"] = Median(bares);
    state.counters["exportVsBare"] = Median(ratios);
}

void BM_Assemble(benchmark::State& state) {
    SqlDatabase db;
    db.open(QStringLiteral(":memory:"));
    MakeProject(db, static_cast<int>(state.range(0)));
    const JsonValue setCurPro = NumberedSettings(), setPro = SymbolSettings();
    const int sections = static_cast<int>(state.range(0));
    qint64 bytes = 0, stored = 0;
    ProjectDoc::TAssembly a;
    for (auto _ : state) {
        a = ProjectDoc::Assemble(db, 1, setCurPro, setPro);
        bytes = a.html.size();
        benchmark::DoNotOptimize(a.html.data());
    }
    // Every figure and table numbered and listed, the last ones with the
    // last numbers, the captions as alt texts, the tags filled.
    const int lastFigure = sections * 10 + 1;
    const bool right =
        a.figureIds.size() == 2 * sections && a.tableIds.size() == sections && a.tocIds.size() == 4 * sections &&
        a.html.contains(QStringLiteral("id=\"FgImg%1\" style=\"font-weight:bold;\">Fig.&nbsp;%2 </span>")
                            .arg(lastFigure)
                            .arg(2 * sections)) &&
        a.html.contains(QStringLiteral("id=\"lTb%1\">Table&nbsp;%1 </span>").arg(sections)) &&
        a.html.contains(QStringLiteral("alt=\"Figura %1\"").arg(lastFigure)) &&
        !a.html.contains(QStringLiteral("[n]")) && !a.html.contains(QStringLiteral("[#version#]"));
    if (!right) state.SkipWithError("wrong assembly");
    stored = db.scalar(QStringLiteral("SELECT SUM(LENGTH(HTML)) FROM SECTIONS")).toLongLong();
    state.counters["sectionMB"] = static_cast<double>(stored) / 1e6;
    state.counters["documentMB"] = static_cast<double>(bytes) / 1e6;
}

QString LongSection(int headings) {
    QString html;
    for (int i = 0; i < headings; ++i)
        html += QStringLiteral("<h%1 id=\"toc%2\">Punto %2</h%1><p>El sistema guarda cada cambio de la "
                               "secci\u00f3n en la base de datos y vuelve a montar el documento del proyecto "
                               "cuando se muestra la lista de proyectos, con los n\u00fameros de p\u00e1gina "
                               "de cada apartado y de cada figura.</p>")
                    .arg(3 + i % 3)
                    .arg(i, 5, 10, QLatin1Char('0'));
    return html;
}

void BM_HeadingsOneByOne(benchmark::State& state) {
    const QString html = LongSection(static_cast<int>(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        int pos = 1;
        while (TUtils::GetDataTag(html, pos).aFind)
            ++found;
    }
    state.counters["headings"] = found;
    state.counters["sectionKB"] = static_cast<double>(html.size()) / 1e3;
}

void BM_HeadingsAtOnce(benchmark::State& state) {
    const QString html = LongSection(static_cast<int>(state.range(0)));
    size_t found = 0;
    for (auto _ : state)
        found = TUtils::FindHeadings(html).size();
    state.counters["headings"] = static_cast<double>(found);
    state.counters["sectionKB"] = static_cast<double>(html.size()) / 1e3;
}

QString ManyFigures(int figures) {
    QString html;
    for (int i = 1; i <= figures; ++i)
        html +=
            QStringLiteral("<p>Texto de la secci\u00f3n antes de la figura, con su explicaci\u00f3n.</p>"
                           "<div class=\"divImg\"><img alt=\"Figura\" class=\"respImg\" id=\"Img%1\" "
                           "src=\"/datos/P0001/I%1.png\"/><div class=\"footImg\"><span id=\"FgImg%1\" "
                           "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg%1\">Figura %1</span>"
                           "</div></div>")
                .arg(i);
    return html;
}

const QStringList kFigureTags = {QStringLiteral("id=\"Img"), QStringLiteral("id=\"Uml"),
                                 QStringLiteral("id=\"Drw"), QStringLiteral("id=\"Use")};

void BM_FiguresOneByOne(benchmark::State& state) {
    const QString html = ManyFigures(static_cast<int>(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        int pos = 1;
        while (TUtils::GetIdTag(html, kFigureTags, pos).aID > 0)
            ++found;
    }
    state.counters["figures"] = found;
}

void BM_FiguresAtOnce(benchmark::State& state) {
    const QString html = ManyFigures(static_cast<int>(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state)
        found = ProjectDoc::FindIdTags(html, kFigureTags).size();
    state.counters["figures"] = static_cast<double>(found);
}

void BM_AssembleLongSection(benchmark::State& state) {
    SqlDatabase db;
    db.open(QStringLiteral(":memory:"));
    MakeProject(db, 1);
    db.exec(QStringLiteral("UPDATE SECTIONS SET HTML = ") +
            sqlQuote(LongSection(static_cast<int>(state.range(0)))) +
            QStringLiteral(" WHERE IDSECTION = 11"));
    const JsonValue setCurPro = NumberedSettings(), setPro = SymbolSettings();
    qsizetype toc = 0;
    for (auto _ : state) {
        const ProjectDoc::TAssembly a = ProjectDoc::Assemble(db, 1, setCurPro, setPro);
        toc = a.tocIds.size();
        benchmark::DoNotOptimize(a.html.data());
    }
    state.counters["tocRows"] = static_cast<double>(toc);
}

BENCHMARK(BM_Assemble)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_AssembleLongSection)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadingsOneByOne)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadingsAtOnce)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiguresOneByOne)->Arg(250)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiguresAtOnce)->Arg(250)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdf)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportPdfGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenThenExportPdf)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfPlain)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfNumbered)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
