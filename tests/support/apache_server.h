#pragma once
// A real Apache httpd (Debian's apache2) on 127.0.0.1 and a free port, run from a temporary
// folder of its own (its configuration, logs, pid file, run folder and document root), never
// the system's service. Static files with ranges and strong ETags, index.html for a folder,
// and mod_dir's redirect of a folder named without its slash (`/sub` -> `/sub/`), which Apache
// builds from the request's Host line. As root, its workers run as nobody.
#include <memory>
#include <string>

#include "support/loopback_service.h"
#include "support/temp_folder.h"

namespace orvalis::testing {

class ApacheServer {
public:
    ApacheServer();  // throws std::runtime_error when Apache cannot be started
    ApacheServer(const ApacheServer&) = delete;
    ApacheServer& operator=(const ApacheServer&) = delete;

    int Port() const { return service_->Port(); }
    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const;
    // The folder served as "/"; put files there with WriteServedFile.
    std::string DocumentRoot() const { return folder_.File("www"); }
    // One line per request: "REQUEST-LINE STATUS BODY-BYTES "RANGE" "IF-RANGE" "HOST"".
    std::string AccessLog() const { return folder_.Read("logs/access.log"); }
    // Its start-up output and error log, for failure messages.
    std::string Log() const;

private:
    std::string Config(int port) const;

    TempFolder folder_;
    std::unique_ptr<LoopbackService> service_;
};

}  // namespace orvalis::testing
