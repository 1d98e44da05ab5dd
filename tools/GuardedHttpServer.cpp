#include "GuardedHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <atomic>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <memory>
#include <new>
#include <mutex>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

// A connection whose head is in (or too long), handed from the waiting room to a thread.
struct GuardedHttpServer::ReadyConnection {
    enum class Head { Read, LineTooLong, HeadersTooLong };
    int sock;
    std::chrono::steady_clock::time_point readUntil;
    Head head;
    std::string bytes; // the head without its Range lines, and the start of the body
    size_t received;   // bytes read off the socket
};

namespace {

using Clock = std::chrono::steady_clock;

// Whether the connection of this thread was cut off at the most it may read.
thread_local bool t_bodyCut = false;

void TooLong(httplib::Response& res, size_t maxBody) {
    res.status = 413;
    res.set_content("The request body is longer than the server takes (" + std::to_string(maxBody) + " bytes).\n",
                    "text/plain; charset=utf-8");
}

// A connection's socket whose reads end at one deadline and whose writes end
// at another, counted from the first write.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, Clock::time_point readUntil, std::chrono::milliseconds writeFor, size_t readAtMost)
        : m_sock(sock), m_readUntil(readUntil), m_writeFor(writeFor), m_readLeft(readAtMost) {}

    bool is_readable() const override { return m_headAt < m_head.size() || Wait(POLLIN, m_readUntil); }
    bool is_writable() const override { return Wait(POLLOUT, WriteUntil()); }

    // The request line and headers, read by the waiting room, with the start
    // of the body that came with them; read before the socket's own bytes.
    void SetHead(std::string head) { m_head = std::move(head); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_headAt < m_head.size()) {
            const size_t n = std::min(size, m_head.size() - m_headAt);
            std::memcpy(ptr, m_head.data() + m_headAt, n);
            m_headAt += n;
            return ssize_t(n);
        }
        if (m_readLeft == 0) {
            t_bodyCut = true;
            return -1;
        }
        if (!is_readable()) return -1;
        return Receive(ptr, size);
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
    ssize_t Receive(char* ptr, size_t size) {
        for (;;) {
            const ssize_t n = ::recv(m_sock, ptr, std::min(size, m_readLeft), 0);
            if (n > 0) m_readLeft -= size_t(n);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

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
    size_t m_readLeft;
    std::string m_head; // the head as cpp-httplib reads it, and the start of the body
    size_t m_headAt = 0;
    mutable std::optional<Clock::time_point> m_writeUntil;
};

bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (at + i >= s.size() || std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
    return true;
}

// The head as cpp-httplib reads it: the Range headers dropped (nothing here
// is served in parts, and cpp-httplib reads them with std::regex, whose
// matching of a long one overflows a connection's small stack). `end` is
// where the empty line starts.
std::string WithoutRange(const std::string& head, size_t end) {
    std::string out;
    size_t from = 0;
    while (from < end + 2) {
        const size_t lineEnd = head.find("\r\n", from) + 2;
        if (!StartsWithNoCase(head, from, "range:")) out.append(head, from, lineEnd - from);
        from = lineEnd;
    }
    out.append(head, from, std::string::npos);
    return out;
}

// A thread for each connection, started at once, up to a number of them;
// beyond it (or when no thread can be started) connections wait for the
// first thread that is done. Threads end with their connection.
class ConnectionThreads : public httplib::TaskQueue {
public:
    ConnectionThreads(size_t threads, size_t stackBytes) : m_max(threads), m_stackBytes(stackBytes) {}

    void enqueue(std::function<void()> fn) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_running < m_max) {
            ++m_running;
            lock.unlock();
            auto* job = new (std::nothrow) Job{this, std::move(fn)};
            if (job && Start(job)) return;
            if (job) fn = std::move(job->fn);
            delete job;
            lock.lock();
            --m_running;
            if (m_running == 0) {
                // nobody would take it: served here, the accept loop waits for it
                lock.unlock();
                Run(fn);
                return;
            }
        }
        m_waiting.push_back(std::move(fn));
    }

