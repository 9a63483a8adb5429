/*
 * Plays prepared scripts to clients that connect, so a test can decide byte by byte how a server
 * behaves or misbehaves. loop_ hands over each connection, Play walks through its steps, and the
 * requests read on the way are collected under a mutex for the test. The waits for the socket also
 * watch a wake pipe, which lets the destructor end a script that is stuck.
 */
#include "support/scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace orvalis::testing {

ScriptedPeer::ScriptedPeer(std::vector<PeerScript> scripts) : scripts_(std::move(scripts)) {
    if (scripts_.empty()) throw std::invalid_argument("a scripted peer needs a script");
    loop_.Start([this](int fd) {
        const int index = connections_++;
        // With two scripts, connections 0, 1 and 2 play scripts 0, 1 and 1: the last one repeats.
        // The check for an empty list keeps size() - 1 from wrapping around.
        Play(fd, scripts_[std::min<std::size_t>(static_cast<std::size_t>(index), scripts_.size() - 1)]);
    });
}

// Stops the loop before the members go, because its callback uses the scripts and the request
// list.
ScriptedPeer::~ScriptedPeer() { loop_.Stop(); }

std::string ScriptedPeer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(loop_.Port()) + path;
}

std::vector<std::string> ScriptedPeer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

namespace {
// Waits for `fd` to become ready, or for the wake pipe; false when the peer should stop.
bool Wait(int fd, short events, int wake) {
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, 200);
        // The wake pipe is looked at first, so a stop wins over a ready socket. A timeout or an
        // interrupted poll just goes round again; there is no overall limit.
        if (fds[1].revents) return false;
        if (ready > 0) return true;
    }
}

bool SendAll(int fd, const char* data, std::size_t length, int wake) {
    while (length > 0) {
        if (!Wait(fd, POLLOUT, wake)) return false;
        // Without blocking, a full send buffer leads back to Wait, where a stop is noticed.
        // MSG_NOSIGNAL turns a client that has gone into an error instead of a SIGPIPE that would
        // kill the test.
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}
}  // namespace

void ScriptedPeer::Play(int fd, const PeerScript& script) {
    // Without Nagle's algorithm the single bytes of Dribble are not held back and merged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool open = true;
    for (const PeerStep& step : script) {
        if (!open || loop_.Stopping()) break;
        switch (step.kind) {
            case PeerStep::Kind::ReadRequest: {
                std::string request;
                char buffer[4096];
                // Reads to the blank line after the headers; body bytes that arrive with them are
                // kept. If the client closes early, the partial or even empty text is still
                // recorded and the script goes on.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    if (!Wait(fd, POLLIN, loop_.WakeFd())) break;
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    request.append(buffer, static_cast<std::size_t>(n));
                }
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
                break;
            }
            case PeerStep::Kind::Send:
                open = SendAll(fd, step.bytes.data(), step.bytes.size(), loop_.WakeFd());
                break;
            case PeerStep::Kind::Dribble:
                for (char c : step.bytes) {
                    // This break leaves only the byte loop; `open` then ends the script before its
                    // next step.
                    if (!(open = SendAll(fd, &c, 1, loop_.WakeFd()))) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
                }
                break;
            case PeerStep::Kind::SendForever:
                while (open && !loop_.Stopping()) open = SendAll(fd, step.bytes.data(), step.bytes.size(), loop_.WakeFd());
                break;
            case PeerStep::Kind::Pause:
                // The sleep does not watch the wake pipe, so a stop takes effect after the pause.
                std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
                break;
            case PeerStep::Kind::Close:
                ::close(fd);
                open = false;
                break;
            case PeerStep::Kind::Reset: {
                // Lingering for zero seconds makes close send a reset instead of an orderly end.
                const linger abortive{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                ::close(fd);
                open = false;
                break;
            }
            case PeerStep::Kind::WaitForClose: {
                char buffer[4096];
                // Discards what arrives until the client closes, an error occurs or the peer is
                // stopped.
                while (Wait(fd, POLLIN, loop_.WakeFd()) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                break;
            }
        }
    }
    // Close and Reset have cleared `open`, as a second close could hit a new connection that was
    // given the same number.
    if (open) ::close(fd);
}

}  // namespace orvalis::testing
