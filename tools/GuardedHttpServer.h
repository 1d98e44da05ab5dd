#pragma once
// The HTTP server of the local PlantUML server: cpp-httplib's, with one
// request per connection and a deadline for reading it. Connections wait
// for their request line and headers all together in one thread, holding no
// thread of their own: one that sends nothing for a few seconds is closed,
// one that sends its head a byte now and then is cut off at the deadline,
// and when very many wait the oldest is closed to make room. A connection
// whose head is in gets a thread of its own at once (up to a thousand of
// them, with small stacks) to read its body and be answered, so that idle or
// slow sockets cannot keep a drawing from being answered; the listening
// queue holds a thousand connections not yet taken. No connection reads more than a head of 64 KB (a longer one gets
// 414 or 431) and a little past the largest body, whatever its transfer
// encoding; a connection that finds no memory is answered with status 503
// and the server goes on. Route patterns are matched by std::regex, which
// takes stack for each character a repeat goes over: on these small stacks
// give them bounded repeats ("{0,64}"), or find long paths in a pre-routing
// handler.
#include <chrono>
#include <memory>
#include <httplib.h>

class GuardedHttpServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds readRequest{10000}; // from the connection to the last byte of the body
        std::chrono::milliseconds writeAnswer{30000}; // from the first byte of the answer to the last
        size_t connections = 1024;                    // served at once; more wait for one of them
        size_t stackBytes = 512 * 1024;               // of each connection's thread
        size_t maxBody = 8 * 1024 * 1024;             // bytes of a request body
        std::chrono::milliseconds silent{3000};       // a connection that sends nothing is closed after it
        size_t waiting = 16384;                       // connections whose head is not in yet
    };
    explicit GuardedHttpServer(Limits limits);
    ~GuardedHttpServer() override;

    // A POST handler that is given the body only when it holds no more than
    // `Limits::maxBody` bytes, whether its length was declared or it came in
    // chunks; a longer one is answered with status 413.
    using BodyHandler = std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>;
    void PostBody(const std::string& pattern, BodyHandler handler);

    // Binds to `host` at `port` (0: a free one) with a listening queue deep
    // enough for many clients connecting at once; the port, or -1.
    int Bind(const std::string& host, int port);

    struct ReadyConnection;

private:
    struct Connections;
    bool process_and_close_socket(socket_t sock) override;
    void Serve(const ReadyConnection& ready);

    Limits m_limits;
    socket_t m_listening = INVALID_SOCKET;
    std::unique_ptr<Connections> m_connections;
};
