// The local PlantUML server of tools/ with untrusted diagram text: every
// instruction that names a file, an address or the environment is refused
// with a Spanish sentence, and what gets past the line check still finds no
// file and no network (canary files and a counting HTTP server behind every
// instruction). Also: a plantuml process draws request after request, is
// started again when it dies or hangs, and texts of any size are drawn; no
// text, slow client, greedy drawing or long drawing upsets the others.
#include "editors/figures/Select.PlantUML.Core.h"
#include "fakes/FakeModelService.h"
#include "fakes/PlantUmlServer.h"
#include "platform/Http.h"
#include "platform/Paged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <poppler/qt6/poppler-qt6.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

Http::Response Post(const QString& base, const QByteArray& text) {
    Http::Request req;
    req.method = "POST";
    req.url = base + QStringLiteral("/svg");
    req.addHeader("Content-Type", "text/plain; charset=utf-8");
    req.body = text;
    return Http::Send(req);
}

Http::Response Get(const QString& base, const QByteArray& text) {
    Http::Request req;
    req.url = PlantUml::RequestUrl(base, QString::fromUtf8(text));
    return Http::Send(req);
}

// The process ids whose parent is `parent`.
QList<qint64> Children(qint64 parent) {
    QList<qint64> out;
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok) continue;
        QFile f(QStringLiteral("/proc/") + e + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        // "pid (comm) state ppid ..." (comm may hold blanks)
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == parent) out << pid;
    }
    return out;
}

// The server's process and all its descendants.
QList<qint64> Tree(qint64 root) {
    QList<qint64> tree{root};
    for (int k = 0; k < tree.size(); ++k) tree += Children(tree.at(k));
    return tree;
}

// Whether a process still runs: it exists and has not ended (a child that
// ended stays listed, as a zombie, until its parent reaps it).
bool Runs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return state > 1 && state < stat.size() && stat.at(state) != 'Z' && stat.at(state) != 'X';
}

// The children of `parent` that still run.
QList<qint64> RunningChildren(qint64 parent) {
    QList<qint64> out = Children(parent);
    out.removeIf([](qint64 pid) { return !Runs(pid); });
    return out;
}

// Stops (SIGSTOP) each process and all its descendants, as a hung one would be.
void Hang(const QList<qint64>& processes) {
    for (const qint64 root : processes)
        for (const qint64 pid : Tree(root)) ::kill(pid_t(pid), SIGSTOP);
}

QByteArrayList CommandLine(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArrayList args = f.readAll().split('\0');
    if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    return args;
}

// The answer delimiters that the server's plantuml processes were given:
// from their command lines, or from an argument file ("@path", seen through
// the process's own file view, as its owner can).
QByteArrayList Delimiters(qint64 serverPid) {
    QByteArrayList out;
    for (const qint64 pid : Tree(serverPid)) {
        QByteArrayList args = CommandLine(pid);
        for (const QByteArray& a : CommandLine(pid)) {
            if (!a.startsWith('@')) continue;
            QFile f(QStringLiteral("/proc/%1/root").arg(pid) + QString::fromLocal8Bit(a.mid(1)));
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (QByteArray line : f.readAll().split('\n')) {
                line = line.trimmed();
                if (line.startsWith('"') && line.endsWith('"')) line = line.mid(1, line.size() - 2);
                args << line;
            }
        }
        const qsizetype at = args.indexOf("-pipedelimitor");
        if (at >= 0 && at + 1 < args.size() && !out.contains(args.at(at + 1))) out << args.at(at + 1);
    }
    return out;
}

