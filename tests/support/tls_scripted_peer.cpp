/*
 * Serves TLS on a loopback port and plays the same script to each client: handshake, read one
 * request header, send the records, then end the way the script says. The accept loop hands each
 * connection to Play and closes the socket afterwards. Requests are shared with the test's thread
 * under a mutex, while the script and the TLS context are set before the loop starts and stay
 * unchanged until it has stopped.
 */
#include "support/tls_scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace orvalis::testing {

TlsScriptedPeer::TlsScriptedPeer(const std::string& certificateFile, const std::string& keyFile, TlsPeerScript script)
    : script_(std::move(script)) {
    // OpenSSL writes with write(2): a client that closed early must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("scripted TLS peer: certificate or key not usable");
    // Started last, since Play needs the context with its certificate and key loaded. The socket
    // is closed here because SSL_free leaves a descriptor given through SSL_set_fd open.
    loop_.Start([this](int fd) {
        Play(fd);
        ::close(fd);
    });
}

// The loop stops first, as Play makes its SSL objects from the context.
TlsScriptedPeer::~TlsScriptedPeer() {
    loop_.Stop();
    SSL_CTX_free(context_);
}

std::string TlsScriptedPeer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(loop_.Port()) + path;
}

std::vector<std::string> TlsScriptedPeer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// No record spans header and body. A header of 8 bytes is cut into 1, 2, 3 and 2, the last piece
// being what is left. A reply without a blank line is treated as all header.
std::vector<std::string> TlsScriptedPeer::CutIntoRecords(const std::string& reply, std::size_t largest) {
    std::vector<std::string> records;
    const std::size_t headerEnd = reply.find("\r\n\r\n");
    const std::size_t bodyStart = headerEnd == std::string::npos ? reply.size() : headerEnd + 4;
    std::size_t at = 0;
    for (std::size_t size = 1; at < bodyStart; ++size) {
        const std::size_t n = std::min(size, bodyStart - at);
        records.push_back(reply.substr(at, n));
        at += n;
    }
    // Sizes climb to largest and come back down: with largest 3, a body of 9 bytes becomes 1, 2,
    // 3, 2, 1.
    std::size_t size = 1;
    bool growing = true;
    while (at < reply.size()) {
        const std::size_t n = std::min(size, reply.size() - at);
        records.push_back(reply.substr(at, n));
        at += n;
        if (growing && size >= largest) growing = false;
        if (!growing && size <= 1) growing = true;
        size = growing ? size + 1 : size - 1;
    }
    return records;
}

void TlsScriptedPeer::Play(int fd) {
    // Every record goes out in its own segment, as far as TCP allows.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A client that falls silent for ten seconds fails the handshake or the read, so it cannot
    // hold the thread for good.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        // Searches the whole text gathered so far, because the blank line may be split between two
        // reads.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        bool sent = true;
        // After a failed write the rest is skipped. An empty string would make no record, so it is
        // passed over; one above 16384 bytes, the TLS limit, would be split into several.
        for (const std::string& record : script_.records)
            if (sent && !record.empty()) sent = SSL_write(ssl, record.data(), static_cast<int>(record.size())) > 0;
        if (sent && script_.waitForClient) {
            timeval longer{30, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &longer, sizeof longer);
            // Discards what still arrives until the client closes, an error occurs or 30 seconds
            // pass without data.
            while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
            }
        }
        if (sent && script_.pauseBeforeEndMs > 0) ::usleep(static_cast<useconds_t>(script_.pauseBeforeEndMs) * 1000);
        // A single call sends close_notify without waiting for the client's own. When it is left
        // out, the client sees the connection end with no alert.
        if (sent && script_.closeNotify) SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    // OpenSSL keeps its error queue per thread, so a failure left here would carry over to the
    // next connection this thread serves.
    ERR_clear_error();
}

}  // namespace orvalis::testing
