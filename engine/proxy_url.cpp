#include "engine/proxy_url.h"

#include <algorithm>
#include <cctype>

namespace orvalis::engine {

namespace {

struct Scheme {
    std::string_view name;
    int32_t type;
    bool remoteDns;
    bool takesUser;
    bool takesPassword;
};

constexpr Scheme kSchemes[] = {
    // An HTTP proxy's login goes in Proxy-Authorization (RFC 7235 section 4.4), as Proxy.ini's.
    {"http", 1, false, true, true},
    {"socks4", 2, false, true, false},
    {"socks4a", 2, true, true, false},
    {"socks5", 3, false, true, true},
    {"socks5h", 3, true, true, true},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> ParsePort(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    int32_t port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::optional<ProxySettings> Refuse(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

namespace {

// USER[:PASS] of the address into `settings`; a reason when it cannot be used, "" when it can.
std::string ReadUserInfo(std::string_view userinfo, const Scheme& scheme, ProxySettings& settings) {
    const std::size_t colon = userinfo.find(':');
    if (colon != std::string_view::npos && !scheme.takesPassword) return "a SOCKS4 proxy takes a user id but no password";
    const std::optional<std::string> user = PercentDecode(userinfo.substr(0, colon));
    if (!user) return "bad %-escape in the proxy user name";
    settings.ProxyUsername = *user;
    if (colon == std::string_view::npos) return "";
    const std::optional<std::string> password = PercentDecode(userinfo.substr(colon + 1));
    if (!password) return "bad %-escape in the proxy password";
    settings.ProxyPassword = *password;
    settings.ProxyAuthentication = 2;
    return "";
}

// HOST:PORT of the address into `settings`; a reason when it cannot be used, "" when it can.
std::string ReadHostAndPort(std::string_view rest, ProxySettings& settings) {
    if (!rest.empty() && rest.front() == '[') return "IPv6 proxy addresses are not supported";
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return "the proxy address needs a :port";
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || host.find(':') != std::string_view::npos) return "the proxy address needs a host name";
    const std::optional<int32_t> port = ParsePort(rest.substr(colon + 1));
    if (!port) return "the proxy port must be a number from 1 to 65535";
    settings.ProxyHostname = std::string(host);
    settings.ProxyPort = *port;
    return "";
}

}  // namespace

std::optional<ProxySettings> ParseProxyUrl(std::string_view url, std::string* error) {
    const std::size_t separator = url.find("://");
    if (separator == std::string_view::npos) return Refuse(error, "the proxy address has no scheme://");
    const std::string schemeName = Lower(url.substr(0, separator));
    const Scheme* scheme = nullptr;
    for (const Scheme& candidate : kSchemes)
        if (candidate.name == schemeName) scheme = &candidate;
    if (!scheme)
        return Refuse(error, "unknown proxy scheme \"" + schemeName +
                                 "\" (http, socks4, socks4a, socks5 or socks5h)");

    std::string_view rest = url.substr(separator + 3);
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.find_first_of("/?#") != std::string_view::npos)
        return Refuse(error, "a proxy address has no path");

    ProxySettings settings;
    settings.ProxyType = scheme->type;
    settings.ProxyUseRemoteDNS = scheme->remoteDns;
    settings.ProxyAuthentication = 0;
    // The last "@" ends the user part, so an unescaped "@" in a password still parses.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        if (std::string reason = ReadUserInfo(rest.substr(0, at), *scheme, settings); !reason.empty())
            return Refuse(error, std::move(reason));
        rest = rest.substr(at + 1);
    }
    if (std::string reason = ReadHostAndPort(rest, settings); !reason.empty()) return Refuse(error, std::move(reason));
    return settings;
}

}  // namespace orvalis::engine