    void shutdown() override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_running == 0; });
    }

private:
    struct Job {
        ConnectionThreads* owner;
        std::function<void()> fn;
    };

    bool Start(Job* job) {
        pthread_attr_t attr;
        if (::pthread_attr_init(&attr) != 0) return false;
        ::pthread_attr_setstacksize(&attr, m_stackBytes);
        ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const bool started = ::pthread_create(&thread, &attr, &ConnectionThreads::Main, job) == 0;
        ::pthread_attr_destroy(&attr);
        return started;
    }

    static void* Main(void* arg) {
        std::unique_ptr<Job> job(static_cast<Job*>(arg));
        ConnectionThreads* self = job->owner;
        std::function<void()> fn = std::move(job->fn);
        job.reset();
        for (;;) {
            Run(fn);
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (self->m_waiting.empty()) {
                if (--self->m_running == 0) self->m_idle.notify_all();
                return nullptr;
            }
            fn = std::move(self->m_waiting.front());
            self->m_waiting.pop_front();
        }
    }

    static void Run(const std::function<void()>& fn) {
        try {
            fn();
        } catch (...) {
            // a connection's failure ends that connection only
        }
    }

    const size_t m_max;
    const size_t m_stackBytes;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_waiting;
    size_t m_running = 0;
};

// An answer written without cpp-httplib (and made at the start: a server
// out of memory can send it).
std::string PlainAnswer(const char* status, const std::string& body) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
const std::string kUnavailable =
    PlainAnswer("503 Service Unavailable", "The PlantUML server has no memory left for this request; ask again.\n");
const std::string kLineTooLong = PlainAnswer("414 URI Too Long", "The request line is too long.\n");
const std::string kHeadersTooLong =
    PlainAnswer("431 Request Header Fields Too Large", "The request headers are too long.\n");

void Answer(int sock, const std::string& answer) {
    pollfd fd{sock, POLLOUT, 0};
    if (::poll(&fd, 1, 1000) > 0) (void)!::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

const int kListenQueue = 1024;

// A socket closed with unread data sends a reset that can overtake the
// answer: for a request cut off, the server ends its side and reads (and drops)
// what the client still sends, for a moment, so that the client reads the 413.
void LetAnswerArrive(int sock) {
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(1000);
    char sink[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return;
        pollfd fd{sock, POLLIN, 0};
        if (::poll(&fd, 1, int(left)) <= 0) return;
        if (::recv(sock, sink, sizeof sink, 0) <= 0) return;
    }
}

// Request line and headers besides the body.
const size_t kHeadBytes = 64 * 1024;

using Head = GuardedHttpServer::ReadyConnection::Head;

// Connections wait here, all of them in one thread, until their request line
// and headers are in: a connection that is idle, or sends its head a byte now
// and then, holds a socket and a buffer but no thread, so that however many
// of them are open a request that comes whole is given a thread at once. A
// connection that sends nothing for `silentFor`, or whose head is not in by
// its deadline, is closed; when more than `atMost` wait, the one waiting
// longest is closed to make room.
class WaitingRoom {
public:
    using Ready = GuardedHttpServer::ReadyConnection;
    using Dispatch = std::function<void(Ready)>;

    WaitingRoom(std::chrono::milliseconds readRequest, std::chrono::milliseconds silentFor, size_t atMost,
                Dispatch dispatch)
        : m_readRequest(readRequest), m_silentFor(silentFor), m_atMost(std::max<size_t>(atMost, 1)),
          m_dispatch(std::move(dispatch)) {
        if (::pipe(m_wake) != 0) m_wake[0] = m_wake[1] = -1;
        for (const int fd : m_wake)
            if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { Loop(); });
    }
    ~WaitingRoom() { Stop(); }

    void Add(int sock) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_incoming.push_back(sock);
        }
        Wake();
    }

    // Closes the connections that wait and ends the thread.
    void Stop() {
        if (!m_thread.joinable()) return;
        m_stop = true;
        Wake();
        m_thread.join();
        for (const int fd : m_wake)
            if (fd >= 0) ::close(fd);
        m_wake[0] = m_wake[1] = -1;
    }

