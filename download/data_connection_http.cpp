// The HTTP/1.0 exchange of a download (RFC 1945): the request, the read loop, the reply header
// collected over any number of reads, and what its status asks for.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "download/data_connection.h"
#include "download/download_file.h"
#include "download/failure_codes.h"
#include "download/http_request.h"
#include "download/mdl_data_connection.h"
#include "download/reply_header.h"
#include "download/socket_io.h"
#include "download/transport.h"
#include "download/url_parse.h"

namespace orvalis::download {

namespace {
// A reply header that grows past this without its blank line is not an HTTP reply.
constexpr std::size_t kMaxReplyHeader = 64 * 1024;
// What one receive call asks for at most: whole packets up to this size.
constexpr std::size_t kReadChunk = 128 * 1024;
constexpr std::size_t kMaxReadChunk = 8 * 1024 * 1024;
// Redirects followed in one download before the chain counts as a loop.
constexpr int kMaxRedirects = 20;
}  // namespace

// ---------------------------------------------------------------- sending

void DataConnection::SendStep() {
    if (!pendingOutput_.empty()) {
        FlushPendingOutput();
        return;
    }
    if (HandshakePending()) {
        ProxySendStep();  // the next proxy message; the HTTP request once the proxy granted
        return;
    }
    if (TunnelPending()) {
        TunnelSendStep();
        return;
    }
    if (secure_) {
        SecureStep();  // the TLS handshake; the request goes out when it completes
        return;
    }
    RequestStep();
}

std::string DataConnection::ComposeRequest() const {
    RequestSettings settings;
    settings.url = url_;
    settings.hostname = hostname_;
    settings.useResume = useResume_;
    settings.resumeFrom = resumeFrom_;
    // Inside a CONNECT tunnel the request reaches the origin server, not the proxy.
    settings.proxyType = secure_ ? 0 : proxyType_;
    settings.allowCache = allowCache_;
    settings.useHttpAuthorization = useHttpAuthorization_;
    settings.httpUser = httpUser_;
    settings.httpPass = httpPass_;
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

long DataConnection::SendData(std::span<const uint8_t> data) {
    if (!socketOpen_ || !transport_) return -1;
    if (data.empty()) return 0;
    const IoResult sent = transport_->Send(data.data(), data.size());
    if (sent.status != IoResult::Status::Data && sent.status != IoResult::Status::Again) return -1;
    const std::size_t taken = sent.bytes;
    if (taken < data.size()) {
        // What the socket had no room for goes out at the next "can send" notification,
        // so a request is never cut short.
        pendingOutput_.append(reinterpret_cast<const char*>(data.data()) + taken, data.size() - taken);
        mdlDataConnection::WantSendNotice(socketHandle_);
    }
    return static_cast<long>(taken);
}

bool DataConnection::FlushPendingOutput() {
    std::string rest;
    rest.swap(pendingOutput_);
    if (SendData(rest) == -1) {
        if (HandshakePending() || TunnelPending())
            FailHandshake(kProxyUnreachable);
        else
            EndWithFailure(kCannotSendRequest);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- receiving

void DataConnection::ReadLoop() {
    if (!socketOpen_ || !transport_) return;
    StepGuard guard(*this);
    const auto packet = static_cast<std::size_t>(packetSize_);
    // One receive call takes many packets at once: far fewer system calls, and the same
    // deliveries as one read per packet would give.
    // A packet size beyond kMaxReadChunk is read in pieces of that size, so no setting can make
    // the connection allocate more than that at once.
    const std::size_t chunk = packet >= kReadChunk ? std::min(packet, kMaxReadChunk) : packet * (kReadChunk / packet);
    int64_t carried = static_cast<int64_t>(packet);
    for (;;) {
        if (!isConnected_ || !socketOpen_) return;
        if (!input_ || input_->pos == input_->end) {
            // Read again only while the last packet was handled whole, as a read loop of
            // single packets would.
            if (carried != static_cast<int64_t>(packet)) return;
            if (!input_ || input_.use_count() > 1 || input_->bytes.size() < chunk) {
                input_ = std::make_shared<InputChunk>();
                input_->bytes.resize(chunk);
            }
            std::size_t want = chunk;
            const bool draining = drainBudget_ >= 0 && InCloseProcessing();
            if (draining) {
                // Close processing reads what was waiting when it began, not what a peer
                // that keeps sending adds behind it.
                if (drainBudget_ == 0) return;
                if (static_cast<int64_t>(want) > drainBudget_) want = static_cast<std::size_t>(drainBudget_);
            }
            const IoResult read = transport_->Receive(input_->bytes.data(), want);
            switch (read.status) {
                case IoResult::Status::Data:
                    break;
                case IoResult::Status::Failed:
                    readFailed_ = true;  // a reset, mostly
                    return;
                case IoResult::Status::Truncated:
                    truncated_ = true;
                    return;
                default:
                    return;
            }
            const auto n = static_cast<int64_t>(read.bytes);
            if (draining) drainBudget_ -= n;
            input_->pos = 0;
            input_->end = read.bytes;
        }
        const std::shared_ptr<InputChunk> current = input_;  // alive while handlers run
        const std::size_t size = std::min(packet, current->end - current->pos);
        const uint8_t* bytes = current->bytes.data() + current->pos;
        current->pos += size;
        const auto n = static_cast<int64_t>(size);
        carried = headerPending_ ? HeaderStep(bytes, n) : DeliverData(bytes, n);
        if (!guard.Current(*this)) return;
    }
}

int64_t DataConnection::HeaderStep(const uint8_t* bytes, int64_t n) {
    const std::size_t before = replyHeader_.size();
    replyHeader_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    // Only where the new bytes can complete the blank line is searched, so a header that
    // trickles in byte by byte costs no more than one that comes whole.
    const std::size_t end = FindHeaderEnd(replyHeader_, before >= 3 ? before - 3 : 0);
    if (end == std::string::npos) {
        if (replyHeader_.size() > kMaxReplyHeader) {
            EndWithFailure(kBadReply);
            return 0;
        }
        return n;
    }
    const std::size_t headerLength = end + 4;
    const std::size_t bodyOffset = headerLength - before;
    replyHeader_.resize(headerLength);
    headerPending_ = false;
    // The body bytes of this read are kept apart: handlers run while the header is
    // interpreted, and may read on into the receive buffer.
    const std::vector<uint8_t> body(bytes + bodyOffset, bytes + n);

    StepGuard guard(*this);
    ParseReplyHeader();
    if (!guard.Current(*this)) return 0;
    const auto bodyBytes = static_cast<int64_t>(body.size());
    if (bodyBytes > 0 && !redirecting_) {
        if (!isConnected_ || finished_) return 0;  // a handler ended the download
        DeliverData(body.data(), bodyBytes);
    }
    return bodyBytes;
}

void DataConnection::ParseReplyHeader() {
    redirecting_ = false;
    std::string rest = replyHeader_;
    const std::string statusLine = mdlDataConnection::PopLine(rest);
    bool lengthRead = false;
    while (!rest.empty()) {
        const std::optional<HeaderField> field = SplitHeaderLine(mdlDataConnection::PopLine(rest));
        if (!field) continue;
        if (field->name == "content-length") {
            downloadLength_ = ContentLengthOf(field->value);
            lengthRead = true;
        } else if (field->name == "location") {
            redirectURL_ = TrimBlanks(field->value);
        }
    }

    httpReply_ = StatusCodeOf(statusLine);
    switch (httpReply_) {
        case 206:
            receivedCount_ = resumeFrom_;
            if (useResume_ && lengthRead) downloadLength_ += resumeFrom_;
            ApplyPartialContent();
            return;
        case 200:
            ApplyFullContent();
            return;
        case 301:
        case 302:
            if (redirectURL_.empty()) break;
            if (!autoRedirect_) {
                RaiseObjectMoved(redirectURL_);
                return;
            }
            // A Location that would add lines to the next request, or a chain that does not
            // end, is a reply that cannot be followed.
            if (HoldsLineBreakOrNul(redirectURL_) || redirectCount_ >= kMaxRedirects) break;
            ++redirectCount_;
            redirecting_ = true;
            url_ = redirectURL_;
            Fetch();
            return;
        default:
            break;
    }
    RaiseDownloadFailed(kBadReply);
}

bool DataConnection::ApplyPartialContent() {
    if (downloadType_ != 0 || fileHandle_ < 0 || !IsRegularFile(fileHandle_)) return true;
    // The body continues the file at ResumeFrom. A file shorter than that has a gap the body
    // cannot fill, and writing it anywhere else would corrupt the file.
    if (FileSize(fileHandle_) < resumeFrom_ || ::lseek(fileHandle_, resumeFrom_, SEEK_SET) < 0 ||
        ::ftruncate(fileHandle_, resumeFrom_) != 0) {
        EndWithFailure(kCannotCreateFile);
        return false;
    }
    return true;
}

void DataConnection::ApplyFullContent() {
    useResume_ = false;
    if (downloadType_ != 0 || fileHandle_ < 0 || !IsRegularFile(fileHandle_)) return;
    // The whole resource replaces the file: nothing of an older, longer file stays behind.
    if (::lseek(fileHandle_, 0, SEEK_SET) < 0 || !EmptyFile(fileHandle_))
        EndWithFailure(kCannotCreateFile);
}

}  // namespace orvalis::download
