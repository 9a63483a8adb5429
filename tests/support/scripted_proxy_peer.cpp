/*
 * Listens on a loopback port the kernel picks, then plays the step list over a single accepted
 * connection in a background thread. The constructor sets up the listener before it starts that
 * thread, so a client may connect as soon as the object exists. Run gathers what arrives and notes
 * whether the script got through; the two result methods join the thread first, so they block
 * until it is over.
 */
#include "support/scripted_proxy_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orvalis::testing {

namespace {

constexpr int kWaitMs = 30000;  // a client that never comes or stalls ends the script
constexpr auto kTricklePause = std::chrono::milliseconds(2);

// True when the next accept or recv will not block, which includes a client that has closed: recv
// then returns 0. A timeout or a poll error gives false.
bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kWaitMs) == 1;
}

// send may take just part of the data, so this loops until nothing is left. MSG_NOSIGNAL turns a
// write to a closed connection into a false return instead of a SIGPIPE that would end the test
// program.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ScriptedProxyPeer::ScriptedProxyPeer(std::vector<Step> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address still holds port 0, which lets the kernel choose; getsockname reads the choice
    // back. If a call fails, port_ stays 0 and Run returns at once.
    if (listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { Run(); });
}

// Joins before closing, so the descriptor number cannot be reused while Run still polls it.
ScriptedProxyPeer::~ScriptedProxyPeer() {
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);  // wakes a thread still waiting
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void ScriptedProxyPeer::Run() {
    if (port_ == 0 || !WaitReadable(listener_)) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool ok = true;
    for (const Step& step : script_) {
        // Close leaves ok true, so a script that gets here counts as completed.
        if (!ok || step.kind == Step::Kind::Close) break;
        switch (step.kind) {
            case Step::Kind::Expect:
            case Step::Kind::ExpectHeader: {
                std::string got;
                char c = 0;
                while (ok) {
                    if (step.kind == Step::Kind::Expect && got.size() == step.count) break;
                    if (step.kind == Step::Kind::ExpectHeader && got.ends_with("\r\n\r\n")) break;
                    // One byte at a time: nothing after the expected bytes is taken.
                    ok = WaitReadable(fd) && ::recv(fd, &c, 1, 0) == 1;
                    if (ok) got.push_back(c);
                }
                // Recorded even when the client went early: Expect(4) cut off after two bytes adds
                // those two, and completed_ ends false.
                std::lock_guard lock(mutex_);
                received_.push_back(got);
                break;
            }
            case Step::Kind::Send:
                ok = WriteAll(fd, step.bytes.data(), step.bytes.size());
                break;
            case Step::Kind::Trickle:
                for (std::size_t i = 0; ok && i < step.bytes.size(); ++i) {
                    if (i > 0) std::this_thread::sleep_for(kTricklePause);
                    ok = WriteAll(fd, &step.bytes[i], 1);
                }
                break;
            case Step::Kind::Close: break;
        }
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    completed_ = ok;
}

// With no client at all this waits up to kWaitMs and returns an empty list. A later call finds the
// thread already joined.
std::vector<std::string> ScriptedProxyPeer::Received() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return received_;
}

bool ScriptedProxyPeer::Completed() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return completed_;
}

}  // namespace orvalis::testing
