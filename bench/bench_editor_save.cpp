// Saving a large section from the section editor (offscreen web view): from
// the save's start to the text stored in the database, as the editor panel
// does it: the text read back out of the page, then written with its
// replacement tags. The page holds a 1 MB section that the user has just
// edited; every round edits it again, so nothing is served from a cache.
//
//   QT_QPA_PLATFORM=offscreen bench_editor_save
//
// Each round checks that the stored text is the page's text as the browser
// itself writes it (read separately, after the timing), without the page's
// own formula drawing.
#include "EditorBenchMain.h"
#include "foundation/Schema.h"
#include "main/document/Section.Edit.h"
#include "platform/HtmlEd.h"
#include "platform/Sqlite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <benchmark/benchmark.h>

namespace {
HtmlEd* editor = nullptr;

QString section(int groups) {
    QString html;
    for (int i = 1; i <= groups; ++i)
        html += QStringLiteral(
                    "<h2 id=\"toc%1\">Apartado %1</h2><p>Texto con <b>negrita</b> &amp; acentos: ñandú, "
                    "pingüino [#version#]. Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>"
                    "<div class=\"divImg\"><img alt=\"F\" class=\"respImg\" id=\"Img%1\" "
                    "src=\"/nonexistent/Mis docs/P0001/I%1.png\"><div class=\"footImg\"><span id=\"FgImg%1\" "
                    "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg%1\">Figura %1</span></div></div>"
                    "<table id=\"Tbn%1\" class=\"Tbn%1\" style=\"width: 80%\"><tbody><tr><td>&nbsp;</td>"
                    "<td>x</td></tr></tbody></table>")
                    .arg(i);
    return html;
}

// The body's markup as the browser writes it, read in the page's own way.
QString pageText() {
    QEventLoop loop;
    QString result;
    editor->page()->runJavaScript(QStringLiteral("document.body.innerHTML"), QWebEngineScript::ApplicationWorld,
                                  [&](const QVariant& v) {
                                      result = v.toString();
                                      loop.quit();
                                  });
    loop.exec();
    return result;
}

// The page has shown the edit (as it has by the time the user saves): a
// round trip to it comes back at once.
void settle() {
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer rt;
        rt.start();
        editor->evaluate(QStringLiteral("1"));
        if (rt.elapsed() < 5) return;
    }
}

// withFormula: the section holds a drawn formula, whose drawing the page
// adds and the stored text leaves out.
void saveSection(benchmark::State& state, bool withFormula) {
    const int groups = static_cast<int>(state.range(0));
    const QString formula = QStringLiteral("<math><mi>x</mi></math>");
    const QString html = section(groups) + (withFormula ? QStringLiteral("<p>") + formula + QStringLiteral("</p>") : QString());
    SqlDatabase db;
    db.open(QStringLiteral(":memory:"));
    for (const QString& sql : Schema::CreationScript())
        db.exec(sql);
    db.exec(QStringLiteral("INSERT INTO PROJECTS (IDPROJECT, NAME) VALUES (1, 'Proyecto')"));
    db.exec(QStringLiteral("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, NAME, POSIT) "
                           "VALUES (1, 1, 0, 0, 'Grande', 1)"));
    editor->loadHtml(html, false);
    editor->evaluate(QStringLiteral("1"), 60000);
    if (withFormula) {
        editor->evaluate(QStringLiteral("murelo.formulaSources().length"));
        editor->call(QStringLiteral("showFormulas"),
                     {QVariantList{QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                                  "<rect width=\"10\" height=\"10\"/></svg>")}});
    }
    int round = 0;
    for (auto _ : state) {
        // The user's edit: a word at the start of the first paragraph.
        const QString word = QStringLiteral("Cambio%1 ").arg(++round);
        editor->evaluate(QStringLiteral("(function(){var t=document.querySelector('p').firstChild;"
                                        "t.data='%1'+t.data.replace(/^Cambio\\d+ /,'');return true;})()")
                             .arg(word));
        settle();
        QElapsedTimer t;
        t.start();
        bool ok = false;
        const QString text = editor->html(&ok);
        const auto res = ok ? SectionEdit::SaveSection(db, 1, 1, text) : SectionEdit::SaveResult();
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);

        const QString stored = db.scalar(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1")).toString();
        QString want = pageText();
        if (withFormula) {
            // The page's drawing is not part of the text; the formula is.
            const qsizetype d = want.indexOf(QStringLiteral("<span class=\"murelo-math\""));
            const qsizetype e = want.indexOf(QStringLiteral("</span>"), d);
            if (d > 0 && e > d) want.remove(d, e + 7 - d);
            want.replace(QStringLiteral(" data-murelo-drawn=\"1\""), QString());
        }
        if (!res.saved || stored != want || (withFormula && !stored.endsWith(QStringLiteral("<p>") + formula + QStringLiteral("</p>"))) || !stored.contains(QStringLiteral("<p>") + word) ||
            (!withFormula && !stored.endsWith(QStringLiteral("</table>"))) || stored.size() < html.size() * 9 / 10) {
            state.SkipWithError(qPrintable(QStringLiteral("stored %1 characters, the page holds %2")
                                               .arg(stored.size())
                                               .arg(want.size())));
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
    state.counters["KB"] = static_cast<double>(html.toUtf8().size()) / 1024.0;
}

void BM_SaveSection(benchmark::State& state) { saveSection(state, false); }
void BM_SaveSectionWithFormula(benchmark::State& state) { saveSection(state, true); }
BENCHMARK(BM_SaveSection)->Arg(50)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_SaveSectionWithFormula)->Arg(2100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
} // namespace

int main(int argc, char** argv) { return RunEditorBenchmarks(argc, argv, editor); }
