// The seam of the proxy handshakes. While a SOCKS handshake is pending (ProxyType 2 or 3 and
// no grant yet), "can send" runs ProxySendStep and "can read" runs ProxyReplyStep instead of
// the HTTP request and the read loop; once the proxy grants the connection, handshakeDone_ is
// set and the send step sends the HTTP request (RequestStep) as for a direct connection.
// An HTTP proxy (ProxyType 1) has no handshake: its request is sent at once.
#include "download/data_connection.h"
#include "download/failure_codes.h"

namespace orvalis::download {

bool DataConnection::HandshakePending() const {
    return (proxyType_ == 2 || proxyType_ == 3) && !handshakeDone_;
}

// Without the SOCKS handshakes this build cannot speak to a SOCKS proxy: a download through
// one ends at its first step rather than sending HTTP to a proxy that expects SOCKS.
void DataConnection::ProxySendStep() { FailHandshake(kProxyUnreachable); }

void DataConnection::ProxyReplyStep() { FailHandshake(kProxyUnreachable); }

void DataConnection::FailHandshake(int32_t why) { EndWithFailure(why); }

}  // namespace orvalis::download
