#pragma once
// Blocking HTTP/1.1 requests over libcurl with exact connection and total
// time-outs and the caller's own headers. Nothing is thrown.
//
// Called on the thread of the application object, the transfer runs on a
// worker thread while a local event loop keeps the windows painted; user input
// events wait until the request is over. On any other thread the transfer runs
// on the calling thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace Http {

struct Request {
    QByteArray method = "GET"; // "GET" or "POST"
    QString url;
    // Sent in this order; an empty value is sent as an empty header, not dropped.
    QList<QPair<QByteArray, QByteArray>> headers;
    void addHeader(const QByteArray& aName, const QByteArray& aValue) {
        headers.append(qMakePair(aName, aValue));
    }
    QByteArray body; // POST only
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 60000;
    // A larger response body is not kept: the transfer stops with an error.
    qsizetype maxBodyBytes = 32 * 1024 * 1024;
};

struct Response {
    bool received = false; // false: no response arrived (see error)
    int status = 0;
    QString reason; // reason phrase of the status line
    QByteArray body;
    QString error; // the transport failure when nothing was received
    // Not received, yet the server did answer: its answer was cut short or was
    // too large to keep (status holds the status line's code).
    bool answered = false;
};

Response Send(const Request& aRequest);

} // namespace Http
