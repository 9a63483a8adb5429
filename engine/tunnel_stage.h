#pragma once
// An HTTP proxy's CONNECT tunnel (connect_tunnel.h) as a stage in front of TLS: one CONNECT
// per connection, then the proxy's answer read until it grants the tunnel or refuses it.
#include <functional>
#include <memory>
#include <string>

#include "engine/connection_stage.h"

namespace orvalis::engine {

class ConnectReplyReader;

// Where the tunnel goes, and the proxy's login.
struct TunnelTarget {
    std::string host;
    int32_t port = 0;
    std::string proxyUser;
    std::string proxyPass;
};

class TunnelStage final : public ConnectionStage {
public:
    // `target` is asked at the stage's first step: the settings as they stand then.
    explicit TunnelStage(std::function<TunnelTarget()> target);
    ~TunnelStage() override;

    StageVerdict OnCanSend(StageLink& link) override;
    StageVerdict OnCanRead(StageLink& link) override;
    StageVerdict OnSendFailed() const override;
    StageVerdict OnClosedBeforeDone() const override;

private:
    StageVerdict Judge(int verdict) const;

    std::function<TunnelTarget()> targetNow_;
    TunnelTarget target_;
    bool sent_ = false;
    std::unique_ptr<ConnectReplyReader> reply_;
};

}  // namespace orvalis::engine
