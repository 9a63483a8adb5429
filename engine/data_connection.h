#pragma once
// One download: an HTTP/1.0 GET over one TCP connection, directly or through a proxy, whose
// body goes to a file, to a memory buffer or to the owner as a stream of events. An https URL
// runs the same exchange over TLS to the origin server (through a SOCKS grant or an HTTP
// proxy's CONNECT tunnel when a proxy is set); its failures are failure 12.
//
// Everything runs on the GLib main loop's thread. Socket notifications arrive through
// mdlDataConnection; progress and outcome go back to the owner only through the events
// below. A step of the connection never raises one itself: it posts it (event_queue.h), and
// the events are delivered once the step has returned, before the next step runs and before
// the member the owner called returns. A handler may call any member, FetchURL and Disconnect
// included, and may destroy the object: the loops that run steps one after another (the read
// loop, close processing) look, after delivering, whether the object still lives and still
// runs the same download.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/body_file.h"
#include "engine/connection_stage.h"
#include "engine/connection_stream.h"
#include "engine/event_queue.h"
#include "engine/file_keeping.h"
#include "engine/ipv4_resolver.h"
#include "engine/memory_buffer.h"
#include "engine/stage_chain.h"
#include "engine/tcp_stage.h"

namespace orvalis::engine {

class ReplyReader;
class TlsTransport;
class Transport;
struct ReplyStep;

// The seven events, in their order. `ID` is the owner's number for the connection.
struct DataConnectionEvents {
    std::function<void(int32_t ID)> Connected;
    std::function<void(int32_t ID)> Disconnected;
    std::function<void(int32_t Why, int32_t ID)> DownloadFailed;
    std::function<void(int64_t lByteCount, int32_t ID)> BytesReceived;
    std::function<void(int32_t lByteCount, std::span<const uint8_t> bBytes, int32_t ID)> StreamBytes;
    std::function<void(int32_t ID)> QuerySent;
    std::function<void(const std::string& sNewUrl, int32_t ID)> ObjectMoved;
};

class DataConnection : private StageLink {
public:
    // The events are taken at creation, so a failure to make the notification source
    // (DownloadFailed 2) reaches the owner; they can be changed later through Events().
    explicit DataConnection(DataConnectionEvents events = {});
    ~DataConnection();
    DataConnection(const DataConnection&) = delete;
    DataConnection& operator=(const DataConnection&) = delete;

    DataConnectionEvents& Events() { return events_; }

    void FetchURL();
    void FetchURLString(const std::string& sURL);
    // Copies the buffer into bBytes and gives its length; 0, bBytes untouched, when empty.
    int64_t GetBuffer(std::vector<uint8_t>& bBytes);
    std::string GetBufferAsString() const;
    int64_t GetBufferSize() const { return static_cast<int64_t>(buffer_.Length()); }
    void ClearBuffer();
    void Disconnect();

