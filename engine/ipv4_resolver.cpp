/*
 * Turns a host into four address bytes, trying it first as a dotted address and asking the name
 * service only when that fails. Both ways end in FromNetworkOrder, and each failure gives nothing.
 */
#include "engine/ipv4_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace orvalis::engine {

namespace {

Ipv4Address FromNetworkOrder(in_addr_t value) {
    // The value is already in network order in memory, so its bytes are copied without swapping on
    // either kind of machine.
    Ipv4Address bytes{};
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

}  // namespace

std::optional<Ipv4Address> ResolveIpv4(const std::string& host) {
    // A name with a 0 byte would be cut short by the C calls and resolve a different host.
    if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;

    const in_addr_t dotted = ::inet_addr(host.c_str());
    if (dotted != INADDR_NONE) return FromNetworkOrder(dotted);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    std::optional<Ipv4Address> result;
    if (found->ai_family == AF_INET && found->ai_addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in address{};
        std::memcpy(&address, found->ai_addr, sizeof address);
        if (address.sin_addr.s_addr != INADDR_NONE) result = FromNetworkOrder(address.sin_addr.s_addr);
    }
    ::freeaddrinfo(found);
    return result;
}

}  // namespace orvalis::engine
