// A small local PlantUML server: answers
//     GET <any base path>/svg/~h<text as hexadecimal UTF-8>
// with the SVG that `plantuml -pipe -tsvg` draws for the text. A text that
// PlantUML rejects gets status 400 with PlantUML's error picture, as the
// public server does.
//
//     murelo-plantuml-server [--host 127.0.0.1] [--port 8080] [--plantuml plantuml] [--timeout 60]
//
// Once listening it prints one line "PlantUML: http://<host>:<port>/plantuml"
// (with --port 0 the port is a free one); that address goes into the
// program's PlantUML setting.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cctype>
#include <cstdio>
#include <httplib.h>
#include <string>

namespace {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    QString plantuml = QStringLiteral("plantuml");
    int timeoutSeconds = 60;
};

void Usage() {
    std::fprintf(stderr, "usage: murelo-plantuml-server [--host ADDRESS] [--port N] [--plantuml PROGRAM] "
                         "[--timeout SECONDS]\n");
}

bool ParseArgs(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) return false;
        if (i + 1 >= args.size()) return false;
        const QString v = args.at(++i);
        bool ok = true;
        if (a == QLatin1String("--host")) o.host = v.toStdString();
        else if (a == QLatin1String("--port")) o.port = v.toInt(&ok);
        else if (a == QLatin1String("--plantuml")) o.plantuml = v;
        else if (a == QLatin1String("--timeout")) o.timeoutSeconds = v.toInt(&ok);
        else return false;
        if (!ok || o.port < 0 || o.port > 65535 || o.timeoutSeconds <= 0) return false;
    }
    return true;
}

void Reply(httplib::Response& res, int status, const std::string& body, const char* type) {
    res.status = status;
    res.set_content(body, type);
}

// Renders one text; fills the response.
void Render(const Options& o, const QByteArray& text, httplib::Response& res) {
    QProcess proc;
    proc.start(o.plantuml, {QStringLiteral("-pipe"), QStringLiteral("-tsvg"), QStringLiteral("-charset"),
                            QStringLiteral("UTF-8")});
    if (!proc.waitForStarted(10000)) {
        Reply(res, 500, "plantuml could not be started: " + proc.errorString().toStdString() + "\n", "text/plain");
        return;
    }
    proc.write(text);
    proc.closeWriteChannel();
    if (!proc.waitForFinished(o.timeoutSeconds * 1000)) {
        proc.kill();
        proc.waitForFinished(5000);
        Reply(res, 504, "plantuml took too long\n", "text/plain");
        return;
    }
    const QByteArray svg = proc.readAllStandardOutput();
    const bool ok = proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0 && !svg.isEmpty();
    if (svg.isEmpty()) {
        Reply(res, 400, proc.readAllStandardError().toStdString(), "text/plain");
        return;
    }
    Reply(res, ok ? 200 : 400, svg.toStdString(), "image/svg+xml");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!ParseArgs(app.arguments(), o)) {
        Usage();
        return 2;
    }
    httplib::Server server;
    server.Get(R"((.*)/svg/(.*))", [&o](const httplib::Request& req, httplib::Response& res) {
        const std::string encoded = req.matches[2];
        if (encoded.rfind("~h", 0) != 0) {
            Reply(res, 400, "only the ~h (hexadecimal) encoding is served\n", "text/plain");
            return;
        }
        const QByteArray hex = QByteArray::fromStdString(encoded.substr(2));
        for (const char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                Reply(res, 400, "the text is not hexadecimal\n", "text/plain");
                return;
            }
        if (hex.isEmpty() || hex.size() % 2 != 0) {
            Reply(res, 400, "the text is not hexadecimal\n", "text/plain");
            return;
        }
        Render(o, QByteArray::fromHex(hex), res);
    });
    int port = o.port;
    if (port == 0) {
        port = server.bind_to_any_port(o.host.c_str());
        if (port < 0) {
            std::fprintf(stderr, "cannot listen on %s\n", o.host.c_str());
            return 1;
        }
    } else if (!server.bind_to_port(o.host.c_str(), port)) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", o.host.c_str(), port);
        return 1;
    }
    std::printf("PlantUML: http://%s:%d/plantuml\n", o.host.c_str(), port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