    // Settings.
    int32_t DownloadType() const { return downloadType_; }
    void SetDownloadType(int32_t v) { downloadType_ = v; }
    const std::string& Filename() const { return filename_; }
    void SetFilename(std::string v) { filename_ = std::move(v); }
    bool UseTempFile() const { return useTempFile_; }
    void SetUseTempFile(bool v) { useTempFile_ = v; }
    int32_t ProxyType() const { return proxyType_; }
    void SetProxyType(int32_t v) { proxyType_ = v; }
    const std::string& ProxyHostname() const { return proxyHostname_; }
    void SetProxyHostname(std::string v) { proxyHostname_ = std::move(v); }
    int32_t ProxyPort() const { return proxyPort_; }
    void SetProxyPort(int32_t v) { proxyPort_ = v; }
    const std::string& Hostname() const { return hostname_; }
    void SetHostname(std::string v) { hostname_ = std::move(v); }
    int32_t Port() const { return port_; }
    void SetPort(int32_t v) { port_ = v; }
    const std::string& URL() const { return url_; }
    void SetURL(std::string v) { url_ = std::move(v); }
    const std::string& HttpUser() const { return httpUser_; }
    void SetHttpUser(std::string v) { httpUser_ = std::move(v); }
    const std::string& HttpPass() const { return httpPass_; }
    void SetHttpPass(std::string v) { httpPass_ = std::move(v); }
    // The login goes only to the scheme, host and port of the download the owner started
    // (FetchURLString or FetchURL); a request a redirect sends anywhere else goes without it.
    bool UseHttpAuthorization() const { return useHttpAuthorization_; }
    void SetUseHttpAuthorization(bool v) { useHttpAuthorization_ = v; }
    // Whether the request of the current download (or redirect) carries the login.
    bool SendsLogin() const;
    int32_t PacketSize() const { return packetSize_; }
    void SetPacketSize(int32_t v) {
        if (v > 0) packetSize_ = v;
    }
    int32_t ID() const { return id_; }
    void SetID(int32_t v) { id_ = v; }
    bool AllowCache() const { return allowCache_; }
    void SetAllowCache(bool v) { allowCache_ = v; }
    const std::string& ProxyUsername() const { return proxyUsername_; }
    void SetProxyUsername(std::string v) { proxyUsername_ = std::move(v); }
    const std::string& ProxyPassword() const { return proxyPassword_; }
    void SetProxyPassword(std::string v) { proxyPassword_ = std::move(v); }
    bool ProxyUseRemoteDNS() const { return proxyUseRemoteDNS_; }
    void SetProxyUseRemoteDNS(bool v) { proxyUseRemoteDNS_ = v; }
    int32_t ProxyAuthentication() const { return proxyAuthentication_; }
    void SetProxyAuthentication(int32_t v) { proxyAuthentication_ = v; }
    int64_t MaxDownload() const { return maxDownload_; }
    void SetMaxDownload(int64_t v) { maxDownload_ = v; }
    bool UseResume() const { return useResume_; }
    void SetUseResume(bool v) { useResume_ = v; }
    int64_t ResumeFrom() const { return resumeFrom_; }
    void SetResumeFrom(int64_t v) { resumeFrom_ = v < 0 ? 0 : v; }
    // What a resumed request knows of the version the file holds: the validator sent in
    // If-Range (an entity tag or a date as the server gave it in ReplyValidator; "" none) and
    // the whole resource's length (-1 unknown). A 206 of another version is not spliced in:
    // the resource is asked for again, whole (reply_reader.h).
    const std::string& ResumeValidator() const { return resumeValidator_; }
    void SetResumeValidator(std::string v) { resumeValidator_ = std::move(v); }
    int64_t ResumeLength() const { return resumeLength_; }
    void SetResumeLength(int64_t v) { resumeLength_ = v < 0 ? -1 : v; }
    bool AutoRedirect() const { return autoRedirect_; }
    void SetAutoRedirect(bool v) { autoRedirect_ = v; }
    // A PEM file of certificates trusted for https besides the system's store (a private
    // server's own authority); "" for the system's store alone. Read once per process, and
    // again when the file changes (tls_context.h).
    const std::string& CaFile() const { return caFile_; }
    void SetCaFile(std::string v) { caFile_ = std::move(v); }

    // Status.
    bool IsConnected() const { return isConnected_; }
    int64_t ReceivedBytes() const;
    int64_t RealReceivedBytes() const;
    int64_t DownloadLength() const { return downloadLength_; }
    int32_t HTTPReply() const { return httpReply_; }
    // What the accepted reply (200 or 206) names its version by, for a later resume's If-Range
    // ("" when it gave no strong validator), and the whole resource's length (-1 unknown).
    // Set back by each FetchURL.
    const std::string& ReplyValidator() const { return replyValidator_; }
    int64_t CompleteLength() const { return completeLength_; }
    int32_t SocketHandle() const { return socketHandle_; }
    // Why the last failure happened, for people, where the code alone does not say it: the
    // certificate or TLS error of failure 12, the status line of an HTTP proxy that refused
    // CONNECT (failure 7), the server's status of a refused reply (failure 4: "HTTP 404 Not
    // Found"), why an address is not fetched (failure 11). "" otherwise; set back by each
    // FetchURL.
    const std::string& FailureReason() const { return failureReason_; }
    // The TLS version of this https download ("TLSv1.3"), once its handshake is done; "" for
    // http and until then. Set back by each FetchURL.
    const std::string& SecureProtocol() const { return secureProtocol_; }
    // This https download's handshake resumed a session the server granted an earlier
    // connection of the process (no certificate exchange). Set back by each FetchURL.
    bool SecureResumed() const { return secureResumed_; }
    // Received bytes that wait inside the connection rather than in the socket (TLS records
    // already read): the notifications count them as data that waits.
    bool HoldsBufferedInput() const;
    // The system's error number (errno) of the last failure 6: why the file could not be
    // opened or written (ENOSPC: the disk is full); 0 when there was none.
    int FileError() const { return file_.Error(); }

    // One socket notification: 1 data can be read, 2 data can be sent, 32 the peer closed.
    void ProcessMessage(int32_t Message);

    static std::string FailureToString(int32_t Why);
    static std::string TripletToQuartet(std::span<const uint8_t> bIn, std::size_t lStart);
    static std::string ToBase64(const std::string& sNormString);
    static uint8_t ShiftLeft(uint8_t bShift, int16_t lPlaces);
    static uint8_t ShiftRight(uint8_t bShift, int16_t lPlaces);

private:
    // Something a step holds while it raises events: tells whether the object still lives
    // and still runs the download the step belongs to.
    class StepGuard {
    public:
        explicit StepGuard(const DataConnection& c) : life_(c.life_), session_(c.session_) {}
        bool Alive() const { return *life_; }
        bool Current(const DataConnection& c) const { return *life_ && c.session_ == session_; }

