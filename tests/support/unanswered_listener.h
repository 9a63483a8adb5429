#pragma once
// A listener on 127.0.0.1 whose accept queue is full: it drops further connection attempts
// unanswered, as a host that does not answer does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace orvalis::testing {

class UnansweredListener {
public:
    UnansweredListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        listening_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) == 0 &&
                     ::listen(listener_, 0) == 0 &&
                     ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) == 0;
        if (!listening_) return;
        std::vector<pollfd> waiting;
        for (int i = 0; i < 4; ++i) {
            const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
            fillers_.push_back(f);
            waiting.push_back({f, POLLOUT, 0});
        }
        // The queue is full once a filler's connection is made (it is writable); the others'
        // attempts then wait unanswered, as the connections under test will.
        listening_ = ::poll(waiting.data(), waiting.size(), 5000) > 0;
    }
    ~UnansweredListener() {
        for (int f : fillers_) ::close(f);
        ::close(listener_);
    }
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    bool Listening() const { return listening_; }
    int Port() const { return ntohs(address_.sin_port); }

private:
    int listener_ = -1;
    sockaddr_in address_{};
    bool listening_ = false;
    std::vector<int> fillers_;
};

}  // namespace orvalis::testing
