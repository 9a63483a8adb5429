/*
 * Both socket notifications drive one step, which makes the transport on its first run, hands it
 * to the link and then advances the handshake until it is done or has failed. The link owns the
 * transport, so the stage keeps only a flag and asks for the pointer again at each step.
 */
#include "engine/tls_stage.h"

#include "engine/failure_codes.h"
#include "engine/tls_transport.h"

namespace orvalis::engine {

TlsStage::TlsStage(std::function<std::unique_ptr<TlsTransport>(std::string& reason)> makeTls)
    : makeTls_(std::move(makeTls)) {}

// Bytes a stage before this one left behind could not go out: the request cannot follow.
StageVerdict TlsStage::OnSendFailed() const { return StageVerdict::Fail(kCannotSendRequest); }

StageVerdict TlsStage::OnClosedBeforeDone() const {
    return StageVerdict::Fail(kSecureConnectionFailed, "TLS handshake failed: the server closed the connection");
}

StageVerdict TlsStage::Step(StageLink& link) {
    if (link.Aborting() || !link.SocketOpen()) return StageVerdict::Wait();
    if (!started_) {
        // Set before makeTls_ runs, so a creation that fails is not tried a second time.
        started_ = true;
        std::string reason;
        std::unique_ptr<TlsTransport> tls = makeTls_(reason);
        if (!tls) return StageVerdict::Fail(kSecureConnectionFailed, reason);
        link.UseSecureTransport(std::move(tls));
    }
    TlsTransport* tls = link.SecureTransport();
    if (!tls) return StageVerdict::Wait();
    switch (tls->Handshake()) {
        case TlsTransport::Step::Done:
            link.NoteSecureSession(tls->Version(), tls->Resumed());
            return StageVerdict::Finish();
        case TlsTransport::Step::WantRead:
            return StageVerdict::Wait();  // the server's next flight comes as "can read"
        case TlsTransport::Step::WantWrite:
            // Unlike WantRead, this wait needs a request: the handshake resumes at the next "can
            // send".
            link.WantSendNotice();
            return StageVerdict::Wait();
        case TlsTransport::Step::Failed:
            break;
    }
    return StageVerdict::Fail(kSecureConnectionFailed, tls->FailureReason());
}

}  // namespace orvalis::engine
