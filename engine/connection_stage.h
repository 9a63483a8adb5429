#pragma once
// A download's connection as a chain of stages between the TCP connect and the HTTP exchange:
// a SOCKS proxy's grant, an HTTP proxy's CONNECT tunnel, the TLS handshake with the origin
// server. Each stage has one job over the pure reader of its protocol (socks_handshake.h,
// connect_tunnel.h, tls_transport.h); while one is pending the connection's "can send" and
// "can read" notifications go to it instead of the HTTP request and the read loop.
//
// A stage never raises an event: it answers each notification with a verdict, and the
// connection acts on it once the stage has returned (the failure event, or the next stage's
// first step, or the HTTP request once the last stage is done).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/transport.h"

namespace orvalis::engine {

class TlsTransport;

// What a stage may do with its connection.
class StageLink {
public:
    // Hands bytes to the stream in one call; what finds no room goes out at the next "can
    // send". -1 when the stream cannot take them at all.
    virtual long SendBytes(std::span<const uint8_t> bytes) = 0;
    // Reads from the stream as it stands (plain, or TLS once a stage made it so).
    virtual IoResult ReceiveBytes(uint8_t* buffer, std::size_t length) = 0;
    // A read that failed (a reset): the end of the download cannot be a success.
    virtual void NoteReadFailure() = 0;
    virtual void WantSendNotice() = 0;
    virtual bool SocketOpen() const = 0;
    // Disconnect is ending the download: nothing more is read for a stage.
    virtual bool Aborting() const = 0;
    // The most a stage reads at once (PacketSize).
    virtual int32_t ReadLimit() const = 0;
    // The TLS stream over the socket from now on; nullptr once the socket has closed.
    virtual void UseSecureTransport(std::unique_ptr<TlsTransport> tls) = 0;
    virtual TlsTransport* SecureTransport() const = 0;
    // The TLS handshake is done: its version ("TLSv1.3"), and whether it resumed a session.
    virtual void NoteSecureSession(const std::string& protocol, bool resumed) = 0;

protected:
    ~StageLink() = default;
};

struct StageVerdict {
    enum class Kind {
        Waiting,  // the next notification goes on
        Done,     // the stage's job is done: the next stage (or the HTTP request) starts now
        Failed,   // the download ends with `failure`
    };
    Kind kind = Kind::Waiting;
    int32_t failure = 0;
    std::string reason;  // Failed: why, for people ("" when the code says it)
    // Failed: the socket and the file close, but IsConnected stays as it was (a SOCKS
    // refusal); otherwise the connection is over.
    bool keepsConnected = false;

    static StageVerdict Wait() { return {}; }
    static StageVerdict Finish() {
        StageVerdict done;
        done.kind = Kind::Done;
        return done;
    }
    static StageVerdict Fail(int32_t why, std::string reason = "", bool keepsConnected = false) {
        return {Kind::Failed, why, std::move(reason), keepsConnected};
    }
};

class ConnectionStage {
public:
    virtual ~ConnectionStage() = default;
    // "Can send": also the stage's first step, run as soon as the stage before it is done.
    virtual StageVerdict OnCanSend(StageLink& link) = 0;
    virtual StageVerdict OnCanRead(StageLink& link) = 0;
    // Bytes this stage handed over could not go out later on.
    virtual StageVerdict OnSendFailed() const = 0;
    // The peer closed before this stage was done: its own failure, or Waiting when the
    // closing of the reply as a whole says it (closed early).
    virtual StageVerdict OnClosedBeforeDone() const = 0;
};

}  // namespace orvalis::engine
