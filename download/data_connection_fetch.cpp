// Starting a download: the URL split, the per-download state set back, the download file
// opened, the connect and the subscription to notifications.
#include "download/data_connection.h"
#include "download/download_file.h"
#include "download/failure_codes.h"
#include "download/mdl_data_connection.h"
#include "download/socket_io.h"
#include "download/connect_tunnel.h"
#include "download/socks_handshake.h"
#include "download/transport.h"
#include "download/url_parse.h"

namespace orvalis::download {

void DataConnection::FetchURLString(const std::string& sURL) {
    const std::optional<HttpTarget> target = ParseHttpUrl(sURL);
    if (!target) {
        RaiseDownloadFailed(kBadUrl);
        return;
    }
    url_ = sURL;
    hostname_ = target->hostname;
    port_ = target->port;
    FetchURL();
}

void DataConnection::FetchURL() {
    // A download the owner starts is never the continuation of an old redirect, even when
    // that redirect ended without reaching its reply.
    redirecting_ = false;
    Fetch();
}

void DataConnection::Fetch() {
    // Text with a line break or NUL would add lines to the request.
    if (HoldsLineBreakOrNul(url_) || HoldsLineBreakOrNul(hostname_)) {
        RaiseDownloadFailed(kBadUrl);
        return;
    }
    ++session_;
    StepGuard guard(*this);
    finished_ = false;
    headerPending_ = true;
    replyHeader_.clear();
    handshakeDone_ = false;
    receivedCount_ = 0;
    downloadLength_ = -1;
    socks5Step_ = 0;
    httpReply_ = 0;
    abortRequested_ = false;
    readFailed_ = false;
    truncated_ = false;
    secure_ = IsSecureUrl(url_);
    failureReason_.clear();
    secureProtocol_.clear();
    tunnelSent_ = false;
    tunnelOpen_ = false;
    tunnelReply_.reset();
    pendingOutput_.clear();
    drainBudget_ = -1;
    input_.reset();
    handshake_.reset();
    ClearBuffer();
    if (!redirecting_) redirectCount_ = 0;
    if (resumeFrom_ == 0) useResume_ = false;

    if (!redirecting_) {
        // A file kept open by a download that no longer runs (its socket closed by a
        // failure) is released, so the same name can be opened again.
        if (!socketOpen_) CloseFile(fileHandle_);
        if (downloadType_ == 0 && !OpenDownloadFileForFetch()) {
            RaiseDownloadFailed(kCannotCreateFile);
            return;
        }
    }

    if (socketHandle_ != -1) {
        if (socketOpen_) isConnected_ = false;  // that connection is over
        CloseOwnSocket(-1);
        mdlDataConnection::DispatchWaitingEventsOnce();
        // A handler run there may have destroyed this object, started another download or
        // ended this one.
        if (!guard.Current(*this) || finished_) return;
    }

    const bool viaProxy = proxyType_ != 0;
    const int socket = viaProxy ? ConnectSocket(proxyHostname_, proxyPort_) : ConnectSocket(hostname_, port_);
    socketHandle_ = socket;
    if (socket == -1) {
        CloseFile(fileHandle_);
        RaiseDownloadFailed(viaProxy ? kProxyUnreachable : kCannotConnectHost);
        return;
    }
    socketOpen_ = true;
    transport_ = std::make_unique<PlainTransport>(socket);
    tls_ = nullptr;
    isConnected_ = true;
    if (!redirecting_) RaiseConnected();
}

bool DataConnection::OpenDownloadFileForFetch() {
    int file;
    if (useTempFile_) {
        std::string path;
        file = CreateTemporaryDownloadFile(path);
        if (file >= 0) filename_ = std::move(path);
    } else {
        // Resuming keeps what the file holds; otherwise it is emptied (after its lock is
        // held, so a file a running download holds is never cut).
        file = OpenDownloadFile(filename_, useResume_);
    }
    if (file < 0) return false;
    CloseFile(fileHandle_);  // the file of a download still running, which ends below
    fileHandle_ = file;
    return true;
}

int DataConnection::ConnectSocket(const std::string& host, int32_t port) {
    const int socket = OpenConnectedSocket(host, port);
    if (socket == -1) return -1;
    if (!mdlDataConnection::AsyncSelect(socket)) {
        mdlDataConnection::CloseSocket(socket);
        return -1;
    }
    return socket;
}

}  // namespace orvalis::download
