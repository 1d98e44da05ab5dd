// Whole-project document: synthetic projects of a chosen size and the time of
// their paged output.
//
//   BM_PdfPlain/N      one plain engine run over the finished document of N pages
//   BM_PdfNumbered/N   page numbers filled into contents and lists until they
//                      settle, then the PDF; counter vsPlain = this run's time
//                      over a plain run of the same document (aim: <= 2.5), and
//                      the 300-page time over the 100-page time aims at <= 3.5.
#include "platform/Paged.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

const QString kCss = QStringLiteral(
    "body {background: white;margin: 0px} @page {size: A4 ; margin: 30mm 3mm 3mm 10mm ;}"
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
