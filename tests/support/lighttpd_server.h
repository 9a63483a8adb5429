#pragma once
// A real lighttpd on 127.0.0.1 and a free port, run in the foreground from a temporary folder
// of its own (configuration, logs, pid file, document root), never the system's service:
// static files with ranges and ETags, index.html for a folder and its redirect of a folder
// named without its slash. As root it runs as nobody once it has bound its port.
#include <memory>
#include <string>

#include "support/loopback_service.h"
#include "support/temp_folder.h"

namespace orvalis::testing {

class LighttpdServer {
public:
    LighttpdServer();  // throws std::runtime_error when lighttpd cannot be started
    LighttpdServer(const LighttpdServer&) = delete;
    LighttpdServer& operator=(const LighttpdServer&) = delete;

    int Port() const { return service_->Port(); }
    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const;
    // The folder served as "/"; put files there with WriteServedFile.
    std::string DocumentRoot() const { return folder_.File("www"); }
    // Its start-up output and error log, for failure messages.
    std::string Log() const;

private:
    std::string Config(int port) const;

    TempFolder folder_;
    std::unique_ptr<LoopbackService> service_;
};

}  // namespace orvalis::testing
