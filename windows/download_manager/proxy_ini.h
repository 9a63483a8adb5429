#pragma once
// The download manager's proxy settings, kept in Proxy.ini in the program folder: host, port,
// user name, password, and an optional fifth line with the proxy type (0 direct, 1 HTTP,
// 2 SOCKS4/4a, 3 SOCKS5). The file holds a password: it is read only here, never written by
// the program, never shown and never logged.
#include <cstdint>
#include <string>

namespace orvalis::download_manager {

inline constexpr char kProxyFile[] = "Proxy.ini";

struct ProxyIni {
    std::string host;
    int32_t port = 0;
    std::string user;
    std::string password;
    int32_t type = 0;  // anything but 1, 2 or 3 is 0: a direct connection
};

// Reads Proxy.ini from `folder`. A missing or short file gives what was read before the gap
// and type 0, so downloads go direct; a fifth line that is not 1, 2 or 3 is type 0 as well.
// A file that others may read is made owner-only first (it holds a password).
ProxyIni ReadProxyIni(const std::string& folder);

// What a SOCKS5 proxy is offered first: user name and password (2) when a user name is set,
// none (0) otherwise.
int32_t Socks5Method(const ProxyIni& proxy);

}  // namespace orvalis::download_manager
