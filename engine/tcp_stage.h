#pragma once
// The first stage of a download's connection: the TCP connect to the origin server or the
// proxy (connector.h), with, for a SOCKS request that carries the origin's IPv4 address, the
// lookup of that address before it. Both run as steps on the main loop and never hold it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/ipv4_resolver.h"

namespace orvalis::engine {

class Connector;
class HostLookup;

class TcpStage {
public:
    using Target = std::function<std::pair<std::string, int32_t>()>;
    // The connected socket, or -1. The receiver may destroy this object.
    using Done = std::function<void(int socket)>;

    TcpStage();
    ~TcpStage();
    TcpStage(const TcpStage&) = delete;
    TcpStage& operator=(const TcpStage&) = delete;

    // Looks `originHost` up first when one is given, then connects to the host and port
    // `target` names at that moment. Whatever an earlier Start left running is cancelled.
    void Start(std::optional<std::string> originHost, Target target, Done done);
    // Cancels what is under way; no Done comes.
    void Cancel();
    bool Running() const { return running_; }
    // The origin's address that the lookup found; none when it found none (or made none).
    const std::optional<Ipv4Address>& OriginAddress() const { return originAddress_; }

private:
    void Connect();

    Target target_;
    Done done_;
    bool running_ = false;
    std::unique_ptr<HostLookup> originLookup_;
    std::optional<Ipv4Address> originAddress_;
    std::unique_ptr<Connector> connector_;
};

}  // namespace orvalis::engine
