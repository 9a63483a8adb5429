#include "engine/socket_io.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

namespace orvalis::engine {

int32_t SetLinger(int socket, bool on, int seconds) {
    linger value{on ? 1 : 0, seconds};
    if (::setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) return -1;
    socklen_t length = sizeof value;
    if (::getsockopt(socket, SOL_SOCKET, SO_LINGER, &value, &length) != 0) return -1;
    return 0;
}

long SendData(int socket, const void* data, std::size_t length, bool* wouldBlock) {
    if (wouldBlock) *wouldBlock = false;
    if (length == 0) return 0;
    for (;;) {
        const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<long>(sent);
        if (errno == EINTR) continue;
        if (wouldBlock) *wouldBlock = (errno == EAGAIN || errno == EWOULDBLOCK);
        return -1;
    }
}

long ReceiveData(int socket, void* buffer, std::size_t length, bool* wouldBlock) {
    if (wouldBlock) *wouldBlock = false;
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, length, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (wouldBlock) *wouldBlock = (errno == EAGAIN || errno == EWOULDBLOCK);
        return -1;
    }
}

int64_t BytesWaiting(int socket) {
    int waiting = 0;
    if (::ioctl(socket, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return waiting;
}

}  // namespace orvalis::engine
