#pragma once
// A TCP peer on a 127.0.0.1 port that plays a fixed script, for what real servers will not do
// on demand: a proxy that answers one byte per write, refuses, picks a method nobody offered,
// or sends its last reply and the origin's HTTP reply in one write. It serves one connection
// on a thread of its own and records what it received.
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvalis::testing {

class ScriptedProxyPeer {
public:
    struct Step {
        enum class Kind { Expect, ExpectHeader, Send, Trickle, Close };
        Kind kind;
        std::size_t count = 0;  // Expect: bytes to read
        std::string bytes;      // Send, Trickle: bytes to write
    };
    // Reads exactly `count` bytes.
    static Step Expect(std::size_t count) { return {Step::Kind::Expect, count, {}}; }
    // Reads up to and including the first empty line (an HTTP request header).
    static Step ExpectHeader() { return {Step::Kind::ExpectHeader, 0, {}}; }
    // Writes the bytes in one call.
    static Step Send(std::string bytes) { return {Step::Kind::Send, 0, std::move(bytes)}; }
    // Writes the bytes one per call with Nagle off and a short pause between, so the other
    // side normally sees them in separate reads (it must cope either way).
    static Step Trickle(std::string bytes) { return {Step::Kind::Trickle, 0, std::move(bytes)}; }
    // Closes the connection (the script ends there).
    static Step Close() { return {Step::Kind::Close, 0, {}}; }

    // Listens at once; the script runs when the first client connects. After the last step
    // the connection is closed.
    explicit ScriptedProxyPeer(std::vector<Step> script);
    ~ScriptedProxyPeer();
    ScriptedProxyPeer(const ScriptedProxyPeer&) = delete;
    ScriptedProxyPeer& operator=(const ScriptedProxyPeer&) = delete;

    int Port() const { return port_; }
    // Waits for the script to end (or the client to go) and gives what each Expect and
    // ExpectHeader step read, in order.
    std::vector<std::string> Received();
    // True when every step ran as written (the client sent all that was expected).
    bool Completed();

private:
    void Run();

    std::vector<Step> script_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_;
    bool completed_ = false;
};

}  // namespace orvalis::testing