private:
    struct Waiting {
        int sock;
        Clock::time_point connected;
        std::string head;
    };

    void Wake() {
        if (m_wake[1] >= 0) (void)!::write(m_wake[1], "x", 1);
    }

    static void Close(int sock) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    Clock::time_point Deadline(const Waiting& w) const {
        return w.connected + (w.head.empty() ? std::min(m_silentFor, m_readRequest) : m_readRequest);
    }

    void TakeIncoming() {
        std::vector<int> incoming;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            incoming.swap(m_incoming);
        }
        const auto now = Clock::now();
        for (const int sock : incoming) {
            ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
            if (m_waiting.size() >= m_atMost) {
                // the oldest has waited longest: room for the newcomer
                Close(m_waiting.front().sock);
                m_waiting.erase(m_waiting.begin());
            }
            m_waiting.push_back(Waiting{sock, now, {}});
        }
    }

    // Reads what the connection has sent; true when it has left the room
    // (handed on or closed).
    bool Feed(Waiting& w) {
        char buf[4096];
        for (;;) {
            const size_t room = kHeadBytes - std::min(kHeadBytes, w.head.size());
            if (room == 0) {
                Hand(w, w.head.find("\r\n") == std::string::npos ? Head::LineTooLong : Head::HeadersTooLong);
                return true;
            }
            const ssize_t n = ::recv(w.sock, buf, std::min(sizeof buf, room), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            if (n <= 0) {
                Close(w.sock); // ended, or failed, before its head was in
                return true;
            }
            const size_t searchFrom = w.head.size() >= 3 ? w.head.size() - 3 : 0;
            w.head.append(buf, size_t(n));
            const size_t end = w.head.find("\r\n\r\n", searchFrom);
            if (end != std::string::npos) {
                const size_t received = w.head.size();
                w.head = WithoutRange(w.head, end);
                Hand(w, Head::Read, received);
                return true;
            }
        }
    }

    void Hand(Waiting& w, Head head, size_t received = 0) {
        ::fcntl(w.sock, F_SETFL, ::fcntl(w.sock, F_GETFL) & ~O_NONBLOCK);
        if (head != Head::Read) received = w.head.size();
        m_dispatch(Ready{w.sock, w.connected + m_readRequest, head, std::move(w.head), received});
    }

    void Loop() {
        std::vector<pollfd> fds;
        while (!m_stop) {
            TakeIncoming();
            auto next = Clock::now() + std::chrono::seconds(60);
            fds.clear();
            fds.push_back(pollfd{m_wake[0], POLLIN, 0});
            for (const Waiting& w : m_waiting) {
                fds.push_back(pollfd{w.sock, POLLIN, 0});
                next = std::min(next, Deadline(w));
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            const int n = ::poll(fds.data(), fds.size(), int(std::clamp<long long>(left + 1, 0, 60000)));
            if (n < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fds[0].revents & POLLIN) {
                char sink[256];
                while (::read(m_wake[0], sink, sizeof sink) > 0) {
                }
            }
            const auto now = Clock::now();
            std::vector<Waiting> kept;
            kept.reserve(m_waiting.size());
            for (size_t i = 0; i < m_waiting.size(); ++i) {
                Waiting& w = m_waiting[i];
                if (n > 0 && fds[i + 1].revents != 0 && Feed(w)) continue;
                if (now >= Deadline(w)) {
                    Close(w.sock);
                    continue;
                }
                kept.push_back(std::move(w));
            }
            m_waiting.swap(kept);
        }
        for (const Waiting& w : m_waiting) Close(w.sock);
        m_waiting.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const int sock : m_incoming) Close(sock);
        m_incoming.clear();
    }

    const std::chrono::milliseconds m_readRequest;
    const std::chrono::milliseconds m_silentFor;
    const size_t m_atMost;
    const Dispatch m_dispatch;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::vector<int> m_incoming;
    std::vector<Waiting> m_waiting; // the room's thread only
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// cpp-httplib's accept loop hands each connection to its task queue: here it
// goes straight into the waiting room, on the accept loop's own thread.
class AcceptQueue : public httplib::TaskQueue {
public:
    explicit AcceptQueue(std::function<void()> shutdown) : m_shutdown(std::move(shutdown)) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { m_shutdown(); }

private:
    std::function<void()> m_shutdown;
};

// More open sockets than the usual soft limit of 1024: the connections
// that wait must not keep a new one from being accepted.
void RaiseOpenFileLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    const rlim_t want = std::min<rlim_t>(lim.rlim_max, 65536);
    if (lim.rlim_cur < want) {
        lim.rlim_cur = want;
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
}

} // namespace

