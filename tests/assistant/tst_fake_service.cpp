// The fake model service and the HTTP layer under it: scripted answers in
// order, recorded requests, status lines, closed ports.
#include "assistant/AI.Client.h"
#include "fakes/FakeModelService.h"
#include "fakes/RawHttpCapture.h"
#include "platform/Http.h"
#include "support/TestEnv.h"

#include <QtTest>

using Reply = FakeModelService::Reply;
// Exercises a fake model service over real HTTP through Http::Send. Queued replies are served in
// order, then a handler, then a 404 fallback, and every request is recorded for inspection.
// Answers in each provider's shape are read back through TAIClient. Closed ports and a client
// timeout yield responses that were never received, and a raw capture checks the exact bytes put
// on the wire. The metatype declaration lets TAIProvider serve as a QTest data column.
Q_DECLARE_METATYPE(TAIProvider)

class TestFakeService : public QObject {
    Q_OBJECT
private slots:
    // Two queued replies and three GETs trace the order: 200 with the JSON body, then 503 with its
    // standard reason phrase, then the 404 fallback once the queue is empty.
    void answersInOrderThenHandlerThenFallback() {
        FakeModelService svc;
        QVERIFY(svc.isListening());
        svc.enqueue(Reply::json(R"({"n":1})"));
        svc.enqueue(Reply::text("dos", 503));
        QCOMPARE(svc.pendingReplies(), 2);
        Http::Request get;
        get.url = svc.url("/uno?x=1");
        Http::Response r = Http::Send(get);
        QVERIFY(r.received);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, QByteArray(R"({"n":1})"));
        r = Http::Send(get);
        QCOMPARE(r.status, 503);
        QCOMPARE(r.reason, QStringLiteral("Service Unavailable"));
        QCOMPARE(r.body, QByteArray("dos"));
        QCOMPARE(svc.pendingReplies(), 0);
        // queue empty: the fallback
        r = Http::Send(get);
        QCOMPARE(r.status, 404);
        QVERIFY(r.body.contains("no scripted answer"));
        // The handler set after the queue ran dry answers the POST by echoing the request body
        // into JSON.
        svc.setHandler(
            [](const FakeModelService::Request& q) { return Reply::json("{\"echo\":\"" + q.body + "\"}"); });
        Http::Request post;
        post.method = "POST";
        post.url = svc.url("/dos");
        post.body = "abc";
        post.addHeader("Content-Type", "application/json");
        post.addHeader("X-Key", "k 1");
        r = Http::Send(post);
        QCOMPARE(r.body, QByteArray(R"({"echo":"abc"})"));

        const auto reqs = svc.requests();
        // Four requests are recorded: three GETs, including the one the fallback answered, and the
        // POST. The path drops the query while the target keeps it. Header lookup ignores case, so
        // "x-key" finds X-Key.
        QCOMPARE(reqs.size(), 4);
        QCOMPARE(reqs[0].method, QByteArray("GET"));
        QCOMPARE(reqs[0].path, QByteArray("/uno"));
        QCOMPARE(reqs[0].target, QByteArray("/uno?x=1"));
        QVERIFY(reqs[0].body.isEmpty());
        QCOMPARE(reqs[3].method, QByteArray("POST"));
        QCOMPARE(reqs[3].body, QByteArray("abc"));
        QCOMPARE(reqs[3].header("x-key"), QByteArray("k 1"));
        QVERIFY(!reqs[3].hasHeader("REMOTE_ADDR"));
        QCOMPARE(svc.lastRequest().path, QByteArray("/dos"));
        // Clearing the record brings the count back to zero, while the service keeps listening.
        svc.clearRequests();
        QCOMPARE(svc.requestCount(), 0);
    }

    // The scripted answers of each provider's shape read back through the client.
    void answersInEachProviderShape_data() {
        QTest::addColumn<TAIProvider>("prov");
        // Each provider in TAI::kProviders becomes one row, named by its Id.
        for (TAIProvider p : TAI::kProviders)
            QTest::newRow(qPrintable(TAI::Def(p).Id)) << p;
    }
    void answersInEachProviderShape() {
        QFETCH(TAIProvider, prov);
        TestEnv env;
        // Global options are reset before this provider's URL and model point at the fake service,
        // so each row starts from the same settings.
        Opciones = TOpciones();
        FakeModelService svc;
        TAI::SetUrl(Opciones.setOp, prov, svc.url("/v1"));
        TAI::SetModelo(Opciones.setOp, prov, "m");
        // Quotes, a newline and non-ASCII letters in both prompt and answer must survive encoding
        // in each provider's format.
        svc.enqueue(FakeModelService::answer(prov, QString::fromUtf8("Respuesta \"ñ\"\nfin")));
        const TAIRespuesta r =
            TAIClient::Preguntar(Opciones.setOp, prov, QString::fromUtf8("¿Qué es \"x\"?"), true);
        QVERIFY(r.Ok);
        QCOMPARE(r.Texto, QString::fromUtf8("Respuesta \"ñ\"\nfin"));
        QCOMPARE(FakeModelService::promptOf(prov, svc.lastRequest()), QString::fromUtf8("¿Qué es \"x\"?"));
        // A body that is not valid JSON yields an empty prompt rather than a failure.
        FakeModelService::Request broken;
        broken.body = "{";
        QCOMPARE(FakeModelService::promptOf(prov, broken), QString());
    }

    void refusedConnections() {
        // Nothing listens on this port, so the response has received false, status 0 and some
        // error text.
        ClosedPort closed;
        QVERIFY(closed.port() > 0);
        Http::Request req;
        req.url = closed.url("/x");
        Http::Response r = Http::Send(req);
        QVERIFY(!r.received);
        QCOMPARE(r.status, 0);
        QVERIFY(!r.error.isEmpty());

        FakeModelService svc;
        req.url = svc.url("/x");
        QVERIFY(Http::Send(req).received);
        // After close, the same URL fails like the refused port.
        svc.close();
        QVERIFY(!Http::Send(req).received);
    }

    void slowAnswerCutShortByTheClient() {
        FakeModelService svc;
        svc.enqueue(Reply::delayed(30000)); // destroying the service ends the wait
        Http::Request req;
        req.url = svc.url("/lento");
        // The 200 ms total timeout ends the wait long before the 30000 ms delay. The service still
        // records the one request it received.
        req.totalTimeoutMs = 200;
        const Http::Response r = Http::Send(req);
        QVERIFY(!r.received);
        QVERIFY(r.body.isEmpty());
        QCOMPARE(svc.requestCount(), 1);
    }

    void rawCaptureKeepsTheRequestAsSent() {
        RawHttpCapture raw;
        Http::Request req;
        req.method = "POST";
        // Percent escapes in the path and in header values go out as written. An empty header is
        // sent as "X-Empty:" with no space, and Content-Length 6 matches "cuerpo".
        req.url = raw.url("/p%41th");
        req.body = "cuerpo";
        req.addHeader("X-Empty", "");
        req.addHeader("X-Pct", "a%41");
        const Http::Response r = Http::Send(req);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, QByteArray("{}"));
        QCOMPARE(raw.head(), "POST /p%41th HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(raw.port()) +
                                 "\r\nAccept: */*\r\nX-Empty:\r\nX-Pct: a%41\r\nContent-Length: 6\r\n\r\n");
        QCOMPARE(raw.body(), QByteArray("cuerpo"));
    }
};

QTEST_GUILESS_MAIN(TestFakeService)
#include "tst_fake_service.moc"
