#pragma once
// TLS over a connected, non-blocking TCP socket (OpenSSL 3), client side: TLS 1.2 or later,
// SNI, the system's trust store plus an optional extra trust anchor file, the chain and the
// host name (an IP address against the certificate's IP SANs) verified during the handshake,
// renegotiation refused. There is no way to switch verification off.
//
// The handshake is a step the connection runs on socket notifications: each call goes as far
// as the socket allows and says what it waits for. Nothing here blocks or touches the loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/transport.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace orvalis::engine {

class TlsTransport final : public Transport {
public:
    enum class Step { Done, WantRead, WantWrite, Failed };

    // Ready for its handshake with `host` (a name, or a dotted IPv4 / IPv6 address) at `port`
    // over `socket`, trusting the system's store and, when `extraTrustFile` is not empty, the
    // PEM certificates in that file too (the process's shared context, tls_context.h), and
    // offering a session that peer granted before. Nothing, with `reason` set, when that
    // cannot be set up.
    static std::unique_ptr<TlsTransport> Create(int socket, const std::string& host, int32_t port,
                                                const std::string& extraTrustFile, std::string& reason);
    ~TlsTransport() override;
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    // Runs the handshake as far as the socket allows.
    Step Handshake();
    bool HandshakeDone() const { return handshakeDone_; }
    // Why the handshake failed, for people: the verification error ("certificate has
    // expired", "hostname mismatch", ...) or the protocol error.
    const std::string& FailureReason() const { return reason_; }
    // The protocol version agreed ("TLSv1.3"), once the handshake is done.
    std::string Version() const;
    // The handshake resumed an earlier session (no certificate exchange).
    bool Resumed() const;

    IoResult Receive(uint8_t* buffer, std::size_t length) override;
    IoResult Send(const uint8_t* data, std::size_t length) override;
    std::size_t BufferedInput() const override;

private:
    TlsTransport() = default;
    IoResult::Status ClassifyReadError(int error) const;

    int socket_ = -1;
    SSL* ssl_ = nullptr;
    bool handshakeDone_ = false;
    bool broken_ = false;  // a fatal error: no close_notify goes out, nothing more is read
    IoResult::Status end_ = IoResult::Status::Data;  // once the stream has ended, how it did
    bool endReported_ = false;
    bool waitsForSocket_ = false;  // the last read stopped for want of socket data
    std::string reason_;
};

}  // namespace orvalis::engine
