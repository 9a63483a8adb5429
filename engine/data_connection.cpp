#include "engine/data_connection.h"

#include <sys/socket.h>

#include <cstring>

#include "engine/base64.h"
#include "engine/connect_tunnel.h"
#include "engine/connector.h"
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
    if (!mdlDataConnection::MakeNotifyWindow()) {
        // Outside the registry no notification ever reaches this object.
        RaiseDownloadFailed(kNoNotifyWindow);
        return;
    }
    mdlDataConnection::RegisterConnection(this);
    registered_ = true;
}

DataConnection::~DataConnection() {
    *life_ = false;
    tls_ = nullptr;
    transport_.reset();  // a TLS stream says close_notify before its socket goes
    if (socketOpen_) mdlDataConnection::CloseSocket(socketHandle_);
    socketOpen_ = false;
    connector_.reset();
    originLookup_.reset();
    ReleaseDownloadFile();
    bufferData_.clear();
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

bool DataConnection::RaiseConnected() {
    auto life = life_;
    Call(events_.Connected, id_);
    return *life;
}

bool DataConnection::RaiseDisconnected() {
    auto life = life_;
    Call(events_.Disconnected, id_);
    return *life;
}

bool DataConnection::RaiseDownloadFailed(int32_t why) {
    auto life = life_;
    // A file that cannot be made or written says why, in the system's words.
    if (why == kCannotCreateFile && failureReason_.empty()) {
        const std::string file = downloadType_ == 0 && !filename_.empty() ? filename_ : "the download file";
        failureReason_ = fileError_ != 0 ? file + ": " + std::strerror(fileError_)
                                         : file + " holds fewer bytes than the download continues from";
    }
    Call(events_.DownloadFailed, why, id_);
    return *life;
}

bool DataConnection::RaiseBytesReceived() {
    auto life = life_;
    Call(events_.BytesReceived, ReceivedBytes(), id_);
    return *life;
}

bool DataConnection::RaiseStreamBytes(std::span<const uint8_t> bytes) {
    auto life = life_;
    Call(events_.StreamBytes, static_cast<int32_t>(bytes.size()), bytes, id_);
    return *life;
}

bool DataConnection::RaiseQuerySent() {
    auto life = life_;
    Call(events_.QuerySent, id_);
    return *life;
}

bool DataConnection::RaiseObjectMoved(const std::string& url) {
    auto life = life_;
    const std::string copy = url;  // the handler may change what `url` refers to
    Call(events_.ObjectMoved, copy, id_);
    return *life;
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
    bufferData_.assign(1, 0);
    bufferData_.shrink_to_fit();
    bufferLength_ = 0;
}

int64_t DataConnection::GetBuffer(std::vector<uint8_t>& bBytes) {
    if (bufferLength_ == 0) return 0;
    bufferData_.resize(bufferLength_);
    bufferData_.shrink_to_fit();
    bBytes.assign(bufferData_.begin(), bufferData_.end());
    return static_cast<int64_t>(bufferLength_);
}

std::string DataConnection::GetBufferAsString() const {
    if (bufferLength_ == 0) return "";
    return std::string(reinterpret_cast<const char*>(bufferData_.data()), bufferLength_);
}

// ---------------------------------------------------------------- Disconnect

void DataConnection::Disconnect() {
    if (connecting_) {
        // Stopped while the host is looked up or connected: the download ends here, as
        // aborted by the user, and no connect completes behind it.
        EndConnecting(kAborted);
        return;
    }
    if (!isConnected_) return;
    StepGuard guard(*this);
    abortRequested_ = true;
    redirecting_ = false;
    ShutdownSocket(SHUT_RDWR);
    ProcessMessage(kPeerClosed);
    if (!guard.Current(*this)) return;  // a handler destroyed the object or started anew
    if (socketOpen_) mdlDataConnection::CloseSocket(socketHandle_);
    socketOpen_ = false;
    socketHandle_ = 0;
    isConnected_ = false;
}

// ---------------------------------------------------------------- notifications

void DataConnection::ProcessMessage(int32_t Message) {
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

void DataConnection::ShutdownSocket(int how) {
    if (socketOpen_) ::shutdown(socketHandle_, how);
}

void DataConnection::CloseOwnSocket(int32_t handleAfter) {
    tls_ = nullptr;
    transport_.reset();
    if (socketOpen_) mdlDataConnection::CloseSocket(socketHandle_);
    socketOpen_ = false;
    socketHandle_ = handleAfter;
}

bool DataConnection::HoldsBufferedInput() const {
    // Only a connection that reads counts: anything else would make the loop spin.
    return isConnected_ && socketOpen_ && transport_ && transport_->BufferedInput() > 0;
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
