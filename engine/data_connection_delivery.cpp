// Where body bytes go (a file, the memory buffer or StreamBytes), the MaxDownload limit, and
// close processing, which ends every download with exactly one event.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "engine/data_connection.h"
#include "engine/download_file.h"
#include "engine/failure_codes.h"
#include "engine/socket_event_source.h"
#include "engine/reply_reader.h"
#include "engine/transport.h"

namespace orvalis::engine {

int64_t DataConnection::DeliverData(const uint8_t* bData, int64_t lLength) {
    // Bytes written ahead belong in the file only while deliveries take them as they come.
    if (file_.Ahead() > 0 && (downloadType_ != 0 || reply_.discardBody)) file_.UndoWriteAhead();
    const int64_t offered = lLength;
    // Written as a difference, so counts near the top of the range cannot overflow.
    if (maxDownload_ >= 0 && lLength >= maxDownload_ - ReceivedBytes()) {
        lLength = maxDownload_ - ReceivedBytes();
        if (lLength <= 0) {
            file_.UndoWriteAhead();
            // Close processing reads what is left and drops it; outside it the limit ends
            // the download, as the step after this one.
            if (!InCloseProcessing()) reply_.next = NextStep::StopAtLimit;
            return 0;
        }
    }
    receivedCount_ = receivedCount_ > std::numeric_limits<int64_t>::max() - lLength ? std::numeric_limits<int64_t>::max()
                                                                                    : receivedCount_ + lLength;
    const auto length = static_cast<std::size_t>(lLength);

    switch (downloadType_) {
        case 0:
            if (reply_.discardBody) break;  // a refused reply's body, kept off earlier data
            // Written through, one call per delivery; a file that takes fewer bytes (a full
            // disk) must not end as a success with a hole in it.
            if (!file_.Write(bData, length)) {
                EndWithFailure(kCannotCreateFile);
                return 0;
            }
            // A delivery cut short by MaxDownload: the rest of its bytes stays out.
            if (lLength < offered) file_.UndoWriteAhead();
            break;
        case 1:
            buffer_.Append({bData, length});
            break;
        case 2:
            RaiseStreamBytes({bData, length});
            break;
        default:
            break;
    }
    RaiseBytesReceived(/*afterStreamBytes=*/downloadType_ == 2);
    return lLength;
}

void DataConnection::WriteAhead() {
    if (reply_.headerPending || downloadType_ != 0 || reply_.discardBody || !file_.IsOpen() || file_.Ahead() > 0 || !input_ || !reply_.reader)
        return;
    if (!file_.Regular()) return;
    // What the deliveries of these bytes will write if nothing changes on the way: the body
    // up to its announced end and up to MaxDownload.
    auto ahead = static_cast<int64_t>(input_->end - input_->pos);
    if (reply_.reader->Remaining() >= 0) ahead = std::min(ahead, reply_.reader->Remaining());
    if (maxDownload_ >= 0) ahead = std::min(ahead, std::max<int64_t>(0, maxDownload_ - ReceivedBytes()));
    if (ahead <= 0) return;
    file_.WriteAhead(input_->bytes.data() + input_->pos, static_cast<std::size_t>(ahead));
}

void DataConnection::CloseProcessing() {
    if (finished_ || InCloseProcessing()) return;
    StepGuard guard(*this);
    closingSession_ = session_;
    stream_.Shutdown(SHUT_WR);

    // A reset or another socket error ends the stream as surely as a close does, but it
    // never ends it as a success.
    if (stream_.PendingError() != 0) readFailed_ = true;

    // Read what still waits (data may arrive together with the close), unless the reply is
    // over already: what follows its announced length is not read at all.
    if (!reply_.bodyComplete) {
        DrainOnClose();
        if (!guard.Current(*this)) return;  // destroyed, or a redirect or a new download took over
        drainBudget_ = -1;
        if (finished_) return;  // a failure ended the download while draining
    }
    if (EndsBeforeTheReply()) return;
    file_.Release();
    isConnected_ = false;
    finished_ = true;
    if (stream_.IsOpen()) CloseOwnSocket(-1);  // a Disconnect run while draining closed it already
    RaiseEndOfDownload();
}

void DataConnection::DrainOnClose() {
    drainBudget_ = stream_.Waiting();
    // TLS says how its stream ended (with close_notify or without) only to a read made at the
    // end: when the last bytes were taken before the close was seen, nothing waits, yet that
    // read is still owed, or a stream cut short would pass for a whole one.
    if (drainBudget_ == 0 && stream_.Tls()) drainBudget_ = 1;
    Dispatch(kCanRead);  // its read loop delivers the events of each of its steps
}

bool DataConnection::EndsBeforeTheReply() {
    if (const std::optional<StageVerdict> early = StageClosedEarly()) {
        // The proxy or the server closed before the secure connection stood.
        if (failureReason_.empty()) failureReason_ = early->reason;
        EndWithFailure(early->failure);
        return true;
    }
    if (redirecting_ || (reply_.headerPending && !abortRequested_)) {
        // Closed before a whole reply header (after garbage, or in the middle of a proxy
        // handshake, or on a redirected connection): the download cannot end as a success,
        // and must not end in silence either.
        EndWithFailure(kClosedEarly);
        return true;
    }
    return false;
}

void DataConnection::RaiseEndOfDownload() {
    const int64_t received = ReceivedBytes();
    const bool limitReached = maxDownload_ >= 0 && received >= maxDownload_;
    const bool lengthKnown = downloadLength_ != -1;
    const bool complete = reply_.bodyComplete || (lengthKnown && received == downloadLength_);
    // A stream that broke off ends in failure 0 unless everything announced has arrived. A
    // TLS stream closed without close_notify is cut short unless its announced length has
    // arrived: without a length nothing says the body is whole (RFC 9112 section 9.8).
    const bool brokenOff = readFailed_ || truncated_;
    if (abortRequested_) {
        RaiseDownloadFailed(kAborted);
    } else if (!limitReached && ((lengthKnown && !complete) || (brokenOff && !complete))) {
        RaiseDownloadFailed(kClosedEarly);
    } else {
        RaiseDisconnected();
    }
}

void DataConnection::EndComplete() {
    reply_.bodyComplete = true;
    CloseNow();
}

void DataConnection::CloseNow() {
    StepGuard guard(*this);
    stream_.Shutdown(SHUT_RDWR);
    CloseProcessing();
    if (!guard.Current(*this)) return;
    if (stream_.IsOpen()) CloseOwnSocket(-1);
    isConnected_ = false;
}

void DataConnection::EndWithFailure(int32_t why) {
    isConnected_ = false;
    CloseAndFail(why);
}

void DataConnection::CloseAndFail(int32_t why) {
    finished_ = true;
    redirecting_ = false;
    stream_.DropUnsent();
    CloseOwnSocket(-1);
    file_.Release();
    RaiseDownloadFailed(why);
}

}  // namespace orvalis::engine
