#pragma once
// A blocking stand-in for the download connection's send and reply steps, enough to drive the
// SOCKS handshake over a real socket and fetch one file with an HTTP/1.0 GET afterwards. It
// reads exactly as the connection must: never more than the handshake wants.
#include <cstdint>
#include <optional>
#include <string>

#include "download/proxy_settings.h"

namespace orvalis::testing {

struct FetchResult {
    // The download failure code the connection would raise (7, 8, 9, 10), 0 when the reply
    // came; kClosedEarly / kTimedOut for what the connection would see as close processing.
    int32_t failure = 0;
    std::string request;  // the HTTP request sent
    std::string header;   // reply header up to and including the blank line
    std::string body;
    std::optional<int32_t> chosenMethod;
};

constexpr int32_t kClosedEarly = -1;
constexpr int32_t kTimedOut = -2;

// Connects to 127.0.0.1:proxyPort (or straight to the origin when ProxyType is 0), runs the
// handshake for ProxyType 2 and 3, then asks for http://host:port{path}.
FetchResult FetchThroughProxy(int proxyPort, const download::ProxySettings& proxy, const std::string& host,
                              int port, const std::string& path);

}  // namespace orvalis::testing
