// The transport of a connection: the one place where bytes go into and come out of its
// socket. Plain TCP here; a transport that encrypts would wrap these three and nothing else.
#include "download/data_connection.h"
#include "download/socket_io.h"

namespace orvalis::download {

long DataConnection::TransportSend(const uint8_t* data, std::size_t length, bool* wouldBlock) {
    return download::SendData(socketHandle_, data, length, wouldBlock);
}

long DataConnection::TransportReceive(uint8_t* buffer, std::size_t length, bool* wouldBlock) {
    return ReceiveData(socketHandle_, buffer, length, wouldBlock);
}

int64_t DataConnection::TransportWaiting() const {
    return socketOpen_ ? BytesWaiting(socketHandle_) : 0;
}

}  // namespace orvalis::download
