#include "engine/connection_stream.h"

#include <sys/socket.h>

#include "engine/mdl_data_connection.h"
#include "engine/socket_io.h"
#include "engine/tls_transport.h"

namespace orvalis::engine {

void ConnectionStream::Open(int socket) {
    Close();
    socket_ = socket;
    open_ = true;
    transport_ = std::make_unique<PlainTransport>(socket);
}

void ConnectionStream::Close() {
    tls_ = nullptr;
    transport_.reset();  // before the socket goes: a TLS stream writes its close_notify
    if (open_) mdlDataConnection::CloseSocket(socket_);
    open_ = false;
}

void ConnectionStream::Shutdown(int how) {
    if (open_) ::shutdown(socket_, how);
}

int ConnectionStream::PendingError() const {
    int error = 0;
    socklen_t length = sizeof error;
    if (!open_ || ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return 0;
    return error;
}

void ConnectionStream::UseTls(std::unique_ptr<TlsTransport> tls) {
    tls_ = tls.get();
    transport_ = std::move(tls);
}

long ConnectionStream::Send(std::span<const uint8_t> bytes) {
    if (!open_) return -1;
    if (bytes.empty()) return 0;
    if (!transport_) return -1;
    const IoResult sent = transport_->Send(bytes.data(), bytes.size());
    if (sent.status != IoResult::Status::Data && sent.status != IoResult::Status::Again) return -1;
    const std::size_t taken = sent.status == IoResult::Status::Data ? sent.bytes : 0;
    if (taken < bytes.size()) {
        // What the socket had no room for goes out at the next "can send" notification, so a
        // request is never cut short.
        unsent_.append(reinterpret_cast<const char*>(bytes.data()) + taken, bytes.size() - taken);
        mdlDataConnection::WantSendNotice(socket_);
    }
    return static_cast<long>(taken);
}

bool ConnectionStream::Flush() {
    std::string rest;
    rest.swap(unsent_);
    return Send({reinterpret_cast<const uint8_t*>(rest.data()), rest.size()}) != -1;
}

IoResult ConnectionStream::Receive(uint8_t* buffer, std::size_t length) {
    if (!transport_) return {IoResult::Status::Failed, 0};
    return transport_->Receive(buffer, length);
}

int64_t ConnectionStream::Waiting() const {
    if (!open_) return 0;
    return BytesWaiting(socket_) + static_cast<int64_t>(BufferedInput());
}

std::size_t ConnectionStream::BufferedInput() const { return transport_ ? transport_->BufferedInput() : 0; }

}  // namespace orvalis::engine
