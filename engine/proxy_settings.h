#pragma once
// The proxy half of a connection's settings, gathered so that the command line, the download
// manager and the connection hand them around as one value. Field names follow the
// connection's properties of the same name.
#include <cstdint>
#include <string>

namespace orvalis::engine {

struct ProxySettings {
    int32_t ProxyType = 0;  // 0 direct, 1 HTTP proxy, 2 SOCKS4 (4a with remote DNS), 3 SOCKS5
    std::string ProxyHostname = "localhost";
    int32_t ProxyPort = 80;
    std::string ProxyUsername;  // SOCKS4 user id, SOCKS5 user name
    std::string ProxyPassword;  // SOCKS5 only; never printed
    bool ProxyUseRemoteDNS = false;
    int32_t ProxyAuthentication = 0;  // SOCKS5 method offered first: 0 none, 2 user/password

    // One line for messages and logs: every field but the password, which shows only
    // whether one is set ("password set" / "no password").
    std::string Describe() const;
};

}  // namespace orvalis::engine