// The resident memory of a process and all its descendants, in MB.
qint64 TreeResidentMb(qint64 root) {
    qint64 pages = 0;
    for (const qint64 pid : Tree(root)) {
        QFile f(QStringLiteral("/proc/%1/statm").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = f.readAll().split(' ');
        if (fields.size() > 1) pages += fields.at(1).toLongLong();
    }
    return pages * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The most resident memory a process has had so far (VmHWM), in MB.
qint64 PeakResidentMb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

int Connect(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    return -1;
}

// How a body is sent: in chunks, with its length declared, or up to the end of the connection.
enum class Framing { Chunked, Length, UntilClose };

// Posts `body` exactly as it is, in that framing, and gives the answer's
// status (0: none came).
int PostExact(quint16 port, Framing framing, const QByteArray& body) {
    const int fd = Connect(port);
    if (fd < 0) return 0;
    QByteArray request = "POST /plantuml/svg HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n";
    if (framing == Framing::Chunked) request += "Transfer-Encoding: chunked\r\n";
    if (framing == Framing::Length) request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n";
    if (framing == Framing::Chunked) {
        for (qsizetype at = 0; at < body.size(); at += 65536) {
            const QByteArray piece = body.mid(at, 65536);
            request += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        request += "0\r\n\r\n";
    } else {
        request += body;
    }
    QByteArray answer;
    qsizetype sent = 0;
    bool sending = true;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (sending && sent == request.size()) {
            if (framing == Framing::UntilClose) ::shutdown(fd, SHUT_WR);
            sending = false;
        }
        pollfd p{fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        if (p.revents & POLLIN) {
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, n);
            sending = false;
        } else if (p.revents & POLLOUT) {
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += n;
            else if (n < 0 && errno != EAGAIN) sending = false;
        } else if (p.revents & (POLLHUP | POLLERR)) {
            break;
        }
    }
    ::close(fd);
    if (!answer.startsWith("HTTP/1.1 ")) return 0;
    return answer.mid(9, 3).toInt();
}

// Lets this process hold more open sockets than the usual 1024.
void RaiseOpenFiles() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
}

// Posts a diagram text of `total` bytes in that framing and reads the answer
// meanwhile, as a client that stops sending once the server has answered.
// Gives the answer's status (0: none).
int PostRaw(quint16 port, Framing framing, qint64 total) {
    const int fd = Connect(port);
    if (fd < 0) return 0;
    QByteArray head = "POST /plantuml/svg HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n";
    if (framing == Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
    if (framing == Framing::Length) head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    head += "\r\n";
    QByteArray line = "A -> B : " + QByteArray(55, 'x') + "\n";
    QByteArray piece = "@startuml\n";
    while (piece.size() < 65536) piece += line;
    if (framing == Framing::Chunked) piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    QByteArray out = head;
    qint64 bodySent = 0;
    bool sending = true;
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (sending && out.isEmpty()) {
            if (bodySent < total) {
                out = piece;
                bodySent += piece.size();
            } else {
                if (framing == Framing::Chunked) out = "0\r\n\r\n";
                else if (framing == Framing::UntilClose) ::shutdown(fd, SHUT_WR);
                if (out.isEmpty()) sending = false;
                bodySent += 1; // the end is on its way
            }
        }
        pollfd p{fd, short(POLLIN | (sending && !out.isEmpty() ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        if (p.revents & POLLIN) {
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, n);
            sending = false; // an answer came: the rest is not sent
        } else if (p.revents & POLLOUT) {
            const ssize_t n = ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) out.remove(0, n);
            else if (n < 0 && errno != EAGAIN) sending = false;
        } else if (p.revents & (POLLHUP | POLLERR)) {
            break;
        }
    }
    ::close(fd);
    if (!answer.startsWith("HTTP/1.1 ")) return 0;
    return answer.mid(9, 3).toInt();
}

// A server started under an address space limit (as `ulimit -v` gives it).
class LimitedServer {
public:
    LimitedServer(rlim_t addressSpaceMb, const QStringList& args) {
        const rlim_t bytes = addressSpaceMb * 1024 * 1024;
        m_process.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        m_process.start(QStringLiteral(MURELO_PLANTUML_SERVER), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        if (!m_process.waitForStarted(10000)) return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(90000)) {
        }
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line.startsWith(QLatin1String("PlantUML: "))) m_base = line.mid(10);
    }
    ~LimitedServer() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    QString baseUrl() const { return m_base; }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString errorOutput() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QString m_base;
};

// A client that sends its request a byte at a time, every two seconds.
class SlowClients {
public:
    SlowClients(quint16 port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) m_fds.push_back(fd);
            else ::close(fd);
        }
        m_feeder = std::thread([this] {
            // half of them are slow in their headers, the other half in their body
            const QByteArray head = "POST /plantuml/svg HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Content-Type: text/plain\r\nContent-Length: 4000\r\n\r\n";
            for (int round = 0; round < kRounds && !m_stop; ++round) {
                for (size_t i = 0; i < m_fds.size(); ++i) {
                    if (round == 0 && i % 2 == 1) ::send(m_fds[i], head.constData(), size_t(head.size()), MSG_NOSIGNAL);
                    else ::send(m_fds[i], i % 2 == 0 ? head.constData() + round % head.size() : "x", 1, MSG_NOSIGNAL);
                }
                for (int t = 0; t < 20 && !m_stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            m_feeding = false;
        });
    }
    ~SlowClients() {
        m_stop = true;
        m_feeder.join();
        for (const int fd : m_fds) ::close(fd);
    }
    int count() const { return int(m_fds.size()); }
    // Whether they still send (they would for a minute).
    bool feeding() const { return m_feeding; }
    // How many the server has closed (a read gives the end or an error).
    int closedByServer() const {
        int closed = 0;
        for (const int fd : m_fds) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_PEEK);
            if (n == 0 || (n < 0 && errno != EAGAIN) || (p.revents & (POLLHUP | POLLERR))) ++closed;
            else if (n > 0) ++closed; // an answer: the server has given up on the request
        }
        return closed;
    }

private:
    static constexpr int kRounds = 30;
    std::vector<int> m_fds;
    std::thread m_feeder;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_feeding{true};
};

struct Canaries {
    QTemporaryDir dir;
    QByteArray token = "CANARY" + QByteArray::number(QRandomGenerator::global()->generate());
    QString text, svg, folder;
    Canaries() {
        folder = dir.path();
        text = dir.filePath(QStringLiteral("canary.puml"));
        svg = dir.filePath(QStringLiteral("canary.svg"));
        QFile t(text);
        t.open(QIODevice::WriteOnly);
        t.write("@startuml\n!startsub S\nA -> B : " + token + "\n!endsub\n@enduml\n");
        QFile s(svg);
        s.open(QIODevice::WriteOnly);
        s.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"90\" height=\"20\"><text x=\"0\" y=\"15\">" + token +
                "</text></svg>");
    }
};