    private:
        std::shared_ptr<bool> life_;
        uint64_t session_;
    };

    // Runs one step the owner or the loop asked for, then delivers the events it posted.
    template <typename Step>
    void RunStep(Step step) {
        const std::shared_ptr<bool> life = life_;
        step();
        if (*life) DeliverEvents();
    }
    void DeliverEvents();
    // Delivers the events of the step just run; false when a handler destroyed the object or
    // started another download, so the loop that runs the steps stops.
    bool DeliverBetweenSteps(const StepGuard& guard);

    // Events, posted for delivery after the running step.
    void RaiseConnected();
    void RaiseDisconnected();
    void RaiseDownloadFailed(int32_t why);
    // After a StreamBytes it is dropped when that event's handler ended the download.
    void RaiseBytesReceived(bool afterStreamBytes);
    void RaiseStreamBytes(std::span<const uint8_t> bytes);
    void RaiseQuerySent();
    void RaiseObjectMoved(const std::string& url);

    // The steps behind the public members.
    void Dispatch(int32_t message);
    void Abort();
    void StartFromUrl(const std::string& url);
    void Start();

    // Connecting (data_connection_fetch.cpp). Fetch runs a download, fresh or redirected;
    // its TCP stage runs on the loop and ends in OnConnectDone.
    void Fetch();
    bool OpenFileForFetch();
    // The per-download state set back; what a redirect keeps stays.
    void SetBackForFetch();
    void StartTcpStage();
    void OnConnectDone(int socket);
    void TakeConnection(int socket);
    // Ends a download whose connect is still under way: nothing was sent, nothing received.
    void EndConnecting(int32_t why);

    // Sending (data_connection_request.cpp).
    void SendStep();
    void RequestStep();
    std::string ComposeRequest() const;
    long SendData(const std::string& data);
    long SendData(std::span<const uint8_t> data);
    bool FlushPendingOutput();

    // Receiving (data_connection_read.cpp; the header's verdict acted on in data_connection_reply.cpp).
    void ReadLoop();
    // One receive of up to `chunk` bytes into input_; false when the read loop ends here
    // (nothing came, the drain's share is read, or the loop's time slice is over).
    bool ReceiveChunk(std::size_t chunk, bool sliceOver);
    int64_t HeaderStep(const uint8_t* bytes, int64_t n);
    int64_t BodyStep(const uint8_t* bytes, int64_t n);
    // What a receive step leaves to run after its events are delivered.
    enum class NextStep {
        None,
        HeaderBody,   // the body bytes that came in the read that completed the header
        EndComplete,  // the announced body has arrived
        StopAtLimit,  // MaxDownload is reached
    };
    void RunNextStep();
    // Acts on the judged reply header; false when the download ended or another took over.
    bool ApplyReplyHeader(const ReplyStep& step);
    bool PositionFileForBody(const ReplyStep& step);
    // The verdicts that need more than a line; false when the download ended or another
    // took over (Redirect: true when the redirect is followed).
    bool AcceptReply(const ReplyStep& step);
    bool Redirect(const std::string& location, bool tellLoop);
    bool RefuseReply(const ReplyStep& step);
    void BodyFollows(ReplyBody body);
    void TellRefusedStatus();
    void FollowRedirect(const std::string& location);

    // A read of the stream for the HTTP steps (data_connection_transport.cpp): the count, 0 at
    // the end, -1 for nothing now (`wouldBlock`) or a failure.
    long TransportReceive(uint8_t* buffer, std::size_t length, bool* wouldBlock);

    // The stages between the connect and the request (data_connection_stages.cpp): made
    // for each connection; while one is pending the notifications go to it.
    void BuildStages();
    bool StagePending() const;
    void StageStep(int32_t message);
    void ActOnStage(StageVerdict verdict);
    void FailStage(const StageVerdict& verdict);
    // The pending stage's own failure when the peer closes before it is done.
    std::optional<StageVerdict> StageClosedEarly() const;
    // What the stages may use (StageLink).
    long SendBytes(std::span<const uint8_t> bytes) override;
    IoResult ReceiveBytes(uint8_t* buffer, std::size_t length) override;
    void NoteReadFailure() override;
    void WantSendNotice() override;
    bool SocketOpen() const override;
    bool Aborting() const override;
    int32_t ReadLimit() const override { return packetSize_; }
    void UseSecureTransport(std::unique_ptr<TlsTransport> tls) override;
    TlsTransport* SecureTransport() const override;
    void NoteSecureSession(const std::string& protocol, bool resumed) override;

