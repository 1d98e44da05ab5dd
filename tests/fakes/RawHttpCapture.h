#pragma once
// Accepts one connection on 127.0.0.1 (a free port), keeps the request
// exactly as it came over the wire and answers it with a fixed reply.
// For byte-exact checks of a request head: the fake model service's server
// library drops headers with an empty value and percent-decodes header values.
#include <QByteArray>
#include <QString>
#include <thread>

class RawHttpCapture {
public:
    // aReply is sent as it stands after the request has been read.
    explicit RawHttpCapture(
        const QByteArray& aReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    ~RawHttpCapture();
    RawHttpCapture(const RawHttpCapture&) = delete;
    RawHttpCapture& operator=(const RawHttpCapture&) = delete;

    int port() const { return m_port; } // 0 when the socket could not be opened
    QString url(const QString& aPath = QString()) const;
    // Valid once the client has its answer: the request head up to and
    // including the blank line, and the body (read by its Content-Length).
    QByteArray head() const;
    QByteArray body() const;

private:
    void serveOne();
    int m_fd = -1;
    int m_port = 0;
    QByteArray m_reply;
    QByteArray m_raw;
    std::thread m_thread;
};
