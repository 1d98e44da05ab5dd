#pragma once
// The HTTP server of the local PlantUML server: cpp-httplib's, with one
// request per connection and a deadline for reading it. A client that sends
// its request line, headers or body a byte now and then is cut off at the
// deadline, and there are workers enough for many such clients at once, so
// that idle or slow sockets cannot keep a drawing from being answered.
#include <chrono>
#include <httplib.h>

class GuardedHttpServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds readRequest{10000}; // from the connection to the last byte of the body
        std::chrono::milliseconds writeAnswer{30000}; // from the first byte of the answer to the last
        size_t workers = 64;
    };
    explicit GuardedHttpServer(Limits limits);

private:
    bool process_and_close_socket(socket_t sock) override;

    Limits m_limits;
};
