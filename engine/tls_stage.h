#pragma once
// The TLS handshake with the origin server (tls_transport.h) as the last stage before the HTTP
// exchange: once it is done the stream is TLS and the request goes out through it. No
// fallback to an unverified or plain connection: a failed handshake ends the download.
#include <functional>
#include <memory>
#include <string>

#include "engine/connection_stage.h"

namespace orvalis::engine {

class TlsStage final : public ConnectionStage {
public:
    // `makeTls` runs at the stage's first step (the server's name and the trusted
    // certificates as they stand then); nullptr with `reason` set when TLS cannot start.
    explicit TlsStage(std::function<std::unique_ptr<TlsTransport>(std::string& reason)> makeTls);

    StageVerdict OnCanSend(StageLink& link) override { return Step(link); }
    StageVerdict OnCanRead(StageLink& link) override { return Step(link); }
    StageVerdict OnSendFailed() const override;
    StageVerdict OnClosedBeforeDone() const override;

private:
    StageVerdict Step(StageLink& link);

    std::function<std::unique_ptr<TlsTransport>(std::string&)> makeTls_;
    bool started_ = false;
};

}  // namespace orvalis::engine
