#pragma once
// The numbered failures a download reports through DownloadFailed, and their texts.
#include <cstdint>
#include <string>

namespace orvalis::engine {

enum FailureCode : int32_t {
    kClosedEarly = 0,          // closed (or reset) before the whole resource arrived
    kAborted = 1,              // Disconnect
    kNoNotifyWindow = 2,       // the notification source could not be made
    kCannotSendRequest = 3,
    kBadReply = 4,             // status not accepted, or a reply that cannot be read
    kCannotConnectHost = 5,
    kCannotCreateFile = 6,     // the download file cannot be opened or written
    kProxyUnreachable = 7,     // connect to the proxy failed, or a proxy message not sent
    kProxyRefused = 8,
    kProxyMethodRefused = 9,
    kProxyLoginRefused = 10,
    kBadUrl = 11,
    // The TLS handshake failed: a certificate not trusted, expired or for another name, a
    // protocol below TLS 1.2, a server that broke off. FailureReason() tells which.
    kSecureConnectionFailed = 12,
};

// The text of each failure code: the one table of them.
std::string FailureToString(int32_t Why);

// Why a reply is refused when it is no HTTP reply at all (no "HTTP/" status line with a status
// code), for FailureReason.
inline constexpr char kNotHttpReason[] = "The reply is not an HTTP reply.";

}  // namespace orvalis::engine
