// What a download does with the reply reader's verdict on a reply header (reply_reader.h):
// the body accepted and placed in the file, a redirect followed, a refusal or a move told.
#include "engine/data_connection.h"
#include "engine/failure_codes.h"
#include "engine/file_keeping.h"
#include "engine/http_request.h"
#include "engine/reply_header.h"
#include "engine/reply_reader.h"
#include "engine/url_parse.h"

namespace orvalis::engine {

namespace {
// Redirects followed in one download before the chain counts as a loop.
constexpr int kMaxRedirects = 20;
}  // namespace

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
