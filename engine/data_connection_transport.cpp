// The transport of a connection: the one place where the HTTP steps and the proxy steps put
// bytes into and take bytes out of the connection's byte stream, a plain socket or TLS over
// it (transport.h). Everything above these three is the same for http and https.
#include "engine/data_connection.h"
#include "engine/socket_io.h"
#include "engine/transport.h"

namespace orvalis::engine {

long DataConnection::TransportSend(const uint8_t* data, std::size_t length, bool* wouldBlock) {
    if (wouldBlock) *wouldBlock = false;
    if (!transport_) return -1;
    const IoResult sent = transport_->Send(data, length);
    if (sent.status == IoResult::Status::Data) return static_cast<long>(sent.bytes);
    if (sent.status == IoResult::Status::Again && wouldBlock) *wouldBlock = true;
    return -1;
}

long DataConnection::TransportReceive(uint8_t* buffer, std::size_t length, bool* wouldBlock) {
    if (wouldBlock) *wouldBlock = false;
    if (!transport_) return -1;
    const IoResult read = transport_->Receive(buffer, length);
    switch (read.status) {
        case IoResult::Status::Data:
            return static_cast<long>(read.bytes);
        case IoResult::Status::End:
            return 0;
        case IoResult::Status::Truncated:
            // The end of a TLS stream without close_notify: an end, but no proof that the body
            // is whole.
            truncated_ = true;
            return 0;
        case IoResult::Status::Again:
            if (wouldBlock) *wouldBlock = true;
            return -1;
        case IoResult::Status::Failed:
            break;
    }
    return -1;
}

int64_t DataConnection::TransportWaiting() const {
    if (!socketOpen_) return 0;
    // Bytes in the socket, and bytes the TLS layer has taken from it already.
    return BytesWaiting(socketHandle_) + static_cast<int64_t>(transport_ ? transport_->BufferedInput() : 0);
}

}  // namespace orvalis::engine
