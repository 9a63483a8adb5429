// The stages of a connection between its TCP connect and its HTTP request (connection_stage.h):
// which a download runs, in which order, and what the connection does with each verdict.
//   SOCKS proxy (ProxyType 2 or 3):             SOCKS grant [-> TLS]
//   any other proxy, https:                     CONNECT tunnel -> TLS
//   direct, https:                              TLS
//   direct or HTTP proxy, http:                 none: the request goes out at once
#include "engine/connect_tunnel.h"
#include "engine/data_connection.h"
#include "engine/failure_codes.h"
#include "engine/mdl_data_connection.h"
#include "engine/proxy_settings.h"
#include "engine/socket_event_source.h"
#include "engine/socks_handshake.h"
#include "engine/socks_stage.h"
#include "engine/tls_stage.h"
#include "engine/tls_transport.h"
#include "engine/transport.h"
#include "engine/tunnel_stage.h"

namespace orvalis::engine {

void DataConnection::BuildStages() {
    stages_.Clear();
    const bool socks = proxyType_ == 2 || proxyType_ == 3;
    if (socks) {
        stages_.Add(std::make_unique<SocksStage>(
            [this] {
                ProxySettings proxy;
                proxy.ProxyType = proxyType_;
                proxy.ProxyHostname = proxyHostname_;
                proxy.ProxyPort = proxyPort_;
                proxy.ProxyUsername = proxyUsername_;
                proxy.ProxyPassword = proxyPassword_;
                proxy.ProxyUseRemoteDNS = proxyUseRemoteDNS_;
                proxy.ProxyAuthentication = proxyAuthentication_;
                // The origin's address was looked up before the connect (never here, on the
                // loop's time); none means it could not be, which the handshake refuses with
                // failure 8.
                return std::make_unique<SocksHandshake>(
                    proxy, hostname_, port_, [address = tcp_.OriginAddress()](const std::string&) { return address; });
            },
            [this](int32_t method) { proxyAuthentication_ = method; }));
    }
    if (!secure_) return;
    // Any proxy that is not SOCKS is asked for a tunnel: the TLS stream must reach the origin.
    if (proxyType_ != 0 && !socks)
        stages_.Add(std::make_unique<TunnelStage>(
            [this] { return TunnelTarget{hostname_, port_, proxyUsername_, proxyPassword_}; }));
    stages_.Add(std::make_unique<TlsStage>([this](std::string& reason) {
        return TlsTransport::Create(socketHandle_, hostname_, port_, caFile_, reason);
    }));
}

bool DataConnection::StagePending() const { return stages_.Pending(); }

void DataConnection::StageStep(int32_t message) {
    ConnectionStage& stage = stages_.Current();
    ActOnStage(message == kCanRead ? stage.OnCanRead(*this) : stage.OnCanSend(*this));
}

void DataConnection::ActOnStage(StageVerdict verdict) {
    while (verdict.kind == StageVerdict::Kind::Done) {
        if (!stages_.Advance()) {
            RequestStep();
            return;
        }
        verdict = stages_.Current().OnCanSend(*this);
    }
    if (verdict.kind == StageVerdict::Kind::Failed) FailStage(verdict);
}

void DataConnection::FailStage(const StageVerdict& verdict) {
    if (!verdict.reason.empty()) failureReason_ = verdict.reason;
    if (verdict.keepsConnected)
        CloseAndFail(verdict.failure);
    else
        EndWithFailure(verdict.failure);
}

std::optional<StageVerdict> DataConnection::StageClosedEarly() const {
    if (abortRequested_ || !StagePending()) return std::nullopt;
    StageVerdict verdict = stages_.Current().OnClosedBeforeDone();
    if (verdict.kind != StageVerdict::Kind::Failed) return std::nullopt;
    return verdict;
}

// ---------------------------------------------------------------- what a stage may use

long DataConnection::SendBytes(std::span<const uint8_t> bytes) { return SendData(bytes); }

IoResult DataConnection::ReceiveBytes(uint8_t* buffer, std::size_t length) {
    return stream_.Receive(buffer, length);
}

void DataConnection::NoteReadFailure() { readFailed_ = true; }

void DataConnection::WantSendNotice() { mdlDataConnection::WantSendNotice(socketHandle_); }

bool DataConnection::SocketOpen() const { return stream_.IsOpen(); }

bool DataConnection::Aborting() const { return abortRequested_; }

void DataConnection::UseSecureTransport(std::unique_ptr<TlsTransport> tls) {
    stream_.UseTls(std::move(tls));
}

TlsTransport* DataConnection::SecureTransport() const { return stream_.Tls(); }

void DataConnection::NoteSecureSession(const std::string& protocol, bool resumed) {
    secureProtocol_ = protocol;
    secureResumed_ = resumed;
}

}  // namespace orvalis::engine
