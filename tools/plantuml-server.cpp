// A small local PlantUML server, listening on 127.0.0.1 only. It answers
//     GET  <any base path>/svg/~h<text as hexadecimal UTF-8>
//     POST <base path of up to four parts>/svg   (the text, UTF-8, as the body)
// with the SVG that plantuml draws for the text. The POST form carries texts
// of any size (the GET form ends where the HTTP library's request line does,
// at 8 KB). A text that PlantUML rejects gets status 400 with PlantUML's error
// lines; a text with an instruction that reads files, addresses or the
// environment gets status 400 with a Spanish sentence saying which.
//
//     murelo-plantuml-server [--port 8080] [--java /usr/bin/java]
//         [--jar /usr/share/plantuml/plantuml.jar] [--timeout 60] [--memory 2048]
//
// Two plantuml processes run confined (see PlantUmlPipe.h), each drawing
// request after request, so that a long drawing leaves the other one free
// for the rest. --memory is the total for the whole server: its own memory,
// both plantuml processes and what they start (Graphviz's dot) together stay
// within it (see PlantUmlPool.h); each plantuml process, and each program it
// starts, gets its share (--memory divided by the number of processes) as
// its address space. A drawing that needs more gets status 400 with a
// Spanish sentence. Once both have drawn a first diagram the server prints
// one line "PlantUML: http://127.0.0.1:<port>/plantuml" (with --port 0 the
// port is a free one); that address goes into the program's PlantUML
// setting. A client must send its whole request within a few seconds of
// connecting, and a body of at most 8 MB (see GuardedHttpServer.h).
#include "GuardedHttpServer.h"
#include "PlantUmlPool.h"
#include "PlantUmlText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cctype>
#include <cstdio>
#include <malloc.h>
#include <string>

namespace {

const char* const kHost = "127.0.0.1";
const size_t kMaxText = 8 * 1024 * 1024;
// A long drawing in one, the other ones for everything else.
const int kProcesses = 2;
const int kMinShareMb = 1024; // of each process: Java needs about half of it besides its heap

struct Options {
    int port = 8080;
    int memoryMb = 2048; // the whole server
    PlantUmlPipe::Options pipe;
};

void Usage() {
    std::fprintf(stderr, "usage: murelo-plantuml-server [--port N] [--java PROGRAM] [--jar PLANTUML_JAR] "
                         "[--bwrap PROGRAM] [--timeout SECONDS] [--memory MEGABYTES]\n"
                         "It listens on 127.0.0.1 only (--host accepts no other address).\n"
                         "--memory MEGABYTES (default 2048, at least %d) is the most resident memory the whole\n"
                         "  server uses: itself, its %d plantuml processes and the programs they start, together.\n"
                         "  Each plantuml process and each program it starts may reserve at most its share\n"
                         "  (MEGABYTES / %d) of address space; while the total is over MEGABYTES, the largest\n"
                         "  drawing is stopped and answered with status 400.\n"
                         "A request body may hold at most 8 MB, however it is sent.\n",
                 kProcesses * kMinShareMb, kProcesses, kProcesses);
}

bool ParseArgs(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) return false;
        if (i + 1 >= args.size()) return false;
        const QString v = args.at(++i);
        bool ok = true;
        if (a == QLatin1String("--host")) ok = v == QLatin1String(kHost) || v == QLatin1String("localhost");
        else if (a == QLatin1String("--port")) o.port = v.toInt(&ok);
        else if (a == QLatin1String("--java")) o.pipe.java = v;
        else if (a == QLatin1String("--jar")) o.pipe.jar = v;
        else if (a == QLatin1String("--bwrap")) o.pipe.bwrap = v;
        else if (a == QLatin1String("--timeout")) o.pipe.timeoutMs = v.toInt(&ok) * 1000;
        else if (a == QLatin1String("--memory")) o.memoryMb = v.toInt(&ok);
        else return false;
        if (!ok || o.port < 0 || o.port > 65535 || o.pipe.timeoutMs <= 0 || o.memoryMb < kProcesses * kMinShareMb)
            return false;
    }
    o.pipe.memoryMb = o.memoryMb / kProcesses;
    return true;
}

void Reply(httplib::Response& res, int status, const std::string& body, const char* type) {
    res.status = status;
    res.set_content(body, type);
}

