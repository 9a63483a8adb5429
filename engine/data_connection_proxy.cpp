// The SOCKS handshakes in the connection. While one is pending (ProxyType 2 or 3 and no grant
// yet), "can send" runs ProxySendStep and "can read" runs ProxyReplyStep instead of the HTTP
// request and the read loop. The handshake itself (messages, replies, failure codes) is the
// state machine of socks_handshake.h; this file moves its bytes and turns its verdicts into
// the connection's events. Once the proxy grants the connection the HTTP request goes out as
// for a direct connection. An HTTP proxy (ProxyType 1) has no handshake.
#include <algorithm>
#include <vector>

#include "engine/data_connection.h"
#include "engine/download_file.h"
#include "engine/failure_codes.h"
#include "engine/proxy_settings.h"
#include "engine/socks_handshake.h"

namespace orvalis::engine {

bool DataConnection::HandshakePending() const {
    return (proxyType_ == 2 || proxyType_ == 3) && !handshakeDone_;
}

void DataConnection::ProxySendStep() {
    if (!handshake_) {
        // Made from the settings as they stand at this connection's first step.
        ProxySettings proxy;
        proxy.ProxyType = proxyType_;
        proxy.ProxyHostname = proxyHostname_;
        proxy.ProxyPort = proxyPort_;
        proxy.ProxyUsername = proxyUsername_;
        proxy.ProxyPassword = proxyPassword_;
        proxy.ProxyUseRemoteDNS = proxyUseRemoteDNS_;
        proxy.ProxyAuthentication = proxyAuthentication_;
        // The origin's address was looked up before the connect (never here, on the loop's
        // time); none means it could not be, which the handshake refuses with failure 8.
        handshake_ = std::make_unique<SocksHandshake>(
            proxy, hostname_, port_, [address = originAddress_](const std::string&) { return address; });
    }
    // Each message goes out once, from the step that made it; a later "can send" while a
    // reply is awaited has nothing to send.
    if (handshake_->CurrentState() != SocksHandshake::State::NotStarted) return;
    const HandshakeAction action = handshake_->Start();
    if (action.kind == HandshakeAction::Kind::Failed) {
        FailHandshake(action.failure);
        return;
    }
    if (action.kind == HandshakeAction::Kind::Send) SendProxyMessage(action.message);
}

void DataConnection::ProxyReplyStep() {
    if (!socketOpen_) return;
    const std::size_t wanted = handshake_ ? handshake_->BytesWanted() : 0;
    if (wanted == 0) {
        // Bytes from a proxy that was asked nothing (yet): no SOCKS proxy speaks first.
        FailHandshake(kProxyRefused);
        return;
    }
    // No more than the reply's own length is read, so nothing of the origin server's
    // answer behind it is taken for the handshake.
    std::vector<uint8_t> buffer(std::min<std::size_t>(wanted, static_cast<std::size_t>(packetSize_)));
    bool wouldBlock = false;
    const long n = TransportReceive(buffer.data(), buffer.size(), &wouldBlock);
    if (n < 1) {
        if (n < 0 && !wouldBlock) readFailed_ = true;
        return;
    }
    const HandshakeAction action = handshake_->OnReply({buffer.data(), static_cast<std::size_t>(n)});
    socks5Step_ = handshake_->Socks5Step();
    // The proxy's choice is offered first at the next download.
    if (const std::optional<int32_t> method = handshake_->ChosenMethod()) proxyAuthentication_ = *method;
    switch (action.kind) {
        case HandshakeAction::Kind::NeedMore:
            return;
        case HandshakeAction::Kind::Send:
            SendProxyMessage(action.message);
            return;
        case HandshakeAction::Kind::Granted:
            handshakeDone_ = true;
            StartStream();  // the request, or first the TLS handshake with the origin
            return;
        case HandshakeAction::Kind::Failed:
            FailHandshake(action.failure);
            return;
    }
}

void DataConnection::SendProxyMessage(const std::vector<uint8_t>& message) {
    if (SendData(std::span<const uint8_t>(message)) == -1) FailHandshake(kProxyUnreachable);
}

void DataConnection::FailHandshake(int32_t why) {
    // Nothing more can come of this connection: the socket and the file are closed at once
    // (a later FetchURL or Disconnect finds nothing left open). IsConnected stays as it was;
    // the end is the failure event itself.
    CloseAndFail(why);
}

}  // namespace orvalis::engine
