#pragma once
// The HTTP/1.0 GET request of a download (RFC 1945), composed from the connection's settings
// at the moment it is sent.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvalis::download {

struct RequestSettings {
    std::string url;       // request target; the whole URL as the owner gave it
    std::string hostname;  // Host line, never with a port
    bool useResume = false;
    int64_t resumeFrom = 0;
    int32_t proxyType = 0;  // 1: an HTTP proxy is asked to keep the connection alive
    bool allowCache = false;
    bool useHttpAuthorization = false;
    std::string httpUser;
    std::string httpPass;
};

// The request target as it may stand on the request line: bytes that cannot appear in a
// request target (RFC 3986 section 2: blanks, controls, DEL, non-ASCII) become %XX, so the
// target stays one token. Everything else, "%" included, is kept as written.
std::string RequestTarget(std::string_view url);

// The whole request, every line ended by CR LF, the blank line included.
std::string BuildRequest(const RequestSettings& settings);

}  // namespace orvalis::download
