#pragma once
// The HTTP/1.0 GET request of a download (RFC 1945), composed from the connection's settings
// at the moment it is sent.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvalis::engine {

struct RequestSettings {
    std::string url;       // the URL asked for, as the owner (or a redirect) gave it
    std::string hostname;  // the Host line's value (HostField)
    bool useResume = false;
    int64_t resumeFrom = 0;
    std::string ifRange;  // a resumed request's validator ("" none)
    // The peer the request goes to: 0 the server itself (directly, through SOCKS or inside a
    // CONNECT tunnel); 2, 3 a SOCKS proxy's grant, which also reaches the server itself; any
    // other value an HTTP proxy that forwards it (1 is also asked to keep the connection alive).
    int32_t proxyType = 0;
    bool allowCache = false;
    bool useHttpAuthorization = false;
    std::string httpUser;
    std::string httpPass;
    // The login an HTTP proxy is given (Proxy-Authorization, RFC 7235 section 4.4); only a
    // request the proxy forwards carries it, and only when a user name is set.
    std::string proxyUser;
    std::string proxyPass;
};

// The Host line's value (RFC 7230 section 5.4, RFC 9110 section 7.2): the host, and ":port"
// whenever the port is not the scheme's default (80 for http, 443 for https). A server that
// builds redirects from it (Apache's "/dir" to "/dir/") would otherwise send the client to
// the default port.
std::string HostField(const std::string& hostname, int32_t port, bool secure);

// The origin form of a URL's request target (RFC 9112 section 3.2.1): its path and query,
// "/" for an empty path, never the fragment (RFC 3986 section 3.5: it is for the client).
// A text without "://" is taken as a path already.
std::string OriginForm(std::string_view url);

// Whether the request goes to an HTTP proxy that forwards it: only that peer is given the
// absolute form (RFC 9112 section 3.2.2; RFC 1945 section 5.1.2), which servers that read the
// path literally would not find.
bool ForwardedByProxy(int32_t proxyType);

// The request target as it may stand on the request line: bytes that cannot appear in a
// request target (RFC 3986 section 2: blanks, controls, DEL, non-ASCII) become %XX, so the
// target stays one token. Everything else, "%" included, is kept as written.
std::string RequestTarget(std::string_view url);

// The whole request, every line ended by CR LF, the blank line included. The request line
// carries the URL as given to an HTTP proxy, its origin form to anyone else.
std::string BuildRequest(const RequestSettings& settings);

// The status of a proxy that wants a login (RFC 7235 section 3.2).
inline constexpr int32_t kProxyLoginWanted = 407;

// Follows the status of a 407 in the failure's reason: the proxy wants a login, or refused the
// user name given.
std::string ProxyLoginHint(const std::string& userSent);

// "Proxy-Authorization: Basic ..." with its CR LF (RFC 7235 section 4.4, the Basic scheme of
// RFC 7617 section 2), or "" when there is no user name to give.
std::string ProxyAuthorizationLine(const std::string& user, const std::string& password);

}  // namespace orvalis::engine
