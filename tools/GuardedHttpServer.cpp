#include "GuardedHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A connection's socket whose reads end at one deadline and whose writes end
// at another, counted from the first write.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, Clock::time_point readUntil, std::chrono::milliseconds writeFor)
        : m_sock(sock), m_readUntil(readUntil), m_writeFor(writeFor) {}

    bool is_readable() const override { return Wait(POLLIN, m_readUntil); }
    bool is_writable() const override { return Wait(POLLOUT, WriteUntil()); }

    ssize_t read(char* ptr, size_t size) override {
        if (!is_readable()) return -1;
        for (;;) {
            const ssize_t n = ::recv(m_sock, ptr, size, 0);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        for (;;) {
            const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    Clock::time_point WriteUntil() const {
        if (!m_writeUntil) m_writeUntil = Clock::now() + m_writeFor;
        return *m_writeUntil;
    }

    bool Wait(short events, Clock::time_point until) const {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fd{m_sock, events, 0};
            const int n = ::poll(&fd, 1, static_cast<int>(left));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
    }

    void Address(bool remote, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int rc = remote ? ::getpeername(m_sock, reinterpret_cast<sockaddr*>(&addr), &len)
                              : ::getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &len);
        if (rc != 0) return;
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, service, sizeof service,
                          NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(service);
    }

    int m_sock;
    Clock::time_point m_readUntil;
    std::chrono::milliseconds m_writeFor;
    mutable std::optional<Clock::time_point> m_writeUntil;
};

} // namespace

GuardedHttpServer::GuardedHttpServer(Limits limits) : m_limits(limits) {
    const size_t workers = m_limits.workers;
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, Clock::now() + m_limits.readRequest, m_limits.writeAnswer);
    bool closed = false;
    const bool ok = process_request(stream, true, closed, nullptr);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
