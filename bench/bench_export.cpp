// The HTML export of a project document with many pictures, against copying
// the same picture files with cp.
//
//   BM_ExportHtmlPictures/N  ExportDocument::WriteDocumentHtml over an
//                        assembled document that shows N pictures of the
//                        project's folder (16 KB each, a captioned figure and
//                        a paragraph around each), into a fresh folder: the
//                        formulas' pass, the copies, one sync of their disk
//                        and the HTML file written durably. The result is
//                        checked: every picture copied byte for byte, every
//                        img pointing at its copy. Counters: cpMs, one
//                        "cp FILES... FOLDER" of the same N files into a fresh
//                        folder (median of three); vsCp, this export's mean
//                        time over cpMs (aim: <= 3).
//   BM_ExportLargeHtml/N  The same export of a 10 MB document (headings,
//                        paragraphs with links and emphasis, tables) that
//                        shows N of its pictures: what the user runs, checked
//                        as above and for every other byte of the text kept.
//                        Counters: plainMs, the export of the same document
//                        without pictures, run beside each timed export;
//                        picturesMs, the timed export; both medians; cpMs as
//                        above; extraVsCp, (picturesMs - plainMs) / cpMs: what
//                        the pictures add, in copies of them (aim: <= 3).
//   BM_PdfLeftOutPictures/N  ExportDocument::PicturesLeftOutOfPdf over the
//                        10 MB document with N pictures, as the PDF export and
//                        the print preview run it before their layout.
//                        Counter: parseMs, parsing the same document into the
//                        document model (what the pass cost when it parsed).
#include "main/document/Export.Document.h"

#include "platform/HtmlDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

QString PictureName(int i) {
    return QStringLiteral("I%1.png").arg(i, 5, 10, QLatin1Char('0'));
}