struct GuardedHttpServer::Connections {
    ConnectionThreads threads;
    WaitingRoom room;
    Connections(GuardedHttpServer* server, const Limits& limits)
        : threads(limits.connections, limits.stackBytes),
          room(limits.readRequest, limits.silent, limits.waiting,
               [this, server](WaitingRoom::Ready ready) {
                   auto shared = std::make_shared<WaitingRoom::Ready>(std::move(ready));
                   threads.enqueue([server, shared] { server->Serve(*shared); });
               }) {}
};

GuardedHttpServer::GuardedHttpServer(Limits limits) : m_limits(limits) {
    new_task_queue = [this] {
        m_connections = std::make_unique<Connections>(this, m_limits);
        return new AcceptQueue([this] {
            m_connections->room.Stop();
            m_connections->threads.shutdown();
        });
    };
    set_payload_max_length(m_limits.maxBody);
    set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        m_listening = sock;
    });
    // A body whose length was not declared (chunks, or up to the end of the
    // connection) is read only up to a little past the limit: the read fails there.
    const size_t maxBody = m_limits.maxBody;
    set_error_handler([maxBody](const httplib::Request&, httplib::Response& res) {
        if (t_bodyCut) TooLong(res, maxBody);
    });
}

GuardedHttpServer::~GuardedHttpServer() = default;

void GuardedHttpServer::PostBody(const std::string& pattern, BodyHandler handler) {
    const size_t maxBody = m_limits.maxBody;
    Post(pattern, [handler = std::move(handler), maxBody](const httplib::Request& req, httplib::Response& res) {
        // a body in chunks has been read up to a little past the limit
        if (req.body.size() > maxBody) TooLong(res, maxBody);
        else handler(req, req.body, res);
    });
}

int GuardedHttpServer::Bind(const std::string& host, int port) {
    RaiseOpenFileLimit();
    if (port == 0) port = bind_to_any_port(host);
    else if (!bind_to_port(host, port)) port = -1;
    // cpp-httplib listens with a queue of five; listening again deepens it
    if (port > 0 && m_listening != INVALID_SOCKET) ::listen(m_listening, kListenQueue);
    return port;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    m_connections->room.Add(sock);
    return true;
}

void GuardedHttpServer::Serve(const ReadyConnection& ready) {
    const int sock = ready.sock;
    t_bodyCut = false;
    // (chunks carry a few bytes of their own besides the body)
    const size_t atMost = kHeadBytes + m_limits.maxBody + m_limits.maxBody / 4;
    DeadlineStream stream(sock, ready.readUntil, m_limits.writeAnswer, atMost - std::min(atMost, ready.received));
    bool cut = false; // what the client still sends is not read
    try {
        bool closed = false;
        switch (ready.head) {
        case Head::Read:
            stream.SetHead(ready.bytes);
            process_request(stream, true, closed, nullptr);
            cut = t_bodyCut;
            break;
        case Head::LineTooLong:
            Answer(sock, kLineTooLong);
            cut = true;
            break;
        case Head::HeadersTooLong:
            Answer(sock, kHeadersTooLong);
            cut = true;
            break;
        }
    } catch (const std::bad_alloc&) {
        Answer(sock, kUnavailable);
    }
    if (cut) LetAnswerArrive(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}
