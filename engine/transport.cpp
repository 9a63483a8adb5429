/*
 * Maps the results of recv and send on one socket to IoResult, so callers see a status and a byte
 * count and need not read errno.
 */
#include "engine/transport.h"

#include <sys/socket.h>

#include <cerrno>

namespace orvalis::engine {

// The length must be above 0: recv also returns 0 for an empty buffer, which would read as End.
IoResult PlainTransport::Receive(uint8_t* buffer, std::size_t length) {
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer, length, 0);
        if (n > 0) return {IoResult::Status::Data, static_cast<std::size_t>(n)};
        if (n == 0) return {IoResult::Status::End, 0};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoResult::Status::Again, 0};
        return {IoResult::Status::Failed, 0};
    }
}

IoResult PlainTransport::Send(const uint8_t* data, std::size_t length) {
    if (length == 0) return {IoResult::Status::Data, 0};
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed raises SIGPIPE, which
        // by default ends the process; with it the call fails with EPIPE and gives Failed.
        const ssize_t n = ::send(socket_, data, length, MSG_NOSIGNAL);
        if (n >= 0) return {IoResult::Status::Data, static_cast<std::size_t>(n)};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoResult::Status::Again, 0};
        return {IoResult::Status::Failed, 0};
    }
}

}  // namespace orvalis::engine
