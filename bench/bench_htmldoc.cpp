// Reading and writing back a large section, and splicing one element into it.
#include "platform/HtmlDoc.h"

#include <benchmark/benchmark.h>

namespace {
// Builds `figures` groups, each a heading, a paragraph with entities and accents, a captioned
// picture and a table, all with ids numbered by group, so with n groups the last element is the
// table Tbn<n>; zero groups gives an empty section.
QString bigSection(int figures) {
    QString html;
    for (int i = 1; i <= figures; ++i) {
        html += QStringLiteral(
                    "<h2 id=\"toc%1\">Apartado %1</h2><p>Texto con <b>negrita</b> &amp; acentos: ñandú "
                    "[#version#]</p><div class=\"divImg\"><img alt=\"F\" class=\"respImg\" id=\"Img%1\" "
                    "src=\"/home/u/Mis docs/P0001/I%1.png\"/><div class=\"footImg\"><span id=\"FgImg%1\" "
                    "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg%1\">F</span></div></div>"
                    "<table id=\"Tbn%1\" class=\"Tbn%1\" style=\"width: 80%\"><tr><td>&nbsp;</td><td>x</td>"
                    "</tr></table>")
                    .arg(i);
    }
    return html;
}
} // namespace

// Each round parses the whole fragment and writes it back, so both directions are timed together.
static void BM_ParseAndWrite(benchmark::State& state) {
    const QString html = bigSection(int(state.range(0)));
    for (auto _ : state) {
        HtmlDoc d = HtmlDoc::parseFragment(html);
        benchmark::DoNotOptimize(d.toHtml());
    }
    // Bytes of the section as stored (UTF-8).
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
    state.counters["KB"] = static_cast<double>(html.toUtf8().size()) / 1024.0;
}
BENCHMARK(BM_ParseAndWrite)->Arg(100)->Arg(2000);

// The fragment is parsed once, outside the loop, so each round times only the lookup by id and the
// splice.
static void BM_FindAndSplice(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString html = bigSection(n);
    HtmlDoc d = HtmlDoc::parseFragment(html);
    const QString id = QStringLiteral("Tbn%1").arg(n);
    // The table is the section's last element: the splice gives the text
    // before it and the new markup.
    const QString expected = html.left(html.lastIndexOf(QStringLiteral("<table id=\"") + id + '"')) +
                             QStringLiteral("<p>x</p>");
    for (auto _ : state) {
        HtmlNode* t = d.firstElementById(id);
        bool ok = false;
        const QString out = d.spliceOuterHtml(t, QStringLiteral("<p>x</p>"), &ok);
        // Rounds compare only the length; the whole text is compared once after the loop.
        if (!t || !ok || out.size() != expected.size()) {
            state.SkipWithError("the table was not found or not spliced");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    bool ok = false;
    // Runs only when no round has already failed, so a single error is reported.
    if (!state.error_occurred() && d.spliceOuterHtml(d.firstElementById(id), QStringLiteral("<p>x</p>"), &ok) != expected)
        state.SkipWithError("the splice gave another text");
}
BENCHMARK(BM_FindAndSplice)->Arg(2000);

BENCHMARK_MAIN();
