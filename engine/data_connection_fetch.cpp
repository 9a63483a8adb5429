// Starting a download: the URL split, the per-download state set back, the download file
// opened, and the connect. Name lookups and the connect never hold the main loop: they run as
// steps on it and end in OnConnectDone, which subscribes the socket to notifications and
// raises Connected (or failure 5 or 7).
#include <unistd.h>

#include <cerrno>

#include "engine/data_connection.h"
#include "engine/download_file.h"
#include "engine/failure_codes.h"
#include "engine/mdl_data_connection.h"
#include "engine/connect_tunnel.h"
#include "engine/reply_reader.h"
#include "engine/socks_handshake.h"
#include "engine/transport.h"
#include "engine/url_parse.h"

namespace orvalis::engine {

void DataConnection::FetchURLString(const std::string& sURL) {
    RunStep([this, &sURL] { StartFromUrl(sURL); });
}

void DataConnection::StartFromUrl(const std::string& sURL) {
    const std::optional<HttpTarget> target = ParseHttpUrl(sURL);
    if (!target) {
        failureReason_ = kUnfetchableUrlReason;
        RaiseDownloadFailed(kBadUrl);
        return;
    }
    url_ = sURL;
    hostname_ = target->hostname;
    port_ = target->port;
    Start();
}

void DataConnection::FetchURL() {
    RunStep([this] { Start(); });
}

void DataConnection::Start() {
    // A download the owner starts is never the continuation of an old redirect, even when
    // that redirect ended without reaching its reply.
    redirecting_ = false;
    // The login the owner set is for this server; a redirect keeps this origin, so a request
    // to another scheme, host or port goes without it (RFC 9110 section 11.6.2 ties
    // credentials to their protection space).
    loginOrigin_ = {IsSecureUrl(url_), AsciiLower(hostname_), port_};
    Fetch();
}

bool DataConnection::SendsLogin() const {
    if (!useHttpAuthorization_ || (httpUser_.empty() && httpPass_.empty())) return false;
    return loginOrigin_.secure == IsSecureUrl(url_) && loginOrigin_.host == AsciiLower(hostname_) &&
           loginOrigin_.port == port_;
}

void DataConnection::Fetch() {
    // Text with a line break or NUL would add lines to the request.
    if (HoldsLineBreakOrNul(url_) || HoldsLineBreakOrNul(hostname_)) {
        failureReason_ = kUnfetchableUrlReason;
        RaiseDownloadFailed(kBadUrl);
        return;
    }
    // Opened before anything is set back: a file that cannot be opened (one that a running
    // download holds, say) leaves that download as it was.
    if (!redirecting_ && downloadType_ == 0 && !OpenFileForFetch()) return;
    SetBackForFetch();
    if (!redirecting_ && downloadType_ != 0) file_.Release();  // nothing goes to a file
    if (socketHandle_ != -1) {
        // The old socket is unsubscribed as it closes, so a notification still waiting for it
        // finds no connection. Nothing else runs here: the connect below goes on from the
        // loop, and the caller's handler returns before any other event is dispatched.
        if (stream_.IsOpen()) isConnected_ = false;  // that connection is over
        CloseOwnSocket(-1);
    }
    StartTcpStage();
}

bool DataConnection::OpenFileForFetch() {
    // A file kept open by a download that no longer runs (its socket closed by a failure) is
    // released, so the same name can be opened again.
    if (!stream_.IsOpen() && !tcp_.Running()) file_.Release();
    if (file_.Open(useTempFile_, filename_)) return true;
    failureReason_.clear();  // the reason given is this failure's
    RaiseDownloadFailed(kCannotCreateFile);
    return false;
}

void DataConnection::SetBackForFetch() {
    ++session_;
    // A lookup or connect still under way belongs to the download this one replaces.
    tcp_.Cancel();
    finished_ = false;
    reply_ = {};
    receivedCount_ = 0;
    downloadLength_ = -1;
    httpReply_ = 0;
    replyValidator_.clear();
    completeLength_ = -1;
    abortRequested_ = false;
    readFailed_ = false;
    truncated_ = false;
    secure_ = IsSecureUrl(url_);
    failureReason_.clear();
    secureProtocol_.clear();
    secureResumed_ = false;
    stages_.Clear();
    stream_.DropUnsent();
    drainBudget_ = -1;
    file_.UndoWriteAhead();
    input_.reset();
    ClearBuffer();
    if (!redirecting_) redirectCount_ = 0;
    if (resumeFrom_ == 0) useResume_ = false;
}

void DataConnection::StartTcpStage() {
    // A SOCKS request that carries the origin's IPv4 address needs it looked up here, before
    // the handshake builds its message; none found, the handshake refuses with failure 8.
    const bool socksNeedsAddress = (proxyType_ == 2 || proxyType_ == 3) && !proxyUseRemoteDNS_;
    tcp_.Start(socksNeedsAddress ? std::optional<std::string>(hostname_) : std::nullopt,
               [this] {
                   const bool viaProxy = proxyType_ != 0;
                   return std::pair<std::string, int32_t>(viaProxy ? proxyHostname_ : hostname_,
                                                          viaProxy ? proxyPort_ : port_);
               },
               [this](int socket) { OnConnectDone(socket); });
}

void DataConnection::OnConnectDone(int socket) {
    RunStep([this, socket] { TakeConnection(socket); });
}

void DataConnection::TakeConnection(int socket) {
    if (socket >= 0 && !mdlDataConnection::AsyncSelect(socket)) {
        ::close(socket);
        socket = -1;
    }
    socketHandle_ = socket;
    if (socket == -1) {
        file_.Release();
        redirecting_ = false;
        RaiseDownloadFailed(proxyType_ != 0 ? kProxyUnreachable : kCannotConnectHost);
        return;
    }
    stream_.Open(socket);
    isConnected_ = true;
    BuildStages();
    // The first "can send" notification, on the next loop pass, sends the request or the
    // first proxy message.
    if (!redirecting_) RaiseConnected();
}

void DataConnection::EndConnecting(int32_t why) {
    tcp_.Cancel();
    redirecting_ = false;
    finished_ = true;
    file_.Release();
    RaiseDownloadFailed(why);
}


}  // namespace orvalis::engine
