/*
 * Answers HTTP requests from a table of resources that the test fills while the server runs. One
 * thread accepts connections and starts a worker for each, which reads the request head, logs it,
 * looks up the target and sends a single response. The mutex guards the table and the two request
 * logs shared by the workers and the test's thread. A byte written to a pipe ends the accepting
 * thread, and the destructor then waits for the workers.
 */
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace orvalis::testing {

namespace {

// Binding to port 0 makes the kernel choose a free port, which getsockname reads back into `port`.
// The socket already listens on return, so clients can connect before the accepting thread runs.
int ListenOnLoopback(int& port, const std::string& address = "127.0.0.1") {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) std::abort();
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) std::abort();
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(const std::string& address) : address_(address) {
    listener_ = ListenOnLoopback(port_, address_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) std::abort();
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The order matters: once the acceptor has been joined, workers_ can no longer grow and is walked
// without the lock. The descriptors are closed last, because the acceptor polls them until it
// ends.
LoopbackHttpServer::~LoopbackHttpServer() {
    char c = 'x';
    (void)!::write(wake_[1], &c, 1);
    acceptor_.join();
    for (auto& w : workers_) w.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LoopbackHttpServer::Serve(const std::string& path, HttpResource resource) {
    std::lock_guard lock(mutex_);
    resources_[path] = std::move(resource);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://" + address_ + ":" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> LoopbackHttpServer::CookiesSent(const std::string& target) const {
    // A client sends one Cookie field (RFC 6265 section 5.4).
    return FieldSent(target, "cookie");
}

namespace {
// The value of the first field `name` of a request head; field names are case-insensitive
// (RFC 9110 section 5.1).
std::string FieldValue(const std::string& head, const std::string& name) {
    const std::string prefix = name + ":";
    // Starting at the first CR LF skips the request line. For the line "Cookie: a=1" and the name
    // "cookie" the prefix is 7 characters long, the blank after it is skipped and "a=1" is
    // returned.
    for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        std::size_t end = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        if (line.size() >= prefix.size() && strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) == 0) {
            std::size_t start = line.find_first_not_of(" \t", prefix.size());
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    return "";
}
}  // namespace

std::vector<std::string> LoopbackHttpServer::FieldSent(const std::string& target, const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> sent;
    // Both lists are appended to under one lock, so index i means the same request in each.
    for (std::size_t i = 0; i < requests_.size(); ++i)
        if (requests_[i] == target) sent.push_back(FieldValue(heads_[i], name));
    return sent;
}

int LoopbackHttpServer::RefusedPort() {
    int port = 0;
    int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}

void LoopbackHttpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] { Answer(fd); });
    }
}

void LoopbackHttpServer::Answer(int fd) {
    // The request head ends with an empty line (RFC 9112 section 2.1); the tests send no body.
    std::string head;
    char buf[4096];
    // The head may come in pieces, so the whole of it is searched after each read; an end mark
    // split between two reads is still found.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        // Ten seconds of silence end the reading, as does a closed connection; what has come by
        // then is still logged and answered.
        if (::poll(&p, 1, 10000) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
    }
    std::string target;
    auto sp1 = head.find(' ');
    auto sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
    // The target lies between the first two spaces: "GET /a?b=1 HTTP/1.1" gives "/a?b=1", so a
    // query is part of the key to look up. Without two spaces it stays empty.
    if (sp2 != std::string::npos) target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    HttpResource res{"text/plain", "not found", 404, "", ""};
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(target);
        heads_.push_back(head.substr(0, head.find("\r\n\r\n")));
        // Copied under the lock, so a slow client does not hold up Serve, and a later Serve does
        // not change a reply under way.
        if (auto it = resources_.find(target); it != resources_.end()) res = it->second;
    }
    if (!res.login.empty() && FieldValue(head, "authorization") != res.login)
        res = {"text/plain", "login wanted", 401, "WWW-Authenticate: Basic realm=\"test\"\r\n", ""};
    std::string reply = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n" +
                        "Content-Type: " + res.contentType + "\r\n" +
                        "Content-Length: " + std::to_string(res.body.size()) + "\r\n" +
                        "Cache-Control: no-store\r\nConnection: close\r\n" + res.extraHeaders + "\r\n" + res.body;
    std::size_t done = 0;
    while (done < reply.size()) {
        // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error here instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes.
    pollfd p{fd, POLLIN, 0};
    // Reads until the client closes or is silent for 2 seconds; closing a socket with unread input
    // can reset the connection and lose the end of the reply.
    while (::poll(&p, 1, 2000) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    ::close(fd);
}

}  // namespace orvalis::testing
