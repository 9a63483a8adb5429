#include "engine/data_connection.h"

#include <sys/socket.h>

#include <cstring>

#include "engine/base64.h"
#include "engine/connect_tunnel.h"
#include "engine/download_file.h"
#include "engine/failure_codes.h"
#include "engine/mdl_data_connection.h"
#include "engine/socket_event_source.h"
#include "engine/reply_reader.h"
#include "engine/socks_handshake.h"
#include "engine/tls_transport.h"
#include "engine/transport.h"

namespace orvalis::engine {

DataConnection::DataConnection(DataConnectionEvents events) : events_(std::move(events)) {
    RunStep([this] {
        if (!mdlDataConnection::MakeNotifyWindow()) {
            // Outside the registry no notification ever reaches this object.
            RaiseDownloadFailed(kNoNotifyWindow);
            return;
        }
        mdlDataConnection::RegisterConnection(this);
        registered_ = true;
    });
}

DataConnection::~DataConnection() {
    *life_ = false;
    queue_.Clear();
    stream_.Close();
    tcp_.Cancel();
    file_.Release();
    buffer_.Release();
    if (registered_) {
        mdlDataConnection::UnregisterConnection(this);
        mdlDataConnection::EndNotifyWindowIfUnused();
    }
}

// ---------------------------------------------------------------- events

namespace {
// The handler is copied before it runs: it may destroy the object that holds it.
template <typename Handler, typename... Args>
void Call(const Handler& handler, Args&&... args) {
    if (!handler) return;
    Handler copy = handler;
    copy(std::forward<Args>(args)...);
}
}  // namespace

void DataConnection::DeliverEvents() { queue_.Deliver(life_); }

bool DataConnection::DeliverBetweenSteps(const StepGuard& guard) {
    DeliverEvents();
    return guard.Current(*this);
}

void DataConnection::RaiseConnected() {
    queue_.Post([this, id = id_] { Call(events_.Connected, id); });
}

void DataConnection::RaiseDisconnected() {
    queue_.Post([this, id = id_] { Call(events_.Disconnected, id); });
}

void DataConnection::RaiseDownloadFailed(int32_t why) {
    // A file that cannot be made or written says why, in the system's words.
    if (why == kCannotCreateFile && failureReason_.empty()) {
        const std::string file = downloadType_ == 0 && !filename_.empty() ? filename_ : "the download file";
        failureReason_ = file_.Error() != 0 ? file + ": " + std::strerror(file_.Error())
                                         : file + " holds fewer bytes than the download continues from";
    }
    queue_.Post([this, why, id = id_] { Call(events_.DownloadFailed, why, id); });
}

void DataConnection::RaiseBytesReceived(bool afterStreamBytes) {
    EventQueue::Condition stillWanted;
    // A StreamBytes handler that ended or replaced the download has the last word.
    if (afterStreamBytes) stillWanted = [this, session = session_] { return session_ == session && isConnected_; };
    queue_.Post([this, count = ReceivedBytes(), id = id_] { Call(events_.BytesReceived, count, id); },
                std::move(stillWanted));
}

void DataConnection::RaiseStreamBytes(std::span<const uint8_t> bytes) {
    queue_.Post([this, copy = std::vector<uint8_t>(bytes.begin(), bytes.end()), id = id_] {
        Call(events_.StreamBytes, static_cast<int32_t>(copy.size()), std::span<const uint8_t>(copy), id);
    });
}

void DataConnection::RaiseQuerySent() {
    queue_.Post([this, id = id_] { Call(events_.QuerySent, id); });
}

void DataConnection::RaiseObjectMoved(const std::string& url) {
    queue_.Post([this, url, id = id_] { Call(events_.ObjectMoved, url, id); });
}

// ---------------------------------------------------------------- status

int64_t DataConnection::ReceivedBytes() const {
    if (maxDownload_ >= 0 && receivedCount_ > maxDownload_) return maxDownload_;
    return receivedCount_;
}

int64_t DataConnection::RealReceivedBytes() const {
    return useResume_ ? ReceivedBytes() - resumeFrom_ : ReceivedBytes();
}

// ---------------------------------------------------------------- memory buffer

void DataConnection::ClearBuffer() {
    buffer_.Clear();
}

int64_t DataConnection::GetBuffer(std::vector<uint8_t>& bBytes) {
    return static_cast<int64_t>(buffer_.CopyOut(bBytes));
}

std::string DataConnection::GetBufferAsString() const {
    return buffer_.AsString();
}

// ---------------------------------------------------------------- Disconnect

void DataConnection::Disconnect() { RunStep([this] { Abort(); }); }

void DataConnection::Abort() {
    if (tcp_.Running()) {
        // Stopped while the host is looked up or connected: the download ends here, as
        // aborted by the user, and no connect completes behind it.
        EndConnecting(kAborted);
        return;
    }
    if (!isConnected_) return;
    StepGuard guard(*this);
    // A step the download had still to run after the events being delivered does not run.
    reply_.next = NextStep::None;
    reply_.headerBody.clear();
    abortRequested_ = true;
    redirecting_ = false;
    stream_.Shutdown(SHUT_RDWR);
    CloseProcessing();
    if (!guard.Current(*this)) return;  // a handler run by the drain destroyed the object or started anew
    stream_.Close();
    socketHandle_ = 0;
    isConnected_ = false;
}

// ---------------------------------------------------------------- notifications

void DataConnection::ProcessMessage(int32_t Message) {
    RunStep([this, Message] { Dispatch(Message); });
}

void DataConnection::Dispatch(int32_t Message) {
    switch (Message) {
        case kCanRead:
            if (!isConnected_) return;
            if (StagePending())
                StageStep(kCanRead);
            else
                ReadLoop();
            return;
        case kCanSend:
            if (!isConnected_) return;
            SendStep();
            return;
        case kPeerClosed:
            CloseProcessing();
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------- sockets

void DataConnection::CloseOwnSocket(int32_t handleAfter) {
    stream_.Close();
    socketHandle_ = handleAfter;
}

bool DataConnection::HoldsBufferedInput() const {
    // Only a connection that reads counts: anything else would make the loop spin.
    return isConnected_ && stream_.IsOpen() && stream_.BufferedInput() > 0;
}

// ---------------------------------------------------------------- texts and Base64

std::string DataConnection::FailureToString(int32_t Why) { return engine::FailureToString(Why); }

std::string DataConnection::TripletToQuartet(std::span<const uint8_t> bIn, std::size_t lStart) {
    return engine::TripletToQuartet(bIn, lStart);
}

std::string DataConnection::ToBase64(const std::string& sNormString) { return engine::ToBase64(sNormString); }

uint8_t DataConnection::ShiftLeft(uint8_t bShift, int16_t lPlaces) { return engine::ShiftLeft(bShift, lPlaces); }

uint8_t DataConnection::ShiftRight(uint8_t bShift, int16_t lPlaces) { return engine::ShiftRight(bShift, lPlaces); }

}  // namespace orvalis::engine
