#pragma once
// The byte stream of a download's connection: its socket, subscribed to the notifications,
// read and written as it stands or through TLS once the TLS stage made it so (transport.h).
// Every byte the stages and the HTTP steps send or receive passes here, so http and https
// share everything above it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/transport.h"

namespace orvalis::engine {

class TlsTransport;

class ConnectionStream {
public:
    ConnectionStream() = default;
    ~ConnectionStream() { Close(); }
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // Takes a connected socket that is subscribed to the notifications.
    void Open(int socket);
    // Unsubscribes and closes the socket; a TLS stream says close_notify before it goes.
    void Close();
    bool IsOpen() const { return open_; }
    void Shutdown(int how);
    // The socket's pending error (SO_ERROR): a reset, say; 0 when there is none.
    int PendingError() const;

    // TLS over the socket from now on.
    void UseTls(std::unique_ptr<TlsTransport> tls);
    TlsTransport* Tls() const { return tls_; }
    int Socket() const { return socket_; }

    // Hands the bytes over in one call; what finds no room is kept and goes out at the next
    // "can send" (Flush). The bytes taken now, or -1 when the stream cannot take them at all.
    long Send(std::span<const uint8_t> bytes);
    bool HasUnsent() const { return !unsent_.empty(); }
    // Sends what was kept; false when that fails.
    bool Flush();
    void DropUnsent() { unsent_.clear(); }

    // Reads as the stream stands (no socket: Failed).
    IoResult Receive(uint8_t* buffer, std::size_t length);
    // Bytes that wait: in the socket, and those the TLS layer has taken from it already.
    int64_t Waiting() const;
    // Received bytes held here that the socket no longer shows (TLS records read ahead).
    std::size_t BufferedInput() const;

private:
    int socket_ = -1;
    bool open_ = false;
    std::unique_ptr<Transport> transport_;
    TlsTransport* tls_ = nullptr;  // transport_, while it is TLS
    std::string unsent_;           // bytes the socket had no room for yet
};

}  // namespace orvalis::engine
