/*
 * Runs a local HTTP server that stands in for an AI model service during tests. The constructor
 * binds cpp-httplib to a free loopback port and runs its accept loop on a separate thread. Each
 * request, on any method and path, is recorded and then answered by the next queued reply, else by
 * the handler, else by the fallback 404. The server thread and the test share Impl's state under
 * one mutex. answer and promptOf build and read provider-shaped JSON, and ClosedPort reserves a
 * loopback port that accepts no connections, for failure tests.
 */
#include "fakes/FakeModelService.h"

#include "platform/Json.h"

#include <QtGlobal>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Names of the connection-address headers that httplib adds to each request on the server side;
// serve drops them so the recorded headers hold only what the client sent.
bool bookkeeping(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

void keepLocalOffProxies() {
    for (const char* var : {"no_proxy", "NO_PROXY"}) {
        QByteArray value = qgetenv(var);
        if (value.split(',').contains("127.0.0.1")) continue;
        if (!value.isEmpty()) value += ',';
        qputenv(var, value + "127.0.0.1");
    }
}
} // namespace

// The mutex guards stopping, queue, handler, fallback and requests, which the server thread and
// the test thread both touch.
struct FakeModelService::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    bool listening = false;

    mutable std::mutex mutex;
    std::condition_variable wake; // cuts delays short when stopping
    bool stopping = false;
    // One-shot replies, used in FIFO order before the handler.
    std::deque<Reply> queue;
    Handler handler;
    Reply fallback{404, R"({"error":"no scripted answer"})"};
    QList<Request> requests;

    // Records the request before choosing a reply. The handler is copied under the lock and run
    // after it is released, so a handler may call enqueue or requests without locking the
    // non-recursive mutex twice.
    void serve(const httplib::Request& in, httplib::Response& out) {
        Request rec;
        rec.method = QByteArray::fromStdString(in.method);
        rec.path = QByteArray::fromStdString(in.path);
        rec.target = QByteArray::fromStdString(in.target);
        rec.body = QByteArray::fromStdString(in.body);
        for (const auto& [name, value] : in.headers)
            if (!bookkeeping(name))
                rec.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        Reply reply;
        Handler h;
        {
            std::lock_guard lock(mutex);
            requests.append(rec);
            if (!queue.empty()) {
                reply = queue.front();
                queue.pop_front();
            } else if (handler) {
                h = handler;
            } else {
                reply = fallback;
            }
        }
        if (h) reply = h(rec);
        // The wait releases the mutex while it sleeps, and its predicate ends the delay at once
        // when stop sets stopping.
        if (reply.delayMs > 0) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping; });
        }
        out.status = reply.status;
        out.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }

    // stopping is set under the lock before notify_all, so a delayed reply cannot miss the
    // wake-up. A second call finds the thread already joined and only clears listening, so close
    // followed by the destructor is fine.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // When binding failed no thread was started, so server.stop is skipped as well.
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
        listening = false;
    }
};

// Header names are compared ignoring case, as HTTP treats them.
bool FakeModelService::Request::hasHeader(const QByteArray& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Returns the first match; a missing header gives an empty array, which header alone cannot tell
// from an empty value, so use hasHeader for that.
QByteArray FakeModelService::Request::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// Every method is routed to serve with the pattern ".*". A keep-alive count of 1 lets each
// connection carry a single request.
FakeModelService::FakeModelService() : d(std::make_unique<Impl>()) {
    keepLocalOffProxies();
    auto route = [this](const httplib::Request& in, httplib::Response& out) { d->serve(in, out); };
    d->server.Get(".*", route);
    d->server.Post(".*", route);
    d->server.Put(".*", route);
    d->server.Patch(".*", route);
    d->server.Delete(".*", route);
    d->server.Options(".*", route);
    d->server.set_keep_alive_max_count(1);
    // bind_to_any_port picks a free port. A result of zero or less leaves no thread running, and
    // isListening stays false.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0) return;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() only works once the accept loop runs
    for (int i = 0; i < 500 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d->listening = d->server.is_running();
}

FakeModelService::~FakeModelService() {
    d->stop();
}

bool FakeModelService::isListening() const {
    return d->listening;
}
int FakeModelService::port() const {
    return d->port;
}

QString FakeModelService::url(const QString& aPath) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port) + aPath;
}

void FakeModelService::enqueue(const Reply& aReply) {
    std::lock_guard lock(d->mutex);
    d->queue.push_back(aReply);
}

int FakeModelService::pendingReplies() const {
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->queue.size());
}

// The handler is consulted only while the reply queue is empty.
void FakeModelService::setHandler(Handler aHandler) {
    std::lock_guard lock(d->mutex);
    d->handler = std::move(aHandler);
}

void FakeModelService::setFallback(const Reply& aReply) {
    std::lock_guard lock(d->mutex);
    d->fallback = aReply;
}

// Returns a copy taken under the lock, so it stays unchanged by later requests.
QList<FakeModelService::Request> FakeModelService::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int FakeModelService::requestCount() const {
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->requests.size());
}

FakeModelService::Request FakeModelService::lastRequest() const {
    std::lock_guard lock(d->mutex);
    // Returns a default Request when nothing has been recorded.
    return d->requests.isEmpty() ? Request() : d->requests.last();
}

void FakeModelService::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

void FakeModelService::close() {
    d->stop();
}

// Builds a minimal successful reply in the shape each provider returns, with aText as its only
// content; compatible providers reuse the OpenAI chat completion shape.
FakeModelService::Reply FakeModelService::answer(TAIProvider aProv, const QString& aText) {
    const std::string text = aText.toStdString();
    JsonValue body;
    switch (aProv) {
    case aiAnthropic:
        body = JsonValue{{"id", "msg_1"},
                         {"type", "message"},
                         {"role", "assistant"},
                         {"content", JsonValue::array({JsonValue{{"type", "text"}, {"text", text}}})},
                         {"stop_reason", "end_turn"}};
        break;
    case aiGemini: {
        JsonValue content{{"parts", JsonValue::array({JsonValue{{"text", text}}})}, {"role", "model"}};
        body = JsonValue{
            {"candidates", JsonValue::array({JsonValue{{"content", content}, {"finishReason", "STOP"}}})}};
        break;
    }
    case aiOpenAI:
    case aiCompatible: {
        JsonValue message{{"role", "assistant"}, {"content", text}};
        body = JsonValue{
            {"id", "chatcmpl-1"},
            {"object", "chat.completion"},
            {"choices",
             JsonValue::array({JsonValue{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}})}};
        break;
    }
    }
    return Reply::json(QByteArray::fromStdString(Json::dumpUtf8(body)));
}

// Reads the text of the first message, or for Gemini the first part of the first content. Any
// exception from parsing or from a missing key yields an empty string.
QString FakeModelService::promptOf(TAIProvider aProv, const Request& aRequest) {
    try {
        const JsonValue body = Json::parse(
            std::string_view(aRequest.body.constData(), static_cast<size_t>(aRequest.body.size())));
        if (aProv == aiGemini) return Json::asStr(body.at("contents").at(0).at("parts").at(0).at("text"));
        return Json::asStr(body.at("messages").at(0).at("content"));
    } catch (const std::exception&) {
        return {};
    }
}

// Port 0 lets the kernel choose a free loopback port, which getsockname then reads back. The
// socket is bound but never listens, so connections to url are refused for as long as this object
// holds it.
ClosedPort::ClosedPort() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

ClosedPort::~ClosedPort() {
    // Closing the socket releases the reserved port.
    if (m_fd >= 0) ::close(m_fd);
}

QString ClosedPort::url(const QString& aPath) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + aPath;
}