const QByteArray kRefusal = QStringLiteral("no lee archivos, direcciones de red ni variables del entorno").toUtf8();

} // namespace

class TestPumlServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A variable the diagram text must never see.
        qputenv("MURELO_CANARY_ENV", "CANARYENV7731");
    }

    // Each instruction that reads a file, an address or the environment:
    // refused with the Spanish sentence, nothing fetched, no canary in the answer.
    void refusesWhatReadsOutside_data() {
        QTest::addColumn<QByteArray>("body"); // %F canary text file, %S canary SVG, %D its folder, %U counting server
        QTest::newRow("include") << QByteArray("!include %F\nA -> B");
        QTest::newRow("include with blanks") << QByteArray("  !  include %F\nA -> B");
        QTest::newRow("include_many") << QByteArray("!include_many %F\nA -> B");
        QTest::newRow("include_once") << QByteArray("!include_once %F\nA -> B");
        QTest::newRow("includesub") << QByteArray("!includesub %F!S\nA -> B");
        QTest::newRow("includeurl") << QByteArray("!includeurl %U/x.puml\nA -> B");
        QTest::newRow("include of an address") << QByteArray("!include %U/x.puml\nA -> B");
        QTest::newRow("include split by a backslash") << QByteArray("!inc\\\nlude %F\nA -> B");
        QTest::newRow("include inside a define") << QByteArray("!define X !include %F\nX\nA -> B");
        QTest::newRow("import") << QByteArray("!import %D/lib.zip\nA -> B");
        QTest::newRow("theme from a folder") << QByteArray("!theme t from %D\nA -> B");
        QTest::newRow("img file") << QByteArray("A -> B : <img:%S>");
        QTest::newRow("IMG in capitals") << QByteArray("A -> B : <IMG %S>");
        QTest::newRow("img address") << QByteArray("A -> B : <img:%U/p.svg>");
        QTest::newRow("img src") << QByteArray("A -> B : <img src=\"%U/p.svg\">");
        QTest::newRow("getenv") << QByteArray("A -> B : %getenv(\"MURELO_CANARY_ENV\")");
        QTest::newRow("getenv by a built name")
            << QByteArray("!$e = \"get\" + \"env\"\nA -> B : %call_user_func(\"%\" + $e, \"MURELO_CANARY_ENV\")");
        QTest::newRow("file_exists") << QByteArray("!if %file_exists(\"%F\")\nA -> B\n!endif");
        QTest::newRow("load_json") << QByteArray("!$j = %load_json(\"%F\")\nA -> B");
        QTest::newRow("sprite from a file") << QByteArray("sprite $c %S\nA -> B : <$c>");
        QTest::newRow("style sheet file") << QByteArray("<style file=%F>\nA -> B");
        QTest::newRow("java import") << QByteArray("@startuml\nimport %D\nclass A\n@enduml");
        QTest::newRow("dot image") << QByteArray("@startdot\ndigraph G { a [image=\"%S\"]; }\n@enddot");
    }
    void refusesWhatReadsOutside() {
        QFETCH(QByteArray, body);
        static PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        static FakeModelService counter;
        counter.setFallback(FakeModelService::Reply::text("@startuml\nA -> B : CANARYURL\n@enduml\n"));
        counter.clearRequests();
        Canaries c;
        body.replace("%F", c.text.toUtf8())
            .replace("%S", c.svg.toUtf8())
            .replace("%D", c.folder.toUtf8())
            .replace("%U", counter.url().toUtf8());
        for (const bool post : {true, false}) {
            const Http::Response res = post ? Post(server.baseUrl(), body) : Get(server.baseUrl(), body);
            QVERIFY2(res.received, qPrintable(res.error));
            QCOMPARE(res.status, 400);
            QVERIFY2(res.body.contains(kRefusal), res.body.constData());
            for (const QByteArray& canary : {c.token, QByteArray("CANARYENV7731"), QByteArray("CANARYURL")})
                QVERIFY(!res.body.contains(canary));
        }
        QCOMPARE(counter.requestCount(), 0);
    }

    // Instructions built at run time pass any line check: the confined
    // process finds neither the file nor the network nor the environment.
    void confinementHoldsPastTheCheck() {
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        FakeModelService counter;
        counter.setFallback(FakeModelService::Reply::text("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>CANARYURL</text></svg>"));
        Canaries c;
        const QByteArray texts[] = {
            "@startuml\n!$p = \"<im\"\n!$q = $p + \"g:" + c.svg.toUtf8() + ">\"\nA -> B : $q\n@enduml\n",
            "@startuml\n!$p = \"<im\"\n!$q = $p + \"g:" + counter.url().toUtf8() + "/p.svg>\"\nA -> B : $q\n@enduml\n",
        };
        for (const QByteArray& text : texts) {
            const Http::Response res = Post(server.baseUrl(), text);
            QVERIFY2(res.received, qPrintable(res.error));
            // drawn, not refused: only the confinement stands in the way
            QCOMPARE(res.status, 200);
            QVERIFY2(!res.body.contains(c.token), res.body.constData());
            QVERIFY(!res.body.contains("CANARYURL"));
        }
        QCOMPARE(counter.requestCount(), 0);
    }

    // A figure of a hostile text, as the figure dialog gets its picture and the
    // section keeps it, printed to PDF: no trace of the canary file.
    void pdfOfHostileFigureHoldsNoCanary() {
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        Canaries c;
        QTemporaryDir project;
        const QString texts[] = {
            QStringLiteral("@startuml\r\n!include %1\r\nA -> B : figura\r\n@enduml\r\n").arg(c.text),
            QStringLiteral("@startuml\r\n!$p = \"<im\"\r\n!$q = $p + \"g:%1>\"\r\nA -> B : $q figura\r\n@enduml\r\n")
                .arg(c.svg),
        };
        QString html = QStringLiteral("<html><body><p>Documento</p>");
        int n = 0;
        for (const QString& text : texts) {
            const PlantUml::Picture picture = PlantUml::FetchPicture(server.baseUrl(), text);
            if (picture.svg.isEmpty()) continue; // the dialog keeps no figure without a drawing
            const QString name = QStringLiteral("U%1.svg").arg(++n, 5, 10, QLatin1Char('0'));
            QFile f(project.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(picture.svg);
            f.close();
            html += QStringLiteral("<p><img src=\"%1\"></p>").arg(name);
        }
        QCOMPARE(n, 1); // the refused one gave no drawing, the other one was drawn
        html += QStringLiteral("</body></html>");
        Paged::Options opt;
        opt.baseFolder = project.path();
        opt.readFolders = {project.path()};
        QByteArray pdf;
        const Paged::Outcome o = Paged::RenderPdf(html, QStringLiteral("@page {size: A4}"), pdf, opt);
        QVERIFY2(o.ok(), qPrintable(o.detail));
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
        QVERIFY(doc);
        QString all;
        for (int i = 0; i < doc->numPages(); ++i) all += doc->page(i)->text(QRectF());
        QVERIFY(all.contains(QLatin1String("figura"))); // the drawing is there
        QVERIFY(!all.contains(QString::fromLatin1(c.token)));
        QVERIFY(!pdf.contains(c.token));
    }

    // Only 127.0.0.1 is served; another address is refused at the start.
    void listensOnLoopbackOnly() {
        PlantUmlServer wide({QStringLiteral("--host"), QStringLiteral("0.0.0.0")});
        QVERIFY(!wide.isRunning());
    }

    // Texts far past the GET request line of the HTTP library: the client
    // posts them and gets the drawing.
    void drawsLargeTexts() {
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        QString text = QStringLiteral("@startuml\r\n");
        int n = 0;
        while (text.toUtf8().size() < 70 * 1024)
            text += QStringLiteral("Participante%1 -> Participante%2 : mensaje número %3 con acentos\r\n")
                        .arg(n % 7)
                        .arg((n + 1) % 7)
                        .arg(n), ++n;
        text += QStringLiteral("Participante0 -> Participante1 : el último\r\n@enduml\r\n");
        // The GET form is what the HTTP library refuses (status 414).
        QCOMPARE(Get(server.baseUrl(), text.toUtf8()).status, 414);
        const PlantUml::Picture picture = PlantUml::FetchPicture(server.baseUrl(), text);
        QVERIFY2(PlantUml::IsSvg(picture.svg), qPrintable(picture.detail));
        QVERIFY(picture.svg.contains(QStringLiteral("el último").toUtf8()));
        QVERIFY(picture.svg.contains(QStringLiteral("mensaje número %1 ").arg(n - 1).toUtf8()));
    }

    // The same processes (two of them) answer request after request; killed
    // ones and hung ones are replaced, and the next request is drawn.
    //
    // Nothing here depends on how quickly the machine runs: the request after
    // the kill is sent once the killed processes have ended (until the kernel
    // has ended one, it may still answer), and the two requests that need
    // both processes are both under way for certain, since one of them waits
    // for a hung process for the whole time-out.
    void oneProcessRestartedWhenDeadOrHung() {
        // (the time-out also covers starting Java again on a busy machine)
        const int timeoutS = 12;
        PlantUmlServer server({QStringLiteral("--timeout"), QString::number(timeoutS)});
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const QList<qint64> first = Children(server.pid());
        QCOMPARE(first.size(), 2);
        for (int i = 0; i < 3; ++i) {
            const QByteArray text = "@startuml\nA -> B : vuelta " + QByteArray::number(i) + "\n@enduml\n";
            const Http::Response res = Post(server.baseUrl(), text);
            QCOMPARE(res.status, 200);
            QVERIFY(res.body.contains("vuelta " + QByteArray::number(i)));
        }
        QCOMPARE(Children(server.pid()), first);
        // Two diagrams in one text: the first is drawn, and the next request
        // still gets its own answer (the stream stays in step).
        QVERIFY(Post(server.baseUrl(), "@startuml\nA -> B : uno\n@enduml\n@startuml\nC -> D : dos\n@enduml\n")
                    .body.contains("uno"));
        QVERIFY(Post(server.baseUrl(), "@startuml\nE -> F : tres\n@enduml\n").body.contains("tres"));

        // Both killed: the next request is drawn by a new process.
        for (const qint64 pid : first) ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!Runs(first.at(0)) && !Runs(first.at(1)), 10000);
        Http::Response res = Post(server.baseUrl(), "@startuml\nA -> B : otra vez\n@enduml\n");
        QCOMPARE(res.status, 200);
        QVERIFY(res.body.contains("otra vez"));
        const QList<qint64> second = RunningChildren(server.pid());
        QVERIFY(!second.isEmpty());
        for (const qint64 pid : second) QVERIFY(!first.contains(pid));

        // Every running process hangs (stopped here). Two requests at once:
        // one is given up after the time-out, and meanwhile the other is
        // drawn by a process started in place of the other killed one.
        Hang(second);
        QElapsedTimer t;
        t.start();
        Http::Response alongside[2];
        qint64 answeredAfterMs[2] = {};
        std::vector<std::thread> clients;
        for (int i = 0; i < 2; ++i)
            clients.emplace_back([&, i] {
                alongside[i] = Post(server.baseUrl(), "@startuml\nA -> B : a la vez " + QByteArray::number(i) + "\n@enduml\n");
                answeredAfterMs[i] = t.elapsed();
            });
        for (std::thread& c : clients) c.join();
        const int hung = alongside[0].status == 504 ? 0 : 1;
        const int drawn = 1 - hung;
        QCOMPARE(alongside[hung].status, 504);
        QVERIFY2(answeredAfterMs[hung] >= (timeoutS - 1) * 1000 && answeredAfterMs[hung] < 30000,
                 qPrintable(QStringLiteral("given up after %1 ms").arg(answeredAfterMs[hung])));
        QCOMPARE(alongside[drawn].status, 200);
        QVERIFY(alongside[drawn].body.contains("a la vez " + QByteArray::number(drawn)));
        QVERIFY(!alongside[drawn].body.contains("a la vez " + QByteArray::number(hung)));
        for (const qint64 pid : second) QVERIFY2(!Runs(pid), "a hung process is left running");

        // The process given up is replaced too.
        res = Post(server.baseUrl(), "@startuml\nA -> B : tras la espera\n@enduml\n");
        QCOMPARE(res.status, 200);
        QVERIFY(res.body.contains("tras la espera"));
        const QList<qint64> third = RunningChildren(server.pid());
        QCOMPARE(third.size(), 2);
        for (const qint64 pid : third) QVERIFY(!first.contains(pid) && !second.contains(pid));
    }

    // A text that holds the answer delimiter cannot end an answer early: every
    // later request still gets its own drawing. Nobody learns the delimiter
    // from the process list. A text that prints the delimiter where plantuml
    // ends its answers (after "</svg>", from an assertion's message built at
    // drawing time) gets an answer of its own and moves no other answer.
    void delimiterInTextKeepsAnswersPaired_data() {
        QTest::addColumn<bool>("built");       // the text builds the delimiter from two halves
        QTest::addColumn<QByteArray>("before"); // what the message prints before it
        QTest::newRow("held as it is") << false << QByteArray();
        QTest::newRow("built at drawing time") << true << QByteArray();
        QTest::newRow("built after the end of an SVG") << true << QByteArray("</svg>");
    }
    void delimiterInTextKeepsAnswersPaired() {
        QFETCH(bool, built);
        QFETCH(QByteArray, before);
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const QByteArrayList delimiters = Delimiters(server.pid());
        QVERIFY(!delimiters.isEmpty());
        for (const qint64 pid : Tree(server.pid()))
            for (const QByteArray& arg : CommandLine(pid))
                for (const QByteArray& d : delimiters) QVERIFY2(!arg.contains(d), arg.constData());
        int n = 0;
        for (const QByteArray& d : delimiters) {
            const qsizetype half = d.size() / 2;
            QByteArray expression = built ? "\"" + d.left(half) + "\" + \"" + d.mid(half) + "\"" : "\"" + d + "\"";
            if (!before.isEmpty()) expression = "\"" + before + "\" + " + expression;
            const Http::Response hostile =
                Post(server.baseUrl(), "@startuml\n!$d = " + expression + "\n!assert 0 : $d\nA -> B\n@enduml\n");
            QVERIFY2(hostile.received, qPrintable(hostile.error));
            QVERIFY(!hostile.body.contains("respuesta "));
            for (int i = 0; i < 3; ++i, ++n) {
                const QByteArray label = "respuesta " + QByteArray::number(n) + " propia";
                const Http::Response res = Post(server.baseUrl(), "@startuml\nA -> B : " + label + "\n@enduml\n");
                QCOMPARE(res.status, 200);
                QVERIFY2(res.body.contains(label), label.constData());
                QCOMPARE(res.body.count("<svg"), 1);
            }
        }
    }

    // A body is held to the same limit (8 MB) whether its length is declared,
    // it comes in chunks or it runs to the end of the connection: four such
    // bodies of 50 MB at once get status 413 while the server reads no more
    // than the limit of each, and a drawing asked next is answered. A short
    // text in chunks is drawn.
    void bodyOverTheLimitRefused_data() {
        QTest::addColumn<int>("framing");
        QTest::newRow("in chunks") << int(Framing::Chunked);
        QTest::newRow("length declared") << int(Framing::Length);
        QTest::newRow("up to the end of the connection") << int(Framing::UntilClose);
    }
    void bodyOverTheLimitRefused() {
        QFETCH(int, framing);
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const quint16 port = quint16(QUrl(server.baseUrl()).port());
        const qint64 peakBefore = PeakResidentMb(server.pid());
        QVERIFY(peakBefore > 0);
        int statuses[4] = {};
        std::vector<std::thread> clients;
        for (int& status : statuses)
            clients.emplace_back([&status, port, framing] { status = PostRaw(port, Framing(framing), 50 << 20); });
        for (std::thread& c : clients) c.join();
        for (const int status : statuses) QCOMPARE(status, 413);
        // what four bodies cut a little past the limit take with their
        // buffers (up to twice their size), with room to spare; four whole
        // ones would be 200 MB
        const qint64 grown = PeakResidentMb(server.pid()) - peakBefore;
        QVERIFY2(grown < 100, qPrintable(QStringLiteral("%1 MB more").arg(grown)));

        Http::Request req;
        req.method = "POST";
        req.url = server.baseUrl() + QStringLiteral("/svg");
        req.body = "@startuml\nA -> B : tras los grandes\n@enduml\n";
        const Http::Response res = Http::Send(req);
        QCOMPARE(res.status, 200);
        QVERIFY(res.body.contains("tras los grandes"));
        if (Framing(framing) == Framing::Chunked) {
            const int fd = Connect(port);
            QVERIFY(fd >= 0);
            const QByteArray text = "@startuml\nA -> B : por trozos\n@enduml\n";
            const QByteArray request = "POST /plantuml/svg HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                       QByteArray::number(text.size(), 16) + "\r\n" + text + "\r\n0\r\n\r\n";
            QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
            QByteArray answer;
            char buf[65536];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, n);
            ::close(fd);
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
            QVERIFY(answer.contains("por trozos"));
        }
    }

    // The limit itself, at the byte, however the body is sent: a body of
    // exactly 8 MB reaches the text check (which refuses this one for what
    // it says, status 400) and one byte more is refused for its size (413).
    void bodyLimitAtTheByte_data() {
        QTest::addColumn<int>("framing");
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("status");
        const QList<QPair<const char*, Framing>> framings = {{"in chunks", Framing::Chunked},
                                                             {"length declared", Framing::Length},
                                                             {"up to the end", Framing::UntilClose}};
        for (const auto& [name, framing] : framings) {
            QTest::newRow(qPrintable(QStringLiteral("%1, 8 MB").arg(QLatin1String(name)))) << int(framing) << 0 << 400;
            QTest::newRow(qPrintable(QStringLiteral("%1, 8 MB + 1").arg(QLatin1String(name)))) << int(framing) << 1 << 413;
        }
    }
    void bodyLimitAtTheByte() {
        QFETCH(int, framing);
        QFETCH(int, extra);
        QFETCH(int, status);
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const quint16 port = quint16(QUrl(server.baseUrl()).port());
        QByteArray body = "@startuml\n!include /etc/passwd\n";
        const qsizetype size = (8 << 20) + extra;
        while (body.size() < size) body += "' " + QByteArray(60, 'x') + "\n";
        body.truncate(size);
        QCOMPARE(PostExact(port, Framing(framing), body), status);
    }

    // Connections that are opened and send nothing, more of them than the
    // server has threads and than a process usually may hold open: a
    // drawing asked meanwhile is answered about as fast as without them, and
    // the server closes them after a few seconds of silence.
    void idleConnectionsDoNotDelayADrawing() {
        RaiseOpenFiles();
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const quint16 port = quint16(QUrl(server.baseUrl()).port());
        auto draw = [&](const QByteArray& label) {
            QElapsedTimer t;
            t.start();
            const Http::Response res = Post(server.baseUrl(), "@startuml\nA -> B : " + label + "\n@enduml\n");
            if (res.status != 200 || !res.body.contains(label)) return qint64(-1);
            return t.elapsed();
        };
        const qint64 alone = draw("sin esperas");
        QVERIFY(alone >= 0);
        std::vector<int> idle;
        for (int i = 0; i < 1500; ++i) {
            const int fd = Connect(port);
            if (fd >= 0) idle.push_back(fd);
        }
        QCOMPARE(int(idle.size()), 1500);
        QTest::qWait(300); // taken by the server
        const qint64 beside = draw("entre ociosas");
        QVERIFY(beside >= 0);
        // a drawing waited for the idle ones' deadline (8-9 s) before
        QVERIFY2(beside < alone + 1500, qPrintable(QStringLiteral("%1 ms, %2 ms alone").arg(beside).arg(alone)));
        // and the silent ones are closed
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(),
                                             [](int fd) {
                                                 char c;
                                                 const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
                                                 return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                                             }),
                                 20000);
        for (const int fd : idle) ::close(fd);
        QVERIFY(draw("tras ociosas") >= 0);
    }

    // Clients that send their request a byte every two seconds, more of them
    // than the server has drawing processes or usual workers: a drawing asked
    // meanwhile is answered before any of them is given up (it does not wait
    // for their deadline), and the server drops them long before they end.
    // The same under an address space limit for the server: it goes on.
    void slowClientsDoNotStopTheServer_data() {
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("addressSpaceMb"); // 0: none
        QTest::newRow("a few") << 12 << 0;
        QTest::newRow("more than a hundred") << 120 << 0;
        QTest::newRow("two hundred, address space limited") << 200 << 2560;
    }
    void slowClientsDoNotStopTheServer() {
        QFETCH(int, clients);
        QFETCH(int, addressSpaceMb);
        std::unique_ptr<PlantUmlServer> plain;
        std::unique_ptr<LimitedServer> limited;
        QString base;
        if (addressSpaceMb > 0) {
            limited = std::make_unique<LimitedServer>(addressSpaceMb, QStringList());
            QVERIFY2(!limited->baseUrl().isEmpty(), qPrintable(limited->errorOutput()));
            base = limited->baseUrl();
        } else {
            plain = std::make_unique<PlantUmlServer>();
            QVERIFY2(plain->isRunning(), qPrintable(plain->error()));
            base = plain->baseUrl();
        }
        const quint16 port = quint16(QUrl(base).port());
        SlowClients slow(port, clients);
        QCOMPARE(slow.count(), clients);
        QTest::qWait(500); // they are all in
        Http::Request req;
        req.method = "POST";
        req.url = base + QStringLiteral("/svg");
        req.addHeader("Content-Type", "text/plain; charset=utf-8");
        req.body = "@startuml\nA -> B : entre lentos\n@enduml\n";
        req.totalTimeoutMs = 40000;
        const Http::Response res = Http::Send(req);
        QVERIFY2(res.received, qPrintable(res.error));
        QCOMPARE(slow.closedByServer(), 0);
        QVERIFY(slow.feeding());
        QCOMPARE(res.status, 200);
        QVERIFY(res.body.contains("entre lentos"));
        QTRY_COMPARE_WITH_TIMEOUT(slow.closedByServer(), slow.count(), 50000);
        QVERIFY(slow.feeding());
        if (limited) {
            QVERIFY2(limited->running(), qPrintable(limited->errorOutput()));
            const Http::Response after = Post(base, "@startuml\nA -> B : sigue vivo\n@enduml\n");
            QCOMPARE(after.status, 200);
            QVERIFY(after.body.contains("sigue vivo"));
        }
    }

    // Requests as long as the HTTP library takes them, in the parts that are
    // read by pattern matching (the address, a Range header): answered, and
    // the server goes on (its connections run on small stacks).
    void longRequestsAnswered_data() {
        QTest::addColumn<QByteArray>("request"); // %B: a diagram text, %N its length
        QTest::addColumn<int>("status");
        QByteArray text = "@startuml\n";
        for (int i = 0; text.toHex().size() < 7900; ++i) text += "A -> B : m" + QByteArray::number(i) + "\n";
        QTest::newRow("address of 8 KB") << QByteArray("GET /plantuml/svg/~h" + text.toHex() + " HTTP/1.1\r\n\r\n") << 200;
        QByteArray ranges = "bytes=0-1";
        while (ranges.size() < 7900) ranges += ",0-1";
        QTest::newRow("Range header of 8 KB")
            << QByteArray("POST /plantuml/svg HTTP/1.1\r\nRange: " + ranges + "\r\nContent-Length: %N\r\n\r\n%B") << 200;
        QTest::newRow("base path of 2000 parts")
            << QByteArray("POST " + QByteArray("/ab").repeated(2000) + "/svg HTTP/1.1\r\nContent-Length: %N\r\n\r\n%B")
            << 404;
    }
    void longRequestsAnswered() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        static PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const QByteArray text = "@startuml\nA -> B : larga\n@enduml\n";
        request.replace("%N", QByteArray::number(text.size())).replace("%B", text);
        const int fd = Connect(quint16(QUrl(server.baseUrl()).port()));
        QVERIFY(fd >= 0);
        QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
        QByteArray answer;
        char buf[65536];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, n);
        ::close(fd);
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.left(200).constData());
        const Http::Response next = Post(server.baseUrl(), "@startuml\nA -> B : la siguiente\n@enduml\n");
        QCOMPARE(next.status, 200);
        QVERIFY(next.body.contains("la siguiente"));
    }

    // A drawing that needs more memory than the server allows, in Graphviz's
    // layout or in Java itself, gets a clear refusal; the server goes on.
    void greedyDrawingRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("graph layout")
            << QByteArray("@startdot\ndigraph G {\na [shape=polygon sides=100 peripheries=10000000]\n}\n@enddot\n");
        QByteArray heap = "@startuml\n!$s = \"" + QByteArray(64, 'x') + "\"\n!$i = 0\n!while $i < 40\n"
                          "!$s = $s + $s\n!$i = $i + 1\n!endwhile\nA -> B : %strlen($s)\n@enduml\n";
        QTest::newRow("Java heap") << heap;
    }
    void greedyDrawingRefused() {
        QFETCH(QByteArray, text);
        PlantUmlServer server({QStringLiteral("--memory"), QStringLiteral("2048")});
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const Http::Response res = Post(server.baseUrl(), text);
        QVERIFY2(res.received, qPrintable(res.error));
        QCOMPARE(res.status, 400);
        QVERIFY2(res.body.contains(QStringLiteral("necesita más memoria").toUtf8()), res.body.left(300).constData());
        QVERIFY(res.body.contains("2048 MB"));
        for (const QByteArray label : {QByteArray("tras el exceso"), QByteArray("y otra")}) {
            const Http::Response next = Post(server.baseUrl(), "@startuml\nA -> B : " + label + "\n@enduml\n");
            QCOMPARE(next.status, 200);
            QVERIFY(next.body.contains(label));
        }
    }

    // --memory is the total of the whole server: two drawings that each want
    // most of it, drawn at once in Graphviz, keep the server with all its
    // processes within it (give or take what one check of the total can
    // miss), are refused with the sentence, and the next drawing is answered.
    void wholeServerWithinItsMemory_data() {
        QTest::addColumn<int>("peripheries"); // of a hundred points each: Graphviz's memory
        QTest::newRow("each within a process's share") << 400000;
        QTest::newRow("each past a process's share") << 600000;
    }
    void wholeServerWithinItsMemory() {
        QFETCH(int, peripheries);
        const qint64 totalMb = 2048;
        PlantUmlServer server({QStringLiteral("--memory"), QString::number(totalMb)});
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const QByteArray text = "@startdot\ndigraph G {\na [shape=polygon sides=100 peripheries=" +
                                QByteArray::number(peripheries) + "]\n}\n@enddot\n";
        std::atomic<int> done{0};
        Http::Response answers[2];
        std::vector<std::thread> clients;
        for (Http::Response& answer : answers)
            clients.emplace_back([&answer, &done, &server, &text] {
                answer = Post(server.baseUrl(), text);
                ++done;
            });
        qint64 most = 0;
        while (done < 2) {
            most = qMax(most, TreeResidentMb(server.pid()));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (std::thread& c : clients) c.join();
        QVERIFY2(most <= totalMb + totalMb / 20, qPrintable(QStringLiteral("%1 MB at most").arg(most)));
        for (const Http::Response& answer : answers) {
            QCOMPARE(answer.status, 400);
            QVERIFY2(answer.body.contains(QStringLiteral("necesita más memoria").toUtf8()), answer.body.left(300).constData());
            QVERIFY(answer.body.contains("2048 MB"));
        }
        const Http::Response next = Post(server.baseUrl(), "@startuml\nA -> B : con memoria\n@enduml\n");
        QCOMPARE(next.status, 200);
        QVERIFY(next.body.contains("con memoria"));
    }

    // A short drawing asked while a long graph is being drawn is answered
    // before the long one, each with its own picture.
    void longDrawingLeavesOthersFree() {
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        QByteArray large = "@startdot\ndigraph G {\n";
        for (int i = 0; i < 32; ++i)
            for (int j = i + 1; j < 32; ++j) large += "largo" + QByteArray::number(i) + " -> largo" + QByteArray::number(j) + "\n";
        large += "}\n@enddot\n";
        std::atomic<bool> longDone{false};
        Http::Response longRes;
        std::thread longThread([&] {
            longRes = Post(server.baseUrl(), large);
            longDone = true;
        });
        auto drawingGraph = [&server] {
            for (const qint64 pid : Tree(server.pid())) {
                QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
                if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "dot") return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(drawingGraph() || longDone, 30000);
        const Http::Response shortRes = Post(server.baseUrl(), "@startuml\nA -> B : corto\n@enduml\n");
        const bool longStillDrawn = !longDone;
        longThread.join();
        QVERIFY(longStillDrawn);
        QCOMPARE(shortRes.status, 200);
        QVERIFY(shortRes.body.contains("corto"));
        QVERIFY(!shortRes.body.contains("largo"));
        QCOMPARE(longRes.status, 200);
        QVERIFY(longRes.body.contains("largo31"));
        QVERIFY(!longRes.body.contains("corto"));
    }

    // The answers for plain and rejected texts, as the dialog reads them.
    void answersForTheDialog() {
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        PlantUml::Picture p = PlantUml::FetchPicture(server.baseUrl(), QStringLiteral("A -> B : sin marcas\r\n"));
        QVERIFY(p.svg.contains("sin marcas"));
        p = PlantUml::FetchPicture(server.baseUrl(), QStringLiteral("@startuml\r\n!include /etc/passwd\r\n@enduml\r\n"));
        QVERIFY(p.svg.isEmpty());
        QVERIFY(p.detail.contains(QStringLiteral("«!include")));
        QVERIFY(p.detail.contains(QStringLiteral("línea 2")));
        QVERIFY(!p.detail.contains(QLatin1String("root:")));
    }
};

QTEST_GUILESS_MAIN(TestPumlServer)
#include "tst_puml_server.moc"
