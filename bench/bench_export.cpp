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
#include "main/document/Export.Document.h"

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
