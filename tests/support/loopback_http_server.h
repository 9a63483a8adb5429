#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (or another loopback address) and a free port, for tests that need a real web page
// served over a real socket. Each connection gets one response and is closed
// (Connection: close, RFC 9112 section 9.6). Runs on its own threads, so the test's main loop
// stays free for the window under test.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvalis::testing {

struct HttpResource {
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    int status = 200;
    std::string extraHeaders;  // each ended by CR LF
    // The Authorization value the resource asks for ("Basic dTpw"); a request without it gets
    // 401 with a Basic challenge (RFC 7235 section 3.1). "" asks for none.
    std::string login;

    static HttpResource Page(std::string html) { return {"text/html; charset=utf-8", std::move(html), 200, "", ""}; }
    static HttpResource Of(std::string type, std::string body) { return {std::move(type), std::move(body), 200, "", ""}; }
};

class LoopbackHttpServer {
public:
    // Listens on `address`, a loopback address such as "127.0.0.2" (the whole 127/8 is local).
    explicit LoopbackHttpServer(const std::string& address = "127.0.0.1");
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Serve(const std::string& path, HttpResource resource);
    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    // The request targets received so far, in order.
    std::vector<std::string> Requests() const;
    // The value of the Cookie header field of each request for `target` so far, in order ("" for
    // a request that sent none).
    std::vector<std::string> CookiesSent(const std::string& target) const;
    // The value of header field `name` (any case) of each request for `target` so far, in
    // order ("" for a request that sent none).
    std::vector<std::string> FieldSent(const std::string& target, const std::string& name) const;

    // A loopback port on which nothing listens (bound, then closed), for refused connections.
    static int RefusedPort();

private:
    void AcceptLoop();
    void Answer(int fd);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::string address_;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::map<std::string, HttpResource> resources_;
    std::vector<std::string> requests_;
    std::vector<std::string> heads_;  // the whole head of each request, beside requests_
    std::vector<std::thread> workers_;
};

}  // namespace orvalis::testing
