#pragma once
// Local name resolution for the proxy messages that carry an IPv4 address (SOCKS4, and SOCKS5
// when the proxy is not asked to resolve). Kept behind a function type so the handshake can be
// exercised without a name service.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvalis::engine {

// Four address bytes in network order, as they go on the wire.
using Ipv4Address = std::array<uint8_t, 4>;

// Gives the address of a host, or nothing when it cannot be resolved.
using Ipv4Resolver = std::function<std::optional<Ipv4Address>(const std::string& host)>;

// A dotted address (with inet_addr's forms, "127.1" included) is taken as it stands;
// anything else is looked up as an IPv4 name and the first address wins. 255.255.255.255
// is refused: inet_addr gives the same value for "not an address", so it can never be told
// apart from a failure and must not be sent to a proxy.
std::optional<Ipv4Address> ResolveIpv4(const std::string& host);

}  // namespace orvalis::engine
