#include "engine/socks_stage.h"

#include <algorithm>
#include <vector>

#include "engine/failure_codes.h"
#include "engine/socks_handshake.h"

namespace orvalis::engine {

SocksStage::SocksStage(std::function<std::unique_ptr<SocksHandshake>()> makeHandshake,
                       std::function<void(int32_t method)> methodChosen)
    : makeHandshake_(std::move(makeHandshake)), methodChosen_(std::move(methodChosen)) {}

SocksStage::~SocksStage() = default;

StageVerdict SocksStage::Refuse(int32_t why) {
    // Nothing more can come of this connection: its socket and file close at once, while
    // IsConnected stays as it was; the end is the failure event itself.
    return StageVerdict::Fail(why, "", /*keepsConnected=*/true);
}

StageVerdict SocksStage::OnSendFailed() const { return Refuse(kProxyUnreachable); }

StageVerdict SocksStage::Send(StageLink& link, const std::vector<uint8_t>& message) const {
    if (link.SendBytes(message) == -1) return Refuse(kProxyUnreachable);
    return StageVerdict::Wait();
}

StageVerdict SocksStage::OnCanSend(StageLink& link) {
    if (!handshake_) handshake_ = makeHandshake_();
    // A later "can send" while a reply is awaited has nothing to send.
    if (handshake_->CurrentState() != SocksHandshake::State::NotStarted) return StageVerdict::Wait();
    const HandshakeAction action = handshake_->Start();
    if (action.kind == HandshakeAction::Kind::Failed) return Refuse(action.failure);
    if (action.kind == HandshakeAction::Kind::Send) return Send(link, action.message);
    return StageVerdict::Wait();
}

StageVerdict SocksStage::OnCanRead(StageLink& link) {
    if (!link.SocketOpen()) return StageVerdict::Wait();
    const std::size_t wanted = handshake_ ? handshake_->BytesWanted() : 0;
    // Bytes from a proxy that was asked nothing (yet): no SOCKS proxy speaks first.
    if (wanted == 0) return Refuse(kProxyRefused);
    std::vector<uint8_t> buffer(std::min<std::size_t>(wanted, static_cast<std::size_t>(link.ReadLimit())));
    const IoResult read = link.ReceiveBytes(buffer.data(), buffer.size());
    if (read.status == IoResult::Status::Failed) link.NoteReadFailure();
    if (read.status != IoResult::Status::Data || read.bytes == 0) return StageVerdict::Wait();
    const HandshakeAction action = handshake_->OnReply({buffer.data(), read.bytes});
    // The proxy's choice is offered first at the next download.
    if (const std::optional<int32_t> method = handshake_->ChosenMethod()) methodChosen_(*method);
    switch (action.kind) {
        case HandshakeAction::Kind::NeedMore:
            return StageVerdict::Wait();
        case HandshakeAction::Kind::Send:
            return Send(link, action.message);
        case HandshakeAction::Kind::Granted:
            return StageVerdict::Finish();
        case HandshakeAction::Kind::Failed:
            break;
    }
    return Refuse(action.failure);
}

}  // namespace orvalis::engine
