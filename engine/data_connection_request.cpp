// The HTTP/1.0 request of a download (RFC 1945), and the sending of what the socket had no
// room for.
#include "engine/data_connection.h"
#include "engine/failure_codes.h"
#include "engine/http_request.h"
#include "engine/socket_event_source.h"
#include "engine/url_parse.h"

namespace orvalis::engine {

void DataConnection::SendStep() {
    if (stream_.HasUnsent()) {
        FlushPendingOutput();
        return;
    }
    if (StagePending()) {
        StageStep(kCanSend);  // the request goes out once the last stage is done
        return;
    }
    // Over TLS the request went out when its handshake completed.
    if (!secure_) RequestStep();
}

std::string DataConnection::ComposeRequest() const {
    RequestSettings settings;
    settings.url = url_;
    settings.hostname = HostField(hostname_, port_, secure_);
    settings.useResume = useResume_;
    settings.resumeFrom = resumeFrom_;
    settings.ifRange = resumeValidator_;
    // Inside a CONNECT tunnel the request reaches the origin server, not the proxy: it gets the
    // origin form and no proxy line.
    settings.proxyType = secure_ ? 0 : proxyType_;
    settings.allowCache = allowCache_;
    settings.useHttpAuthorization = SendsLogin();
    settings.httpUser = httpUser_;
    settings.httpPass = httpPass_;
    settings.proxyUser = proxyUsername_;
    settings.proxyPass = proxyPassword_;
    return BuildRequest(settings);
}

void DataConnection::RequestStep() {
    if (SendData(ComposeRequest()) == -1) {
        // The request never went out: nothing more can come of this download.
        EndWithFailure(kCannotSendRequest);
        return;
    }
    RaiseQuerySent();
}

long DataConnection::SendData(const std::string& data) {
    return SendData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

long DataConnection::SendData(std::span<const uint8_t> data) { return stream_.Send(data); }

bool DataConnection::FlushPendingOutput() {
    if (!stream_.Flush()) {
        if (StagePending())
            FailStage(stages_.Current().OnSendFailed());
        else
            EndWithFailure(kCannotSendRequest);
        return false;
    }
    return true;
}

}  // namespace orvalis::engine
