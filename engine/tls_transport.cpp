#include "engine/tls_transport.h"

#include "engine/tls_context.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace orvalis::engine {

namespace {

// What the read-ahead buffer holds at most (tls_context.cpp sets it).
constexpr long kReadBuffer = 64 * 1024;

// The socket as OpenSSL sees it. OpenSSL's own socket BIO writes with write(2), which raises
// SIGPIPE on a connection the peer has reset; these send with MSG_NOSIGNAL instead, so a
// reset is an error to report, never the end of the program.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

int BioWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do {
        n = ::send(SocketOf(bio), data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* buffer, int length) {
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do {
        n = ::recv(SocketOf(bio), buffer, static_cast<std::size_t>(length), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

int BioPuts(BIO* bio, const char* text) { return BioWrite(bio, text, static_cast<int>(std::strlen(text))); }

long BioCtrl(BIO*, int command, long, void*) {
    // Everything is written at once; nothing else is asked of a socket by the TLS layer.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketBioMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "orvalis download socket");
        if (!m) return m;
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_puts(m, BioPuts);
        BIO_meth_set_ctrl(m, BioCtrl);
        BIO_meth_set_create(m, BioCreate);
        return m;
    }();
    return method;
}

bool IsIpLiteral(const std::string& host) {
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The last error OpenSSL queued, as its own text ("unsupported protocol", ...), or "".
std::string QueuedErrorText() {
    unsigned long last = 0;
    while (const unsigned long e = ERR_get_error()) last = e;
    if (!last) return "";
    const char* text = ERR_reason_error_string(last);
    return text ? text : "error " + std::to_string(ERR_GET_REASON(last));
}

}  // namespace

std::unique_ptr<TlsTransport> TlsTransport::Create(int socket, const std::string& host, int32_t port,
                                                   const std::string& extraTrustFile, std::string& reason) {
    std::unique_ptr<TlsTransport> t(new TlsTransport());
    t->socket_ = socket;
    ERR_clear_error();
    SSL_CTX* ctx = tls_context::ClientContext(extraTrustFile, reason);
    const BIO_METHOD* method = SocketBioMethod();
    if (!ctx) return nullptr;
    if (!method) {
        reason = "the TLS library cannot be set up";
        return nullptr;
    }

    t->ssl_ = SSL_new(ctx);
    BIO* bio = t->ssl_ ? BIO_new(method) : nullptr;
    if (!bio) {
        reason = "the TLS library cannot be set up";
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(socket)));
    SSL_set_bio(t->ssl_, bio, bio);
    SSL_set_connect_state(t->ssl_);
    // A session this peer granted an earlier connection is offered; it was verified for this
    // very host, port and trust setting.
    tls_context::ResumeAndKeepSessions(t->ssl_, tls_context::PeerKey(host, port, extraTrustFile));

    // The name the certificate must carry: an address against its IP SANs, a name against
    // its DNS names (RFC 6125; no partial wildcards such as "f*.example.com").
    X509_VERIFY_PARAM* param = SSL_get0_param(t->ssl_);
    bool named;
    if (IsIpLiteral(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
                // Server Name Indication carries names only, never addresses (RFC 6066 section 3).
                SSL_set_tlsext_host_name(t->ssl_, host.c_str()) == 1;
    }
    if (!named) {
        reason = "the host name " + host + " cannot be checked against a certificate";
        return nullptr;
    }
    return t;
}

TlsTransport::~TlsTransport() {
    if (ssl_) {
        // close_notify, so the server sees a proper end (RFC 8446 section 6.1); one try, no wait.
        if (handshakeDone_ && !broken_) SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
    ERR_clear_error();
}

TlsTransport::Step TlsTransport::Handshake() {
    if (handshakeDone_) return Step::Done;
    if (broken_) return Step::Failed;
    ERR_clear_error();
    errno = 0;
    const int result = SSL_connect(ssl_);
    if (result == 1) {
        handshakeDone_ = true;
        return Step::Done;
    }
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ) return Step::WantRead;
    if (error == SSL_ERROR_WANT_WRITE) return Step::WantWrite;

    broken_ = true;
    const int socketError = errno;
    const long verify = SSL_get_verify_result(ssl_);
    const std::string queued = QueuedErrorText();
    if (verify != X509_V_OK) {
        reason_ = std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify);
    } else if (!queued.empty() && queued != "unexpected eof while reading") {
        reason_ = "TLS handshake failed: " + queued;
    } else if (error == SSL_ERROR_SYSCALL && socketError != 0) {
        reason_ = std::string("TLS handshake failed: ") + std::strerror(socketError);
    } else {
        reason_ = "TLS handshake failed: the server closed the connection";
    }
    return Step::Failed;
}

std::string TlsTransport::Version() const { return handshakeDone_ ? SSL_get_version(ssl_) : ""; }

bool TlsTransport::Resumed() const { return handshakeDone_ && SSL_session_reused(ssl_) == 1; }

IoResult::Status TlsTransport::ClassifyReadError(int error) const {
    switch (error) {
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            return IoResult::Status::Again;
        case SSL_ERROR_ZERO_RETURN:
            return IoResult::Status::End;  // the peer's close_notify
        case SSL_ERROR_SSL:
            // OpenSSL 3 reports a socket closed without close_notify this way.
            if (ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
                return IoResult::Status::Truncated;
            return IoResult::Status::Failed;
        case SSL_ERROR_SYSCALL:
            return errno == 0 ? IoResult::Status::Truncated : IoResult::Status::Failed;
        default:
            return IoResult::Status::Failed;
    }
}

IoResult TlsTransport::Receive(uint8_t* buffer, std::size_t length) {
    if (end_ != IoResult::Status::Data) {
        endReported_ = true;
        return {end_, 0};
    }
    if (!handshakeDone_) return {IoResult::Status::Again, 0};
    // One call gathers as many records as the buffer holds, as one recv would on a plain
    // socket; the end of the stream is kept for the next call when data came before it.
    waitsForSocket_ = false;
    std::size_t total = 0;
    while (total < length) {
        std::size_t got = 0;
        ERR_clear_error();
        errno = 0;
        const int result = SSL_read_ex(ssl_, buffer + total, length - total, &got);
        if (result == 1) {
            total += got;
            continue;
        }
        const IoResult::Status status = ClassifyReadError(SSL_get_error(ssl_, result));
        ERR_clear_error();
        if (status == IoResult::Status::Again) {
            // What the TLS layer still holds is part of a record: only the socket completes it.
            waitsForSocket_ = true;
            return {total > 0 ? IoResult::Status::Data : IoResult::Status::Again, total};
        }
        end_ = status;
        if (status != IoResult::Status::End) broken_ = true;
        // A close_notify ends the stream even when the peer keeps its socket open: the
        // receiving side is shut, so the socket shows its end like a plain one at FIN.
        if (status == IoResult::Status::End) ::shutdown(socket_, SHUT_RD);
        break;
    }
    if (total > 0) return {IoResult::Status::Data, total};
    if (end_ == IoResult::Status::Data) return {IoResult::Status::Again, 0};
    endReported_ = true;
    return {end_, 0};
}

IoResult TlsTransport::Send(const uint8_t* data, std::size_t length) {
    if (length == 0) return {IoResult::Status::Data, 0};
    if (!handshakeDone_ || broken_) return {IoResult::Status::Failed, 0};
    std::size_t written = 0;
    ERR_clear_error();
    if (SSL_write_ex(ssl_, data, length, &written) == 1) return {IoResult::Status::Data, written};
    const int error = SSL_get_error(ssl_, 0);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) return {IoResult::Status::Again, 0};
    broken_ = true;
    return {IoResult::Status::Failed, 0};
}

std::size_t TlsTransport::BufferedInput() const {
    // The handshake goes on from socket events of its own; nothing is data before it is done.
    if (!ssl_ || !handshakeDone_) return 0;
    if (end_ != IoResult::Status::Data) return endReported_ ? 0 : 1;  // the end still to be read
    const int pending = SSL_pending(ssl_);
    if (pending > 0) return static_cast<std::size_t>(pending);
    // Records read ahead but not yet decrypted: at most what the read buffer holds. After a read
    // that asked the socket for more, what is left is a partial record, which is no data to
    // read until the socket brings the rest (counting it would spin the loop).
    if (waitsForSocket_ || !SSL_has_pending(ssl_)) return 0;
    return static_cast<std::size_t>(kReadBuffer) + 1024;
}

}  // namespace orvalis::engine
