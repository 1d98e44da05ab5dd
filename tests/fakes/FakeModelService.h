#pragma once
// A model service for tests: a real HTTP server on 127.0.0.1 (a free port)
// that records every request and plays scripted answers.
//
//     FakeModelService svc;                       // listening once constructed
//     svc.enqueue(FakeModelService::answer(aiOpenAI, "the answer text"));
//     svc.enqueue(FakeModelService::Reply::json(R"({"error":"bad key"})", 401));
//     TAI::SetUrl(Opciones.setOp, aiOpenAI, svc.url("/v1/chat/completions"));
//     ... call the code under test ...
//     QCOMPARE(svc.lastRequest().header("Authorization"), QByteArray("Bearer k"));
//     QVERIFY(FakeModelService::promptOf(aiOpenAI, svc.lastRequest()).contains("..."));
//
// Answers: first the queue (one scripted reply per request, in order), then
// the handler when one is set, then the fallback reply (404 with an error body
// unless changed). A reply may wait before answering (delayMs) to run a
// client into its time-out; destroying the service cuts such waits short.
// ClosedPort gives a local address that refuses connections.
//
// What the server library does to requests: a header sent with an empty value
// is not recorded, header values and `path` are percent-decoded (`target` is
// not). RawHttpCapture keeps one request exactly as sent.
#include "assistant/AI.Providers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class FakeModelService {
public:
    struct Request {
        QByteArray method;
        QByteArray path;   // without the query
        QByteArray target; // as sent, with the query
        // Headers as received (names keep their letter case), ordered by name
        // ignoring case; the server's own bookkeeping entries are left out.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        bool hasHeader(const QByteArray& name) const;
        // The value of the first header of that name (ignoring case); "" when missing.
        QByteArray header(const QByteArray& name) const;
        QString bodyText() const { return QString::fromUtf8(body); }
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0; // waits this long before answering

        static Reply json(const QByteArray& body, int status = 200) { return Reply{status, body}; }
        static Reply text(const QByteArray& body, int status = 200) {
            return Reply{status, body, "text/plain"};
        }
        static Reply delayed(int delayMs, const QByteArray& body = "{}", int status = 200) {
            return Reply{status, body, "application/json", delayMs};
        }
    };
    using Handler = std::function<Reply(const Request&)>;

    // A successful answer carrying aText in the shape the provider's service uses.
    static Reply answer(TAIProvider aProv, const QString& aText);
    // The prompt carried by a request body of the provider's shape ("" when none).
    static QString promptOf(TAIProvider aProv, const Request& aRequest);

    // Starts listening; see isListening(). Adds 127.0.0.1 to no_proxy so that
    // a proxy set in the environment never sees the test traffic.
    FakeModelService();
    ~FakeModelService();
    FakeModelService(const FakeModelService&) = delete;
    FakeModelService& operator=(const FakeModelService&) = delete;

    bool isListening() const;
    int port() const;
    // "http://127.0.0.1:<port>" followed by aPath.
    QString url(const QString& aPath = QString()) const;

    void enqueue(const Reply& aReply);
    // Number of queued replies not yet played.
    int pendingReplies() const;
    void setHandler(Handler aHandler);
    void setFallback(const Reply& aReply);

    QList<Request> requests() const;
    int requestCount() const;
    // The last request received (an empty Request when none).
    Request lastRequest() const;
    void clearRequests();

    // Stops listening for good: the port then refuses connections.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A port on 127.0.0.1 that refuses connections: it is held bound (so no other
// program takes it meanwhile) but never listens.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return m_port; }
    QString url(const QString& aPath = QString()) const;

private:
    int m_fd = -1;
    int m_port = 0;
};
