// https in the connection: TLS to the origin server in front of the HTTP/1.0 exchange, and,
// through an HTTP proxy, the CONNECT tunnel in front of TLS. While the tunnel or the TLS
// handshake is pending, "can send" and "can read" run these steps instead of the request step
// and the read loop; once the handshake is done the request goes out through the TLS stream
// and every later step (header, delivery, close processing, events) is the one http uses.
#include "engine/connect_tunnel.h"
#include "engine/data_connection.h"
#include "engine/failure_codes.h"
#include "engine/http_request.h"
#include "engine/mdl_data_connection.h"
#include "engine/tls_transport.h"
#include "engine/transport.h"

namespace orvalis::engine {

namespace {
constexpr std::size_t kTunnelReadSize = 4096;
}  // namespace

bool DataConnection::TunnelPending() const {
    // Any proxy that is not SOCKS is asked for a tunnel: the TLS stream must reach the origin.
    return secure_ && proxyType_ != 0 && proxyType_ != 2 && proxyType_ != 3 && !tunnelOpen_;
}

bool DataConnection::SecureHandshakePending() const {
    return secure_ && !HandshakePending() && !TunnelPending() && (!tls_ || !tls_->HandshakeDone());
}

void DataConnection::StartStream() {
    if (secure_)
        SecureStep();
    else
        RequestStep();
}

void DataConnection::TunnelSendStep() {
    if (tunnelSent_) return;  // one CONNECT per connection; its answer is awaited
    tunnelSent_ = true;
    tunnelReply_ = std::make_unique<ConnectReplyReader>();
    if (SendData(BuildConnectRequest(hostname_, port_, proxyUsername_, proxyPassword_)) == -1)
        EndWithFailure(kProxyUnreachable);
}

void DataConnection::TunnelReplyStep() {
    if (abortRequested_ || !socketOpen_ || !transport_) return;
    if (!tunnelReply_) {
        // Bytes from a proxy that was asked nothing: no HTTP proxy speaks first.
        EndWithFailure(kProxyUnreachable);
        return;
    }
    uint8_t buffer[kTunnelReadSize];
    for (;;) {
        const IoResult read = transport_->Receive(buffer, sizeof buffer);
        if (read.status == IoResult::Status::Again) return;
        if (read.status != IoResult::Status::Data) {
            failureReason_ = "the proxy closed the connection before it answered CONNECT";
            EndWithFailure(kProxyUnreachable);
            return;
        }
        const auto verdict = tunnelReply_->Feed({reinterpret_cast<const char*>(buffer), read.bytes});
        switch (verdict) {
            case ConnectReplyReader::Verdict::NeedMore:
                continue;
            case ConnectReplyReader::Verdict::Granted:
                tunnelOpen_ = true;
                tunnelReply_.reset();
                SecureStep();
                return;
            case ConnectReplyReader::Verdict::Refused:
                failureReason_ = tunnelReply_->StatusLine();  // kept for the owner to show
                if (tunnelReply_->StatusCode() == kProxyLoginWanted) failureReason_ += ProxyLoginHint(proxyUsername_);
                EndWithFailure(kProxyUnreachable);
                return;
            case ConnectReplyReader::Verdict::Malformed:
                failureReason_ = "the proxy's answer to CONNECT cannot be read";
                EndWithFailure(kProxyUnreachable);
                return;
        }
    }
}

void DataConnection::SecureStep() {
    if (abortRequested_ || !socketOpen_) return;
    if (!tls_) {
        std::string reason;
        std::unique_ptr<TlsTransport> tls = TlsTransport::Create(socketHandle_, hostname_, port_, caFile_, reason);
        if (!tls) {
            FailSecure(reason);
            return;
        }
        tls_ = tls.get();
        transport_ = std::move(tls);
    }
    if (tls_->HandshakeDone()) return;  // the request went out when it completed
    switch (tls_->Handshake()) {
        case TlsTransport::Step::Done:
            secureProtocol_ = tls_->Version();
            secureResumed_ = tls_->Resumed();
            RequestStep();
            return;
        case TlsTransport::Step::WantRead:
            return;  // the server's next flight comes as "can read"
        case TlsTransport::Step::WantWrite:
            mdlDataConnection::WantSendNotice(socketHandle_);
            return;
        case TlsTransport::Step::Failed:
            FailSecure(tls_->FailureReason());
            return;
    }
}

void DataConnection::FailSecure(const std::string& reason) {
    // No fallback to an unverified or plain connection: the download ends here, its socket
    // and file closed, and the owner learns why.
    failureReason_ = reason;
    EndWithFailure(kSecureConnectionFailed);
}

}  // namespace orvalis::engine
