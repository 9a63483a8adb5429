#pragma once
// The TLS client contexts of the process and the sessions they may resume. Building a context
// reads the system's whole trust store (some 150 certificates, tens of milliseconds), so it is
// built once per trust setting and shared by every https connection, redirects included; a
// trust file that changes on disk gets a new context. A session a server grants (a TLS 1.3
// ticket, or a TLS 1.2 session) is kept per host, port and trust setting and offered, once, to
// the next connection there, which then skips the certificate exchange (RFC 8446 section 2.2).
// Everything runs on the one thread of the main loop.
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace orvalis::engine::tls_context {

// The context for the system's store plus, when `extraTrustFile` is not empty, the PEM
// certificates in that file; nullptr with `reason` set when it cannot be built. The caller
// takes no ownership (SSL_new holds its own reference).
SSL_CTX* ClientContext(const std::string& extraTrustFile, std::string& reason);

// Offers `ssl` the session kept for `peer` (a key naming host, port and trust setting), if
// any, and files the sessions its handshake will be granted under that key.
void ResumeAndKeepSessions(SSL* ssl, const std::string& peer);

// The key of a peer for ResumeAndKeepSessions.
std::string PeerKey(const std::string& host, int32_t port, const std::string& extraTrustFile);

// How many contexts were built in this process (for tests: one per trust setting).
int ContextsBuilt();

}  // namespace orvalis::engine::tls_context
