/*
 * Opens non-blocking IPv4 TCP connections and sends bytes on them. OpenConnectedSocket resolves
 * the host, sets the linger option, starts the connect and waits for its outcome within a limit;
 * the caller then owns the descriptor. SendData works on such a socket and may take only part of
 * the data. Failures come back as -1.
 */
#include "download/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvalis::download {

int32_t ResolveHost(const std::string& host) {
    // c_str() would end at an embedded NUL, and a shorter, different name would be looked up.
    if (host.find('\0') != std::string::npos) return -1;
    const in_addr_t dotted = ::inet_addr(host.c_str());
    if (dotted != INADDR_NONE) return static_cast<int32_t>(dotted);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return -1;
    int32_t address = -1;
    if (found->ai_family == AF_INET && found->ai_addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in in;
        std::memcpy(&in, found->ai_addr, sizeof in);
        address = static_cast<int32_t>(in.sin_addr.s_addr);
    }
    ::freeaddrinfo(found);
    return address;
}

int32_t SetLinger(int socket, bool on, int seconds) {
    linger value{on ? 1 : 0, seconds};
    if (::setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) return -1;
    socklen_t length = sizeof value;
    if (::getsockopt(socket, SOL_SOCKET, SO_LINGER, &value, &length) != 0) return -1;
    return 0;
}

namespace {
// Returns 0 once the pending connect has succeeded, -1 on error or timeout.
int WaitForConnect(int fd, int timeoutMs) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;  // a signal: wait the whole time again
        if (ready <= 0) return -1;
        // A failed connect also makes the socket ready, so SO_ERROR has to tell success from a
        // refusal.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
        return 0;
    }
}
}  // namespace

int OpenConnectedSocket(const std::string& host, int32_t port, int timeoutMs) {
    if (port < 1 || port > 65535) return -1;
    const int32_t address = ResolveHost(host);
    if (address == -1) return -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = static_cast<in_addr_t>(address);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) return -1;
    if (SetLinger(fd, true, 0) != 0) {
        ::close(fd);
        return -1;
    }
    // The connect is waited for here, on the caller's thread, but never longer than the limit:
    // a host that drops packets would otherwise hold the loop for minutes.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        // A non-blocking connect normally reports EINPROGRESS, which means it is still under way;
        // any other error is final.
        if (errno != EINPROGRESS || WaitForConnect(fd, timeoutMs) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

long SendData(int socket, const void* data, std::size_t length, bool* wouldBlock) {
    if (wouldBlock) *wouldBlock = false;
    if (length == 0) return 0;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE,
        // which would by default end the process. The count may be below length, and the caller
        // must send the rest.
        const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<long>(sent);
        if (errno == EINTR) continue;
        if (wouldBlock) *wouldBlock = (errno == EAGAIN || errno == EWOULDBLOCK);
        return -1;
    }
}

}  // namespace orvalis::download
