/*
 * Serves connections one at a time on a background thread that sleeps in poll on two descriptors,
 * the listener and a pipe. The constructor opens both, Start runs the thread, and Stop writes to
 * the pipe to end the wait, then joins.
 */
#include "support/accept_loop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvalis::testing {

AcceptLoop::AcceptLoop(const std::string& who) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left zero, so bind picks a free one and getsockname writes it back into address.
    socklen_t length = sizeof address;
    int pipeFds[2] = {-1, -1};
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error(who + " cannot listen");
    }
    if (::pipe(pipeFds) != 0) {
        ::close(listener_);
        throw std::runtime_error("pipe failed");
    }
    port_ = ntohs(address.sin_port);
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
}

AcceptLoop::~AcceptLoop() {
    Stop();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void AcceptLoop::Start(std::function<void(int fd)> serve) {
    thread_ = std::thread([this, serve = std::move(serve)] {
        while (!stopping_) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0) continue;
            // Checked before the listener, so a connection still queued when Stop writes is not
            // accepted.
            if (fds[1].revents) return;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            serve(fd);
        }
    });
}

void AcceptLoop::Stop() {
    // The first call alone writes and joins. The byte is never read, so the pipe stays readable
    // for a serve callback polling it.
    if (stopping_.exchange(true)) return;
    (void)!::write(wakeWrite_, "x", 1);
    if (thread_.joinable()) thread_.join();
}

}  // namespace orvalis::testing
