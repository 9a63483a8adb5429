#pragma once
// The byte stream under a download: a plain TCP socket, or TLS over it. The HTTP steps (the
// request, the header step, delivery, close processing) read and write only through this
// seam, so an https download shares every one of them with an http download.
//
// A transport never owns its socket: the connection closes the socket itself (unsubscribing
// it from the notifications first), after the transport is gone.
#include <cstddef>
#include <cstdint>

namespace orvalis::engine {

struct IoResult {
    enum class Status {
        Data,       // `bytes` bytes were read or taken
        Again,      // nothing now; the socket's next notification brings more
        End,        // the peer ended the stream properly (FIN; for TLS a close_notify alert)
        Truncated,  // TLS only: the socket closed without close_notify (RFC 8446 section 6.1)
        Failed,     // a reset, a socket error, or a TLS record that does not decrypt
    };
    Status status = Status::Again;
    std::size_t bytes = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // Up to `length` bytes into `buffer`.
    virtual IoResult Receive(uint8_t* buffer, std::size_t length) = 0;
    // Hands bytes to the stream; Data with the number taken (maybe fewer than `length`), or
    // Again when there is no room now (a later "can send" notification is asked for then).
    virtual IoResult Send(const uint8_t* data, std::size_t length) = 0;
    // Bytes this side already holds that the socket no longer shows as waiting (TLS records
    // read ahead and decrypted data not yet taken). They count as "data waits" for the
    // notifications, or they would wait for a socket event that never comes.
    virtual std::size_t BufferedInput() const = 0;
};

// A plain TCP socket, read and written as it stands.
class PlainTransport final : public Transport {
public:
    explicit PlainTransport(int socket) : socket_(socket) {}
    IoResult Receive(uint8_t* buffer, std::size_t length) override;
    IoResult Send(const uint8_t* data, std::size_t length) override;
    std::size_t BufferedInput() const override { return 0; }

private:
    int socket_;
};

}  // namespace orvalis::engine
