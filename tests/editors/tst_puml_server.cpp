// The local PlantUML server of tools/ with untrusted diagram text: every
// instruction that names a file, an address or the environment is refused
// with a Spanish sentence, and what gets past the line check still finds no
// file and no network (canary files and a counting HTTP server behind every
// instruction). Also: one plantuml process draws request after request, is
// started again when it dies or hangs, and texts of any size are drawn.
#include "editors/figures/Select.PlantUML.Core.h"
#include "fakes/FakeModelService.h"
#include "fakes/PlantUmlServer.h"
#include "platform/Http.h"
#include "platform/Paged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <poppler/qt6/poppler-qt6.h>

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

    // One process answers request after request; a killed one and a hung one
    // are replaced, and the next request is drawn.
    void oneProcessRestartedWhenDeadOrHung() {
        PlantUmlServer server({QStringLiteral("--timeout"), QStringLiteral("4")});
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const QList<qint64> first = Children(server.pid());
        QCOMPARE(first.size(), 1);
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

        ::kill(pid_t(first.at(0)), SIGKILL);
        Http::Response res = Post(server.baseUrl(), "@startuml\nA -> B : otra vez\n@enduml\n");
        QCOMPARE(res.status, 200);
        QVERIFY(res.body.contains("otra vez"));
        const QList<qint64> second = Children(server.pid());
        QCOMPARE(second.size(), 1);
        QVERIFY(second != first);

        // A process that hangs (stopped here) is given up after the time-out.
        QList<qint64> tree = second;
        for (int k = 0; k < tree.size(); ++k) tree += Children(tree.at(k));
        for (const qint64 pid : tree) ::kill(pid_t(pid), SIGSTOP);
        QElapsedTimer t;
        t.start();
        res = Post(server.baseUrl(), "@startuml\nA -> B : colgado\n@enduml\n");
        QCOMPARE(res.status, 504);
        QVERIFY(t.elapsed() < 30000);
        res = Post(server.baseUrl(), "@startuml\nA -> B : tras la espera\n@enduml\n");
        QCOMPARE(res.status, 200);
        QVERIFY(res.body.contains("tras la espera"));
        const QList<qint64> third = Children(server.pid());
        QCOMPARE(third.size(), 1);
        QVERIFY(third != second);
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
