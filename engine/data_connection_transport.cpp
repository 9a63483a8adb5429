// Reading the connection's stream for the HTTP steps: what the stream says of its end (a TLS
// stream cut short without close_notify) is kept for close processing.
#include "engine/data_connection.h"
#include "engine/transport.h"

namespace orvalis::engine {

long DataConnection::TransportReceive(uint8_t* buffer, std::size_t length, bool* wouldBlock) {
    if (wouldBlock) *wouldBlock = false;
    const IoResult read = stream_.Receive(buffer, length);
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

}  // namespace orvalis::engine