const char* const kText = "text/plain; charset=utf-8";

void Draw(PlantUmlPool& pool, int memoryMb, const QByteArray& text, httplib::Response& res) {
    if (text.trimmed().isEmpty()) {
        Reply(res, 400, "El texto del diagrama está vacío.\n", kText);
        return;
    }
    const QString refusal = PlantUmlText::Refusal(text);
    if (!refusal.isEmpty()) {
        Reply(res, 400, refusal.toStdString() + "\n", kText);
        return;
    }
    const PlantUmlPipe::Result r = pool.Render(PlantUmlText::OneDiagram(text));
    switch (r.outcome) {
    case PlantUmlPipe::Outcome::Svg:
        Reply(res, 200, r.body.toStdString(), "image/svg+xml");
        break;
    case PlantUmlPipe::Outcome::Rejected:
        Reply(res, 400, r.body.toStdString(), kText);
        break;
    case PlantUmlPipe::Outcome::TooBig:
        Reply(res, 400,
              QStringLiteral("El diagrama necesita más memoria de la que el servidor PlantUML local permite (%1 MB) y "
                             "no se ha dibujado. Simplifique el diagrama o divídalo en varios.\n")
                  .arg(memoryMb)
                  .toStdString(),
              kText);
        break;
    case PlantUmlPipe::Outcome::TimedOut:
        Reply(res, 504, "PlantUML tardó demasiado en dibujar el diagrama.\n", kText);
        break;
    case PlantUmlPipe::Outcome::Failed:
        Reply(res, 500, "PlantUML no pudo dibujar el diagrama: " + r.body.toStdString() + "\n", kText);
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Every thread would get a malloc arena of its own, each reserving 64 MB
    // of address space: with many connections at once that alone would reach
    // an address space limit the server runs under.
    mallopt(M_ARENA_MAX, 2);
    QCoreApplication app(argc, argv);
    Options o;
    if (!ParseArgs(app.arguments(), o)) {
        Usage();
        return 2;
    }
    PlantUmlPool pool(o.pipe, kProcesses, o.memoryMb);
    // The first drawing starts Java: done before the address is given, so
    // that a server that cannot draw (or cannot confine plantuml) says so at once.
    const PlantUmlPipe::Result first = pool.WarmUp("@startuml\nA -> B\n@enduml\n");
    if (first.outcome != PlantUmlPipe::Outcome::Svg) {
        std::fprintf(stderr, "plantuml cannot draw: %s\n", first.body.constData());
        return 1;
    }

    const int memoryMb = o.memoryMb;
    GuardedHttpServer::Limits limits;
    limits.maxBody = kMaxText;
    GuardedHttpServer server(limits);
    // The routes are found without std::regex, or with bounded repeats only:
    // its matching takes stack for each character it goes over, and an
    // address of 8 KB would overflow a connection's small stack.
    server.set_pre_routing_handler([&pool, memoryMb](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET") return httplib::Server::HandlerResponse::Unhandled;
        const size_t at = req.path.rfind("/svg/");
        if (at == std::string::npos) return httplib::Server::HandlerResponse::Unhandled; // not found
        const std::string encoded = req.path.substr(at + 5);
        if (encoded.rfind("~h", 0) != 0) {
            Reply(res, 400, "only the ~h (hexadecimal) encoding is served\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        const QByteArray hex = QByteArray::fromStdString(encoded.substr(2));
        bool isHex = !hex.isEmpty() && hex.size() % 2 == 0;
        for (const char c : hex) isHex = isHex && std::isxdigit(static_cast<unsigned char>(c));
        if (!isHex) Reply(res, 400, "the text is not hexadecimal\n", "text/plain");
        else Draw(pool, memoryMb, QByteArray::fromHex(hex), res);
        return httplib::Server::HandlerResponse::Handled;
    });
    // any base path of up to four parts
    server.PostBody(R"((/[^/]{0,64}){0,4}/svg/?)",
                    [&pool, memoryMb](const httplib::Request&, const std::string& body, httplib::Response& res) {
                        Draw(pool, memoryMb, QByteArray::fromStdString(body), res);
                    });
    const int port = server.Bind(kHost, o.port);
    if (port < 0) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", kHost, o.port);
        return 1;
    }
    std::printf("PlantUML: http://%s:%d/plantuml\n", kHost, port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