// Picture bytes of their own for each file (16 KB).
QByteArray PictureBytes(int i) {
    QByteArray bytes(16 * 1024, '\0');
    for (int k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>((k * 31 + i * 7) % 251);
    return bytes;
}

QString Document(int pictures, const QString& folder) {
    QString html = QStringLiteral("<html><body><h2 id=\"TIT1\">1.Pantallas</h2>");
    for (int i = 1; i <= pictures; ++i)
        html += QStringLiteral("<p>La pantalla %1 muestra el estado del pedido y los datos del cliente.</p>"
                               "<div class=\"divImg\"><img id=\"Img%1\" class=\"respImg\" src=\"%2\" alt=\"Pantalla %1\">"
                               "<span class=\"footImg\"><span id=\"FgImg%1\">Fig.&nbsp;%1 </span>"
                               "<span id=\"TiImg%1\">Pantalla %1</span></span></div>")
                    .arg(i)
                    .arg(folder + PictureName(i));
    return html;
}

double CpMs(const QStringList& files, const QString& target) {
    std::vector<double> runs;
    for (int r = 0; r < 3; ++r) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QElapsedTimer t;
        t.start();
        QProcess::execute(QStringLiteral("cp"), files + QStringList{target});
        runs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    QDir(target).removeRecursively();
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

bool ExportRight(const QString& out, int pictures, const QString& project) {
    QFile html(out + QStringLiteral("/informe.html"));
    if (!html.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(html.readAll());
    if (text.count(QStringLiteral("src=\"informe_archivos/I")) != pictures) return false;
    const QDir copies(out + QStringLiteral("/informe_archivos"));
    if (copies.entryList(QDir::Files).size() != pictures) return false;
    for (int i = 1; i <= pictures; ++i) {
        QFile copy(copies.filePath(PictureName(i))), source(project + PictureName(i));
        if (!copy.open(QIODevice::ReadOnly) || !source.open(QIODevice::ReadOnly) || copy.readAll() != source.readAll())
            return false;
    }
    return true;
}

void BM_ExportHtmlPictures(benchmark::State& state) {
    const int pictures = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Pro/P0001/"));
    QDir().mkpath(project);
    QStringList files;
    for (int i = 1; i <= pictures; ++i) {
        QFile f(project + PictureName(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(PictureBytes(i)) < 0) {
            state.SkipWithError("pictures not written");
            return;
        }
        files << f.fileName();
    }
    const QString html = Document(pictures, project);
    const double cpMs = CpMs(files, dir.filePath(QStringLiteral("cp")));
    ExportDocument::TPictureSources sources;
    sources.projectFolder = project;
    QString out;
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!out.isEmpty()) QDir(out).removeRecursively();
        out = dir.filePath(QStringLiteral("out%1").arg(runs));
        QDir().mkpath(out);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QStringList warnings;
        ExportDocument::WriteDocumentHtml(out + QStringLiteral("/informe.html"), html, sources, &warnings);
        totalMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        ++runs;
        if (!warnings.isEmpty()) {
            state.SkipWithError(warnings.first().toStdString().c_str());
            return;
        }
    }
    if (!ExportRight(out, pictures, project)) {
        state.SkipWithError("wrong export");
        return;
    }
    state.counters["cpMs"] = cpMs;
    state.counters["vsCp"] = runs > 0 ? totalMs / runs / cpMs : 0;
}

BENCHMARK(BM_ExportHtmlPictures)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 10 MB of ordinary document text with `pictures` figures spread
// through it (the pictures of folder), and the same without them.
QString LargeDocument(int pictures, const QString& folder) {
    const qsizetype target = 10 * 1000 * 1000;
    QString block;
    QString html = QStringLiteral("<html><body><h2 id=\"TIT1\">1.Manual</h2>");
    html.reserve(target + pictures * 400 + 4096);
    int blocks = 0;
    // Blocks of about 1 KB; the figures every so many blocks.
    const int total = static_cast<int>(target / 1000);
    const int every = pictures > 0 ? std::max(1, total / pictures) : 0;
    int shown = 0;
    while (html.size() < target) {
        ++blocks;
        html += QStringLiteral("<h3 id=\"toc%1\">Apartado %1</h3><p>El pedido <b>%1</b> pasa por la revisión del "
                               "almacén antes de salir; el cliente recibe un aviso con el <a href=\"#toc%1\">enlace</a> "
                               "de seguimiento y la <i>factura</i> provisional.</p><table class=\"tabla\" "
                               "style=\"width: 100%\"><tr><td>Campo</td><td>Valor del campo %1</td></tr><tr><td>Estado"
                               "</td><td>Pendiente de revisión</td></tr></table><p>Cuando el almacén confirma la "
                               "salida, el estado cambia y se guarda la fecha; si falta material, el pedido queda en "
                               "espera&nbsp;y se avisa al responsable de compras con el detalle.</p>")
                    .arg(blocks);
        if (every > 0 && shown < pictures && blocks % every == 0) {
            ++shown;
            html += QStringLiteral("<div class=\"divImg\"><img id=\"Img%1\" class=\"respImg\" src=\"%2\" "
                                   "alt=\"Pantalla %1\"><span class=\"footImg\"><span id=\"FgImg%1\">Fig.&nbsp;%1 "
                                   "</span><span id=\"TiImg%1\">Pantalla %1</span></span></div>")
                        .arg(shown)
                        .arg(folder + PictureName(shown));
        }
    }
    while (shown < pictures) {
        ++shown;
        html += QStringLiteral("<img src=\"%1\">").arg(folder + PictureName(shown));
    }
    return html;
}

double ExportMs(const QString& file, const QString& html, const ExportDocument::TPictureSources& sources) {
    QElapsedTimer t;
    t.start();
    ExportDocument::WriteDocumentHtml(file, html, sources);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The export's text is the document's with only each img's address changed.
bool LargeExportRight(const QString& out, const QString& html, int pictures, const QString& project) {
    if (!ExportRight(out, pictures, project)) return false;
    QFile file(out + QStringLiteral("/informe.html"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString expected = html;
    expected.replace(project, QStringLiteral("informe_archivos/"));
    return file.readAll() == QByteArrayLiteral("\xEF\xBB\xBF") + expected.toUtf8();
}

void BM_ExportLargeHtml(benchmark::State& state) {
    const int pictures = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Pro/P0001/"));
    QDir().mkpath(project);
    QStringList files;
    for (int i = 1; i <= pictures; ++i) {
        QFile f(project + PictureName(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(PictureBytes(i)) < 0) {
            state.SkipWithError("pictures not written");
            return;
        }
        files << f.fileName();
    }
    const QString html = LargeDocument(pictures, project);
    const QString plain = LargeDocument(0, project);
    ExportDocument::TPictureSources sources;
    sources.projectFolder = project;
    const double cpMs = pictures > 0 ? CpMs(files, dir.filePath(QStringLiteral("cp"))) : 0;
    // The export without pictures runs beside each timed one (untimed), so
    // that both meet the same load of the machine; medians are compared.
    std::vector<double> plainRuns, runs;
    QString out;
    for (auto _ : state) {
        state.PauseTiming();
        const QString plainOut = dir.filePath(QStringLiteral("plain%1").arg(runs.size()));
        QDir().mkpath(plainOut);
        plainRuns.push_back(ExportMs(plainOut + QStringLiteral("/informe.html"), plain, sources));
        QDir(plainOut).removeRecursively();
        if (!out.isEmpty()) QDir(out).removeRecursively();
        out = dir.filePath(QStringLiteral("out%1").arg(runs.size()));
        QDir().mkpath(out);
        state.ResumeTiming();
        runs.push_back(ExportMs(out + QStringLiteral("/informe.html"), html, sources));
    }
    if (!LargeExportRight(out, html, pictures, project)) {
        state.SkipWithError("wrong export");
        return;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double plainMs = median(plainRuns);
    state.counters["plainMs"] = plainMs;
    state.counters["picturesMs"] = median(runs);
    state.counters["cpMs"] = cpMs;
    state.counters["extraVsCp"] = cpMs > 0 ? (median(runs) - plainMs) / cpMs : 0;
}

BENCHMARK(BM_ExportLargeHtml)->Arg(0)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfLeftOutPictures(benchmark::State& state) {
    const int pictures = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Pro/P0001/"));
    QDir().mkpath(project);
    for (int i = 1; i <= pictures; ++i) {
        QFile f(project + PictureName(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(PictureBytes(i)) < 0) {
            state.SkipWithError("pictures not written");
            return;
        }
    }
    const QString html = LargeDocument(pictures, project);
    QElapsedTimer t;
    t.start();
    const HtmlDoc parsed = HtmlDoc::parse(html);
    const double parseMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    Paged::Options options;
    options.baseFolder = project;
    QStringList said;
    for (auto _ : state)
        said = ExportDocument::PicturesLeftOutOfPdf(html, options);
    // Every picture is in the project: none is left out; a picture outside is said.
    if (!said.isEmpty() || ExportDocument::PicturesLeftOutOfPdf(html + QStringLiteral("<img src=\"/nada/x.png\">"),
                                                                options).size() != 1) {
        state.SkipWithError("wrong pictures");
        return;
    }
    state.counters["parseMs"] = parseMs;
}

BENCHMARK(BM_PdfLeftOutPictures)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
