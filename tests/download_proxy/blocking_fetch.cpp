#include "download_proxy/blocking_fetch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "download/socks_handshake.h"

namespace orvalis::testing {

namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        timeval limit{30, 0};  // a hung peer fails the test instead of hanging it
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Connect(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // The whole message, or false.
    bool Send(const void* data, std::size_t size) {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a write to a
            // closed peer into an error instead of a SIGPIPE that would end the test process.
            const ssize_t sent = ::send(fd_, bytes, size, MSG_NOSIGNAL);
            if (sent < 0) return false;
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }
    // Bytes received, 0 at end of stream, kTimedOut or -1 on error.
    ssize_t Receive(void* buffer, std::size_t size) {
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        // recv reports an expired SO_RCVTIMEO this way, so a silent peer can be told from a broken
        // connection.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kTimedOut;
        return n;
    }

private:
    int fd_;
};

std::string Request(const download::ProxySettings& proxy, const std::string& host, int port,
                    const std::string& path) {
    // The request line carries the absolute address for every proxy type, direct connections
    // included.
    std::string r = "GET http://" + host + ":" + std::to_string(port) + path + " HTTP/1.0\r\n";
    r += "Accept: */*\r\nUser-Agent: Tolvane Download Class\r\nHost: " + host + "\r\n";
    if (proxy.ProxyType == 1) r += "Proxy-Connection: Keep-Alive\r\n";
    r += "Pragma: no-cache\r\nCache-Control: no-cache\r\n\r\n";
    return r;
}

}  // namespace

FetchResult FetchThroughProxy(int proxyPort, const download::ProxySettings& proxy, const std::string& host,
                              int port, const std::string& path) {
    FetchResult result;
    Socket socket;
    // The socket goes to loopback in either case; host only reaches the handshake and the request
    // text.
    if (!socket.Connect(proxy.ProxyType == 0 ? port : proxyPort)) {
        result.failure = proxy.ProxyType == 0 ? 5 : 7;
        return result;
    }

    if (proxy.ProxyType == 2 || proxy.ProxyType == 3) {
        download::SocksHandshake handshake(proxy, host, port);
        download::HandshakeAction action = handshake.Start();  // send step
        while (true) {
            using Kind = download::HandshakeAction::Kind;
            // Recorded before the outcome is looked at, so a refused handshake still reports its
            // method.
            result.chosenMethod = handshake.ChosenMethod();
            if (action.kind == Kind::Failed) {
                result.failure = action.failure;
                return result;
            }
            if (action.kind == Kind::Granted) break;
            // Any other kind of action sends nothing and goes on to read more.
            if (action.kind == Kind::Send && !socket.Send(action.message.data(), action.message.size())) {
                result.failure = 7;
                return result;
            }
            // reply step: never more than the reply being awaited
            std::vector<uint8_t> buffer(handshake.BytesWanted());
            // Bytes beyond the handshake reply stay in the socket for the HTTP reply loop below.
            const ssize_t n = socket.Receive(buffer.data(), buffer.size());
            if (n <= 0) {
                result.failure = n == kTimedOut ? kTimedOut : kClosedEarly;
                return result;
            }
            action = handshake.OnReply(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        }
    }

    result.request = Request(proxy, host, port, path);
    if (!socket.Send(result.request.data(), result.request.size())) {
        result.failure = 3;
        return result;
    }
    std::string reply;
    char buffer[16384];
    while (true) {
        const ssize_t n = socket.Receive(buffer, sizeof buffer);
        // What arrived before the timeout is still split and returned with the failure.
        if (n == kTimedOut) {
            result.failure = kTimedOut;
            break;
        }
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = reply.find("\r\n\r\n");
    if (end == std::string::npos) {
        result.header = reply;
        return result;
    }
    // The blank line stays with the header: for "HTTP/1.0 200 OK\r\n\r\nhi" end is 15, the header
    // is 19 bytes and the body is "hi".
    result.header = reply.substr(0, end + 4);
    result.body = reply.substr(end + 4);
    return result;
}

}  // namespace orvalis::testing
