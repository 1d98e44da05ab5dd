// The PlantUML preview after a change: one request to the local PlantUML
// server (tools/) once it has drawn its first diagram, as the figure dialog
// sends it. Each run changes the text (a new message label, as a user typing)
// and checks that the answer is an SVG drawing that label.
//
//     bench_plantuml --server build/tools/murelo-plantuml-server
//
// Also times the first drawing of a freshly started server (Java start-up),
// once, and prints it; with --size N the text is about N KB.
#include "editors/figures/Select.PlantUML.Core.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

QString g_server;
QString g_base;
int g_sizeKb = 0;
QProcess* g_process = nullptr;

QString Text(int serial) {
    QString text = QStringLiteral("@startuml\r\nactor Usuario\r\nparticipant Servidor\r\n");
    int n = 0;
    while (text.size() < g_sizeKb * 1024)
        text += QStringLiteral("Usuario -> Servidor : petición %1\r\n").arg(n++);
    text += QStringLiteral("Usuario -> Servidor : cambio %1\r\nServidor --> Usuario : hecho\r\n@enduml\r\n").arg(serial);
    return text;
}

bool StartServer() {
    g_process = new QProcess;
    QElapsedTimer t;
    t.start();
    g_process->start(g_server, {QStringLiteral("--port"), QStringLiteral("0")});
    if (!g_process->waitForStarted(10000)) return false;
    while (!g_process->canReadLine())
        if (!g_process->waitForReadyRead(60000)) return false;
    const QString line = QString::fromUtf8(g_process->readLine()).trimmed();
    g_base = line.mid(line.indexOf(QLatin1String("http://")));
    std::printf("server ready (first drawing made) after %lld ms\n", static_cast<long long>(t.elapsed()));
    return !g_base.isEmpty();
}

void BM_PreviewAfterChange(benchmark::State& state) {
    int serial = 0;
    for (auto _ : state) {
        const QString text = Text(++serial);
        const PlantUml::Picture p = PlantUml::FetchPicture(g_base, text);
        const QByteArray label = QStringLiteral("cambio %1").arg(serial).toUtf8();
        if (!PlantUml::IsSvg(p.svg) || !p.svg.contains(label)) {
            state.SkipWithError("the answer is not the drawing of the text");
            break;
        }
    }
    state.counters["text_bytes"] = static_cast<double>(Text(0).toUtf8().size());
}
BENCHMARK(BM_PreviewAfterChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--server")) g_server = QString::fromLocal8Bit(argv[i + 1]);
        if (!std::strcmp(argv[i], "--size")) g_sizeKb = std::atoi(argv[i + 1]);
    }
    if (g_server.isEmpty()) g_server = QStringLiteral(MURELO_PLANTUML_SERVER);
    qputenv("no_proxy", "127.0.0.1");
    if (!StartServer()) {
        std::fprintf(stderr, "the PlantUML server did not start: %s\n", g_process->readAllStandardError().constData());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_process->terminate();
    g_process->waitForFinished(5000);
    delete g_process;
    return 0;
}
