#include "engine/http_request.h"

#include "engine/base64.h"

namespace orvalis::engine {

std::string OriginForm(std::string_view url) {
    std::string_view rest = url;
    if (const std::size_t marker = url.find("://"); marker != std::string_view::npos) {
        // The authority ends at the first "/", "?" or "#" (RFC 3986 section 3.2).
        const std::size_t end = url.find_first_of("/?#", marker + 3);
        rest = end == std::string_view::npos ? std::string_view() : url.substr(end);
    }
    rest = rest.substr(0, rest.find('#'));
    if (rest.empty() || rest.front() != '/') return "/" + std::string(rest);
    return std::string(rest);
}

std::string HostField(const std::string& hostname, int32_t port, bool secure) {
    const int32_t schemeDefault = secure ? 443 : 80;
    return port == schemeDefault ? hostname : hostname + ":" + std::to_string(port);
}

bool ForwardedByProxy(int32_t proxyType) { return proxyType != 0 && proxyType != 2 && proxyType != 3; }

std::string RequestTarget(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string target;
    target.reserve(url.size());
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F) {
            target += '%';
            target += kHex[c >> 4];
            target += kHex[c & 15];
        } else {
            target += ch;
        }
    }
    return target;
}

std::string BuildRequest(const RequestSettings& s) {
    std::string request;
    request.reserve(256 + s.url.size());
    auto line = [&](std::string_view text) {
        request += text;
        request += "\r\n";
    };
    line("GET " + RequestTarget(ForwardedByProxy(s.proxyType) ? s.url : OriginForm(s.url)) + " HTTP/1.0");
    line("Accept: */*");
    line("User-Agent: Tolvane Download Class");
    line("Host: " + s.hostname);
    if (s.useResume) line("Range: bytes=" + std::to_string(s.resumeFrom) + "-");  // RFC 7233 2.1
    // RFC 9110 13.1.5: the part only while the resource is still the version the file holds;
    // otherwise the whole new version, as a 200.
    if (s.useResume && !s.ifRange.empty()) line("If-Range: " + s.ifRange);
    if (s.proxyType == 1) line("Proxy-Connection: Keep-Alive");
    // Never to the origin server: the proxy's login is for the proxy alone.
    if (ForwardedByProxy(s.proxyType)) request += ProxyAuthorizationLine(s.proxyUser, s.proxyPass);
    if (!s.allowCache) {
        line("Pragma: no-cache");          // RFC 1945 10.12, for HTTP/1.0 caches
        line("Cache-Control: no-cache");   // RFC 7234 5.2.1.4, for HTTP/1.1 caches
    }
    if (s.useHttpAuthorization && (!s.httpUser.empty() || !s.httpPass.empty()))
        line("Authorization: Basic " + ToBase64(s.httpUser + ":" + s.httpPass));  // RFC 7617 2
    line("");
    return request;
}

std::string ProxyLoginHint(const std::string& userSent) {
    return userSent.empty() ? ": the proxy wants a login (user name and password)"
                            : ": the proxy refused its user name and password";
}

std::string ProxyAuthorizationLine(const std::string& user, const std::string& password) {
    if (user.empty()) return "";
    return "Proxy-Authorization: Basic " + ToBase64(user + ":" + password) + "\r\n";
}

}  // namespace orvalis::engine
