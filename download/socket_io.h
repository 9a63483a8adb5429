#pragma once
// IPv4 stream sockets for downloads: host resolution, the connect with its time limit, and
// the one-call send.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvalis::download {

// How long a connect may wait for a host that does not answer.
inline constexpr int kConnectTimeoutMs = 10000;

// The IPv4 address (network byte order, as a 32-bit value) of a dotted address, read as
// inet_addr reads it, or else of the first address a name lookup gives; -1 (all bits set)
// when there is none, so 255.255.255.255 cannot be told from a failure and is refused.
int32_t ResolveHost(const std::string& host);

// SO_LINGER with the given on-flag and seconds, read back afterwards; 0, or -1 on failure.
int32_t SetLinger(int socket, bool on, int seconds);

// A TCP socket connected to host:port, non-blocking, lingering on with 0 seconds (a close
// drops it at once); -1 when resolving, opening, the linger option or the connect fails, or
// the host does not answer within `timeoutMs`.
int OpenConnectedSocket(const std::string& host, int32_t port, int timeoutMs = kConnectTimeoutMs);

// Hands all bytes to one send call; the bytes taken, -1 on failure, or 0 when there are no
// bytes. `wouldBlock` tells a -1 that only means "no room now".
long SendData(int socket, const void* data, std::size_t length, bool* wouldBlock = nullptr);

}  // namespace orvalis::download