    // Delivery and the end of a download (data_connection_delivery.cpp).
    int64_t DeliverData(const uint8_t* bData, int64_t lLength);
    // Writes the body bytes of a whole receive (input_) to the file in one call, ahead of
    // the deliveries that hand them on packet by packet (each takes its share instead of
    // writing); what no delivery has taken is cut off again when the deliveries stop short.
    void WriteAhead();
    // The announced body has arrived: the download ends as a success, whatever follows.
    void EndComplete();
    // Shuts the socket and runs close processing (its events), then closes what is still open.
    void CloseNow();
    void CloseProcessing();
    // Its steps: the read of what still waits, the ends of a download closed before its
    // reply, and the one event that ends any other.
    void DrainOnClose();
    bool EndsBeforeTheReply();
    void RaiseEndOfDownload();
    bool InCloseProcessing() const { return closingSession_ == session_; }
    // Ends the download at once with a failure: socket and file closed, no later event.
    void EndWithFailure(int32_t why);
    // Closes the socket and the file, ends this download and raises DownloadFailed.
    void CloseAndFail(int32_t why);
    void CloseOwnSocket(int32_t handleAfter);

    DataConnectionEvents events_;
    EventQueue queue_;

    // Settings.
    int32_t downloadType_ = 0;
    std::string filename_;
    bool useTempFile_ = true;
    int32_t proxyType_ = 0;
    std::string proxyHostname_ = "localhost";
    int32_t proxyPort_ = 80;
    std::string hostname_;
    int32_t port_ = 80;
    std::string url_;
    std::string httpUser_;
    std::string httpPass_;
    bool useHttpAuthorization_ = false;
    int32_t packetSize_ = 1024;
    int32_t id_ = 0;
    bool allowCache_ = false;
    std::string proxyUsername_;
    std::string proxyPassword_;
    bool proxyUseRemoteDNS_ = false;
    int32_t proxyAuthentication_ = 0;
    int64_t maxDownload_ = -1;
    bool useResume_ = false;
    int64_t resumeFrom_ = 0;
    std::string resumeValidator_;
    int64_t resumeLength_ = -1;
    bool autoRedirect_ = true;
    std::string caFile_;

    // The scheme, host and port the owner started the download with: the only place the login
    // (HttpUser, HttpPass) is sent to.
    struct Origin {
        bool secure = false;
        std::string host;
        int32_t port = 0;
    };
    Origin loginOrigin_;

    // Status.
    bool isConnected_ = false;
    int64_t receivedCount_ = 0;
    int64_t downloadLength_ = -1;
    int32_t httpReply_ = 0;
    std::string replyValidator_;
    int64_t completeLength_ = -1;
    int32_t socketHandle_ = 0;

    // Per-download state.
    // The reply of the current request, as the HTTP stage reads it; set back by each fetch.
    struct ReplyProgress {
        bool headerPending = true;
        std::unique_ptr<ReplyReader> reader;
        bool bodyComplete = false;  // the announced length has arrived
        // The reply's body goes nowhere: it is a refusal's error page, or it would spoil a file
        // the download did not make (file_keeping.h).
        bool discardBody = false;
        NextStep next = NextStep::None;
        std::vector<uint8_t> headerBody;  // for NextStep::HeaderBody
    };
    ReplyProgress reply_;
    MemoryBuffer buffer_;
    BodyFile file_;
    TcpStage tcp_;                     // name lookups and the connect
    bool abortRequested_ = false;
    std::string redirectURL_;
    bool redirecting_ = false;
    bool finished_ = false;
    int redirectCount_ = 0;
    bool readFailed_ = false;  // a reset or read error: the end is a failure, not a success
    bool truncated_ = false;   // TLS ended without close_notify: complete only at the length
    bool secure_ = false;      // this download's URL is https
    std::string failureReason_;
    std::string secureProtocol_;
    bool secureResumed_ = false;
    ConnectionStream stream_;  // the socket, plain or TLS
    StageChain stages_;  // the SOCKS grant, the CONNECT tunnel, TLS: as this connection needs
    int64_t drainBudget_ = -1;   // bytes close processing may still read; -1: no drain running
    // Received bytes not handed on yet. The socket is read in chunks of whole packets and
    // each packet is handled as one read of PacketSize bytes would be; a chunk is shared
    // with the steps using it, so a nested read (a handler that disconnects) never writes
    // over bytes a handler may still be looking at.
    struct InputChunk {
        std::vector<uint8_t> bytes;
        std::size_t pos = 0;
        std::size_t end = 0;
    };
    std::shared_ptr<InputChunk> input_;

    uint64_t session_ = 1;         // grows with every FetchURL, redirects included
    uint64_t closingSession_ = 0;  // the session whose close processing is running
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
    bool registered_ = false;
};

}  // namespace orvalis::engine
