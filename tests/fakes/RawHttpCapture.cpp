/*
 * Listens on a loopback port the system picks. One thread accepts a single connection, reads the
 * request into m_raw until the head and the Content-Length bytes of body have come, then sends
 * m_reply and closes the connection. head() and body() split m_raw at the first blank line, so
 * they see the whole request only once that thread has finished reading.
 */
#include "fakes/RawHttpCapture.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RawHttpCapture::RawHttpCapture(const QByteArray& aReply) : m_reply(aReply) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The zeroed address carries port 0, so bind picks a free port and getsockname reads it back;
    // on any failure m_port stays 0 and no thread starts.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 1) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serveOne(); });
}

RawHttpCapture::~RawHttpCapture() {
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR); // ends a wait for a connection that never came
    // The thread is joined before the descriptor is closed, so it never works on a number already
    // released.
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
}

QString RawHttpCapture::url(const QString& aPath) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + aPath;
}

QByteArray RawHttpCapture::head() const {
    // E.g. "GET / HTTP/1.1\r\nHost: x\r\n\r\nab" has its blank line at 23, so head() is the first
    // 27 bytes and body() is "ab".
    const qsizetype end = m_raw.indexOf("\r\n\r\n");
    return end < 0 ? m_raw : m_raw.left(end + 4);
}

QByteArray RawHttpCapture::body() const {
    const qsizetype end = m_raw.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : m_raw.mid(end + 4);
}

void RawHttpCapture::serveOne() {
    const int c = ::accept(m_fd, nullptr, nullptr);
    if (c < 0) return;
    char buf[65536];
    for (;;) {
        const qsizetype end = m_raw.indexOf("\r\n\r\n");
        if (end >= 0) {
            qsizetype length = 0;
            // Each line keeps its carriage return, which trimmed() removes; mid(15) skips
            // "content-length:", matched ignoring case, and a missing header counts as 0.
            for (const QByteArray& line : m_raw.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // E.g. a blank line at 100 and Content-Length 20 need 124 bytes before the reply is
            // sent.
            if (m_raw.size() >= end + 4 + length) break;
        }
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        // A closed or failed connection ends the read with whatever has arrived, and the reply is
        // still sent.
        if (n <= 0) break;
        m_raw.append(buf, n);
    }
    (void)::send(c, m_reply.constData(), static_cast<size_t>(m_reply.size()), MSG_NOSIGNAL);
    ::close(c);
}
