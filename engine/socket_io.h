#pragma once
// The plain TCP calls of a download connection: the linger option, one-call send and receive,
// and what waits to be read. Connecting is connector.h.
#include <cstddef>
#include <cstdint>

namespace orvalis::engine {

// SO_LINGER with the given on-flag and seconds, read back afterwards; 0, or -1 on failure.
int32_t SetLinger(int socket, bool on, int seconds);

// Hands all bytes to one send call; the bytes taken, -1 on failure, or 0 when there are no
// bytes. `wouldBlock` tells a -1 that only means "no room now".
long SendData(int socket, const void* data, std::size_t length, bool* wouldBlock = nullptr);

// One receive call: the bytes received, 0 at the end of the stream, -1 on failure or when
// nothing waits (`wouldBlock` tells which).
long ReceiveData(int socket, void* buffer, std::size_t length, bool* wouldBlock = nullptr);

// Bytes received and not read yet; 0 when that cannot be told.
int64_t BytesWaiting(int socket);

}  // namespace orvalis::engine
