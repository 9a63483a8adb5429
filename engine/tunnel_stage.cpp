/*
 * Sends one CONNECT request to a proxy and reads its answer, returning a verdict at each event.
 * OnCanSend has to come first: it fetches the target, creates the reply reader and sends the
 * request. OnCanRead then feeds the received bytes to that reader until it decides, and Judge
 * turns the decision into Finish or Fail. The members sent_ and reply_ carry the progress from one
 * event to the next.
 */
#include "engine/tunnel_stage.h"

#include "engine/connect_tunnel.h"
#include "engine/failure_codes.h"
#include "engine/http_request.h"

namespace orvalis::engine {

namespace {
constexpr std::size_t kTunnelReadSize = 4096;
constexpr const char* kClosedBeforeAnswer = "the proxy closed the connection before it answered CONNECT";
}  // namespace

TunnelStage::TunnelStage(std::function<TunnelTarget()> target) : targetNow_(std::move(target)) {}

// Defined here because the header only declares ConnectReplyReader, and unique_ptr cannot delete
// an incomplete type.
TunnelStage::~TunnelStage() = default;

StageVerdict TunnelStage::OnSendFailed() const {
    return StageVerdict::Fail(kProxyUnreachable, "", /*keepsConnected=*/true);
}

StageVerdict TunnelStage::OnClosedBeforeDone() const { return StageVerdict::Fail(kProxyUnreachable, kClosedBeforeAnswer); }

StageVerdict TunnelStage::OnCanSend(StageLink& link) {
    if (sent_) return StageVerdict::Wait();  // its answer is awaited
    // Set before anything is sent, so a further can-send event never issues a second CONNECT, even
    // if this attempt fails.
    sent_ = true;
    target_ = targetNow_();
    reply_ = std::make_unique<ConnectReplyReader>();
    const std::string request = BuildConnectRequest(target_.host, target_.port, target_.proxyUser, target_.proxyPass);
    if (link.SendBytes({reinterpret_cast<const uint8_t*>(request.data()), request.size()}) == -1)
        return StageVerdict::Fail(kProxyUnreachable);
    return StageVerdict::Wait();
}

StageVerdict TunnelStage::OnCanRead(StageLink& link) {
    if (link.Aborting() || !link.SocketOpen()) return StageVerdict::Wait();
    // Bytes from a proxy that was asked nothing: no HTTP proxy speaks first.
    if (!reply_) return StageVerdict::Fail(kProxyUnreachable);
    uint8_t buffer[kTunnelReadSize];
    for (;;) {
        const IoResult read = link.ReceiveBytes(buffer, sizeof buffer);
        // The loop drains what has arrived; the same reader goes on at the next event, so an
        // answer may come in pieces.
        if (read.status == IoResult::Status::Again) return StageVerdict::Wait();
        // End, Truncated and Failed all land here and give the same reason.
        if (read.status != IoResult::Status::Data) return StageVerdict::Fail(kProxyUnreachable, kClosedBeforeAnswer);
        const auto verdict = reply_->Feed({reinterpret_cast<const char*>(buffer), read.bytes});
        if (verdict != ConnectReplyReader::Verdict::NeedMore) return Judge(static_cast<int>(verdict));
    }
}

// The verdict travels as an int because the header, with ConnectReplyReader only declared, cannot
// name its nested enum.
StageVerdict TunnelStage::Judge(int verdict) const {
    switch (static_cast<ConnectReplyReader::Verdict>(verdict)) {
        case ConnectReplyReader::Verdict::Granted:
            return StageVerdict::Finish();
        case ConnectReplyReader::Verdict::Refused: {
            std::string reason = reply_->StatusLine();  // kept for the owner to show
            if (reply_->StatusCode() == kProxyLoginWanted) reason += ProxyLoginHint(target_.proxyUser);
            return StageVerdict::Fail(kProxyUnreachable, reason);
        }
        // OnCanRead keeps reading on NeedMore and never passes it on; it is listed so that the
        // switch covers it.
        case ConnectReplyReader::Verdict::Malformed:
        case ConnectReplyReader::Verdict::NeedMore:
            break;
    }
    return StageVerdict::Fail(kProxyUnreachable, "the proxy's answer to CONNECT cannot be read");
}

}  // namespace orvalis::engine
