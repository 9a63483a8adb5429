#pragma once
// A listening socket on 127.0.0.1 (a port the system picks) and one thread that accepts its
// connections one after another, for the scripted peers. Stop() (or the destructor) wakes the
// thread wherever it waits and joins it.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace orvalis::testing {

class AcceptLoop {
public:
    // Listens at once; throws std::runtime_error naming `who` when it cannot.
    explicit AcceptLoop(const std::string& who);
    ~AcceptLoop();
    AcceptLoop(const AcceptLoop&) = delete;
    AcceptLoop& operator=(const AcceptLoop&) = delete;

    // Starts the thread; it hands each accepted connection to `serve`, which closes it.
    void Start(std::function<void(int fd)> serve);
    // Ends the thread (idempotent). An owner whose `serve` uses its other members calls this
    // first in its destructor.
    void Stop();

    int Port() const { return port_; }
    // Readable once Stop() has begun: a connection's waits poll it beside their socket.
    int WakeFd() const { return wakeRead_; }
    bool Stopping() const { return stopping_; }

private:
    int listener_ = -1;
    int port_ = 0;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace orvalis::testing
