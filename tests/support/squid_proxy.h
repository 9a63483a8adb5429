#pragma once
// A real squid caching proxy on 127.0.0.1, run in the foreground (squid -N) from a temporary
// folder of its own (configuration, logs, pid file, its password file), under a service name
// of its own, so neither the system's squid nor another test's shares its pid file or its
// shared memory. It listens on two free ports: one open to every client, one that wants a
// Basic proxy login (checked by squid's basic_ncsa_auth against an htpasswd file the fixture
// writes). It stores nothing (every request goes to the server) and reaches loopback
// addresses only. As root its workers and helpers run as nobody.
#include <memory>
#include <string>

#include "support/loopback_service.h"
#include "support/temp_folder.h"

namespace orvalis::testing {

class SquidProxy {
public:
    // Throwaway credentials of the login port.
    static constexpr const char* kUser = "squser";
    static constexpr const char* kPassword = "sq pass:42";

    SquidProxy();  // throws std::runtime_error when squid cannot be started
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    int OpenPort() const { return service_->Port(0); }
    int LoginPort() const { return service_->Port(1); }
    // One line per request (squid's native access log), and its own log, for failure messages.
    std::string AccessLog() const { return folder_.Read("logs/access.log"); }
    std::string Log() const;

private:
    std::string Config(int openPort, int loginPort) const;

    TempFolder folder_;
    std::unique_ptr<LoopbackService> service_;
};

}  // namespace orvalis::testing
