#pragma once
// A loopback TCP peer that plays a script on each connection it accepts, in a thread of its
// own, for the faults a real server does not produce on demand: a header dribbled byte by
// byte, a close or a reset in the middle of a body, endless redirects, an endless header.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/accept_loop.h"

namespace orvalis::testing {

// What the peer does on one connection.
struct PeerStep {
    enum class Kind {
        ReadRequest,   // read until the blank line ending the request; record it
        Send,          // send `bytes` at once
        Dribble,       // send `bytes` one byte per write, pausing `pauseMs` between them
        SendForever,   // send `bytes` again and again until the client closes
        Pause,         // wait `pauseMs`
        Close,         // close gracefully (FIN)
        Reset,         // close with a reset (RST)
        WaitForClose,  // read until the client closes
    };
    Kind kind;
    std::string bytes;
    int pauseMs = 0;
};

using PeerScript = std::vector<PeerStep>;

class ScriptedPeer {
public:
    // Connection n plays scripts[n]; connections past the last play the last script again.
    explicit ScriptedPeer(std::vector<PeerScript> scripts);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int Port() const { return loop_.Port(); }
    std::string Url(const std::string& path) const;
    std::vector<std::string> Requests() const;
    int Connections() const { return connections_.load(); }

    // Step helpers.
    static PeerStep ReadRequest() { return {PeerStep::Kind::ReadRequest, "", 0}; }
    static PeerStep Send(std::string bytes) { return {PeerStep::Kind::Send, std::move(bytes), 0}; }
    static PeerStep Dribble(std::string bytes, int pauseMs = 1) { return {PeerStep::Kind::Dribble, std::move(bytes), pauseMs}; }
    static PeerStep SendForever(std::string bytes) { return {PeerStep::Kind::SendForever, std::move(bytes), 0}; }
    static PeerStep Pause(int ms) { return {PeerStep::Kind::Pause, "", ms}; }
    static PeerStep Close() { return {PeerStep::Kind::Close, "", 0}; }
    static PeerStep Reset() { return {PeerStep::Kind::Reset, "", 0}; }
    static PeerStep WaitForClose() { return {PeerStep::Kind::WaitForClose, "", 0}; }

private:
    void Play(int fd, const PeerScript& script);

    std::vector<PeerScript> scripts_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    AcceptLoop loop_{"scripted peer"};  // last: its thread uses the members above
};

}  // namespace orvalis::testing
