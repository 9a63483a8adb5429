#pragma once
// The SOCKS4, SOCKS4a or SOCKS5 grant (socks_handshake.h) as a stage of a connection to the
// proxy: each message goes out once, from the step that made it, and no more than a reply's
// own length is read, so the origin server's answer behind it stays for the HTTP reader.
#include <functional>
#include <memory>
#include <optional>

#include "engine/connection_stage.h"

namespace orvalis::engine {

class SocksHandshake;

class SocksStage final : public ConnectionStage {
public:
    // `makeHandshake` runs at the stage's first step, so the handshake is made from the
    // settings as they stand then; `methodChosen` hears the SOCKS5 proxy's choice of method.
    SocksStage(std::function<std::unique_ptr<SocksHandshake>()> makeHandshake,
               std::function<void(int32_t method)> methodChosen);
    ~SocksStage() override;

    StageVerdict OnCanSend(StageLink& link) override;
    StageVerdict OnCanRead(StageLink& link) override;
    StageVerdict OnSendFailed() const override;
    StageVerdict OnClosedBeforeDone() const override { return StageVerdict::Wait(); }

private:
    StageVerdict Send(StageLink& link, const std::vector<uint8_t>& message) const;
    static StageVerdict Refuse(int32_t why);

    std::function<std::unique_ptr<SocksHandshake>()> makeHandshake_;
    std::function<void(int32_t)> methodChosen_;
    std::unique_ptr<SocksHandshake> handshake_;
};

}  // namespace orvalis::engine
