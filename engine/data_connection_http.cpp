// The HTTP/1.0 exchange of a download (RFC 1945): the request, the read loop, and what the
// reply reader (reply_reader.h) makes of the reply: the header's verdict acted on, the body
// handed to delivery up to its announced length.
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "engine/data_connection.h"
#include "engine/download_file.h"
#include "engine/failure_codes.h"
#include "engine/file_keeping.h"
#include "engine/reply_header.h"
#include "engine/http_request.h"
#include "engine/mdl_data_connection.h"
#include "engine/reply_reader.h"
#include "engine/socket_event_source.h"
#include "engine/transport.h"
#include "engine/url_parse.h"

namespace orvalis::engine {

namespace {
// What one receive call asks for at most: whole packets up to this size.
constexpr std::size_t kReadChunk = 128 * 1024;
constexpr std::size_t kMaxReadChunk = 8 * 1024 * 1024;
// How long one notification may go on reading. The socket stays readable, so the next pass of
// the main loop comes back; in between, the rest of the program (clicks, timers, drawing) runs.
constexpr gint64 kReadSliceUs = 10000;
// Redirects followed in one download before the chain counts as a loop.
constexpr int kMaxRedirects = 20;
}  // namespace

// ---------------------------------------------------------------- sending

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

// ---------------------------------------------------------------- receiving

void DataConnection::ReadLoop() {
    if (!stream_.IsOpen()) return;
    StepGuard guard(*this);
    const auto packet = static_cast<std::size_t>(packetSize_);
    // One receive call takes many packets at once: far fewer system calls, and the same
    // deliveries as one read per packet would give.
    // A packet size beyond kMaxReadChunk is read in pieces of that size, so no setting can make
    // the connection allocate more than that at once.
    const std::size_t chunk = packet >= kReadChunk ? std::min(packet, kMaxReadChunk) : packet * (kReadChunk / packet);
    int64_t carried = static_cast<int64_t>(packet);
    const gint64 sliceEnd = g_get_monotonic_time() + kReadSliceUs;
    bool firstRead = true;
    for (;;) {
        if (!isConnected_ || !stream_.IsOpen()) return;
        if (!input_ || input_->pos == input_->end) {
            // Read again only while the last packet was handled whole, as a read loop of
            // single packets would.
            if (carried != static_cast<int64_t>(packet)) return;
            const bool sliceOver = !firstRead && g_get_monotonic_time() >= sliceEnd;
            firstRead = false;
            if (!ReceiveChunk(chunk, sliceOver)) return;
        }
        const std::shared_ptr<InputChunk> current = input_;  // alive while handlers run
        const std::size_t size = std::min(packet, current->end - current->pos);
        const uint8_t* bytes = current->bytes.data() + current->pos;
        current->pos += size;
        const auto n = static_cast<int64_t>(size);
        carried = reply_.headerPending ? HeaderStep(bytes, n) : BodyStep(bytes, n);
        // The step's events, then what the step left to follow them, each as a step of its own.
        for (;;) {
            if (!DeliverBetweenSteps(guard)) return;
            if (reply_.next == NextStep::None) break;
            RunNextStep();
        }
    }
}

bool DataConnection::ReceiveChunk(std::size_t chunk, bool sliceOver) {
    if (!input_ || input_.use_count() > 1 || input_->bytes.size() < chunk) {
        input_ = std::make_shared<InputChunk>();
        input_->bytes.resize(chunk);
    }
    std::size_t want = chunk;
    const bool draining = drainBudget_ >= 0 && InCloseProcessing();
    if (draining) {
        // Close processing reads what was waiting when it began, not what a peer that keeps
        // sending adds behind it.
        if (drainBudget_ == 0) return false;
        if (static_cast<int64_t>(want) > drainBudget_) want = static_cast<std::size_t>(drainBudget_);
    } else if (sliceOver) {
        return false;
    }
    bool wouldBlock = false;
    const long n = TransportReceive(input_->bytes.data(), want, &wouldBlock);
    if (n < 0) {
        if (!wouldBlock) readFailed_ = true;  // a reset, mostly
        return false;
    }
    if (n == 0) return false;
    if (draining) drainBudget_ -= n;
    input_->pos = 0;
    input_->end = static_cast<std::size_t>(n);
    WriteAhead();
    return true;
}

void DataConnection::RunNextStep() {
    const NextStep next = reply_.next;
    reply_.next = NextStep::None;
    std::vector<uint8_t> body;
    body.swap(reply_.headerBody);
    if (!isConnected_ || finished_) return;  // a handler ended the download
    switch (next) {
        case NextStep::HeaderBody:
            BodyStep(body.data(), static_cast<int64_t>(body.size()));
            return;
        case NextStep::EndComplete:
            EndComplete();
            return;
        case NextStep::StopAtLimit:
            CloseNow();
            return;
        case NextStep::None:
            return;
    }
}

int64_t DataConnection::HeaderStep(const uint8_t* bytes, int64_t n) {
    if (!reply_.reader) {
        ReplyRules rules;
        rules.url = url_;
        rules.useResume = useResume_;
        rules.resumeFrom = resumeFrom_;
        rules.autoRedirect = autoRedirect_;
        rules.previousLocation = redirectURL_;
        rules.resumeValidator = resumeValidator_;
        rules.resumeLength = resumeLength_;
        reply_.reader = std::make_unique<ReplyReader>(std::move(rules));
    }
    const ReplyStep step = reply_.reader->Feed({bytes, static_cast<std::size_t>(n)});
    if (step.kind == ReplyStep::Kind::NeedMore) return n;
    reply_.headerPending = false;
    if (!ApplyReplyHeader(step)) return 0;
    if (reply_.reader->Complete()) {
        // A reply whose announced body is empty is over with its header.
        reply_.next = NextStep::EndComplete;
        return 0;
    }
    // The body bytes of this read are delivered as the next step, once the owner has heard of
    // the header; they are kept apart, as handlers may read on into the receive buffer.
    const auto bodyBytes = static_cast<int64_t>(n - static_cast<int64_t>(step.consumed));
    if (bodyBytes > 0 && !redirecting_) {
        reply_.headerBody.assign(bytes + step.consumed, bytes + n);
        reply_.next = NextStep::HeaderBody;
    }
    return bodyBytes;
}

int64_t DataConnection::BodyStep(const uint8_t* bytes, int64_t n) {
    const ReplyStep step = reply_.reader->Feed({bytes, static_cast<std::size_t>(n)});
    int64_t accepted = 0;
    if (!step.body.empty()) accepted = DeliverData(step.body.data(), static_cast<int64_t>(step.body.size()));
    if (reply_.next != NextStep::None || finished_ || !isConnected_) return accepted;
    // Whatever the server sends behind the announced length is not part of the resource.
    if (step.complete) {
        reply_.next = NextStep::EndComplete;
        return 0;
    }
    return accepted;
}

bool DataConnection::ApplyReplyHeader(const ReplyStep& step) {
    redirecting_ = false;
    httpReply_ = step.status;
    if (!step.locationValue.empty()) redirectURL_ = step.locationValue;
    if (step.lengthRead) downloadLength_ = step.downloadLength;
    switch (step.kind) {
        case ReplyStep::Kind::Accept:
            if (!AcceptReply(step)) return false;
            break;
        case ReplyStep::Kind::Redirect:
            if (Redirect(step.location, /*tellLoop=*/true)) return false;  // the redirected request carries the download on
            break;
        case ReplyStep::Kind::Restart:
            // The resource changed since the file's part was fetched: the whole of it is asked
            // for again on a new connection, as a redirect to the same URL would, and its 200
            // replaces the file.
            useResume_ = false;
            if (Redirect(url_, /*tellLoop=*/false)) return false;
            break;
        case ReplyStep::Kind::Moved:
            BodyFollows(ReplyBody::Moved);
            RaiseObjectMoved(step.location);
            break;
        case ReplyStep::Kind::Refused:
            if (!RefuseReply(step)) return false;
            break;
        case ReplyStep::Kind::NeedMore:
        case ReplyStep::Kind::Body:
            return false;
    }
    return !finished_ && isConnected_;
}

void DataConnection::BodyFollows(ReplyBody body) {
    // The body of a reply that is not the resource is still read and counted (the end is
    // reported as for any download), but it goes into the file only where file_keeping.h says.
    if (downloadType_ == 0 && file_.IsOpen() && !file_.TakeReply(body)) reply_.discardBody = true;
}

bool DataConnection::AcceptReply(const ReplyStep& step) {
    BodyFollows(ReplyBody::Resource);
    replyValidator_ = step.validator;
    completeLength_ = step.completeLength;
    if (step.fullContent)
        useResume_ = false;
    else
        receivedCount_ = step.writeAt;
    return PositionFileForBody(step);
}

bool DataConnection::Redirect(const std::string& location, bool tellLoop) {
    if (redirectCount_ < kMaxRedirects) {
        ++redirectCount_;
        FollowRedirect(location);
        return true;
    }
    // A chain that does not end is a reply that cannot be followed.
    BodyFollows(ReplyBody::Refusal);
    if (tellLoop)
        failureReason_ = "The server redirected more than " + std::to_string(kMaxRedirects) +
                         " times: the redirects go round in a loop.";
    RaiseDownloadFailed(kBadReply);
    return false;
}

bool DataConnection::RefuseReply(const ReplyStep& step) {
    if (step.failure == kBadReply) TellRefusedStatus();
    if (step.failure == kBadUrl) failureReason_ = kUnfetchableRedirectReason;
    if (!step.reason.empty()) failureReason_ = step.reason;
    if (!step.bodyFollows) {
        // Nothing of this reply can be used, and nothing more will come of it.
        EndWithFailure(step.failure);
        return false;
    }
    BodyFollows(ReplyBody::Refusal);
    RaiseDownloadFailed(step.failure);
    return true;
}

void DataConnection::TellRefusedStatus() {
    // People are told what the server answered instead of the resource ("HTTP 404 Not Found").
    if (httpReply_ != 200 && httpReply_ != 206) failureReason_ = StatusSummary(reply_.reader->Header());
    // A reply without a status code of three digits is no HTTP reply at all: its first words
    // are not a status to show.
    if (httpReply_ < 100 || httpReply_ > 599 || reply_.reader->Header().rfind("HTTP/", 0) != 0) failureReason_ = kNotHttpReason;
    if (httpReply_ == kProxyLoginWanted && ForwardedByProxy(proxyType_) && !secure_)
        failureReason_ += ProxyLoginHint(proxyUsername_);
}

void DataConnection::FollowRedirect(const std::string& location) {
    const std::optional<HttpTarget> target = ParseHttpUrl(location);  // checked by the reader
    if (!target) {
        EndWithFailure(kBadUrl);
        return;
    }
    redirecting_ = true;
    url_ = location;
    hostname_ = target->hostname;
    port_ = target->port;
    Fetch();
}

bool DataConnection::PositionFileForBody(const ReplyStep& step) {
    if (downloadType_ != 0 || !file_.Regular()) return true;
    // The whole resource replaces the file; a part continues it at the offset asked for.
    if (step.fullContent ? file_.StartOver() : file_.ContinueAt(step.writeAt)) return true;
    EndWithFailure(kCannotCreateFile);
    return false;
}

}  // namespace orvalis::engine
