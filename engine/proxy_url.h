#pragma once
// The proxy address that orvalis-get takes with --proxy, read into the connection's proxy
// settings:
//
//   http://[user[:password]@]host:port    HTTP proxy (ProxyType 1); the login goes in
//                                         Proxy-Authorization
//   socks4://[userid@]host:port           SOCKS4, the origin resolved here
//   socks4a://[userid@]host:port          SOCKS4a, the proxy resolves the origin
//   socks5://[user[:password]@]host:port  SOCKS5, the origin resolved here
//   socks5h://[user[:password]@]host:port SOCKS5, the proxy resolves the origin
//
// The scheme is read without regard to case. User id, user name and password may carry
// %XX escapes (for an "@" or ":" of their own). A password, even an empty one after ":",
// asks for RFC 1929 login (ProxyAuthentication 2); otherwise the method is 0. One "/" may
// end the address; paths, queries and IPv6 literals are refused.
#include <optional>
#include <string>
#include <string_view>

#include "engine/proxy_settings.h"

namespace orvalis::engine {

// The settings, or nothing with a reason in `error` (when given). The reason never repeats
// the password.
std::optional<ProxySettings> ParseProxyUrl(std::string_view url, std::string* error = nullptr);

// The text with its %XX escapes (RFC 3986 section 2.1) decoded; nothing when a "%" is not
// followed by two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace orvalis::engine
