#pragma once
// Python's own file server (python3 -m http.server), as people start it in a folder to share
// files, on 127.0.0.1 and a free port, serving a fresh temporary folder; stopped with the
// object. It takes the request target as a path literally (an absolute URL there is a file
// it does not have), answers missing files with 404 and an HTML page, and closes every
// connection after its reply (HTTP/1.0).
#include <sys/types.h>

#include <string>

#include "support/temp_folder.h"

namespace orvalis::testing {

class PythonFileServer {
public:
    PythonFileServer();  // throws std::runtime_error when the server cannot be started
    ~PythonFileServer();
    PythonFileServer(const PythonFileServer&) = delete;
    PythonFileServer& operator=(const PythonFileServer&) = delete;

    // Puts a file into the served folder.
    void WriteFile(const std::string& name, const std::string& bytes) const;
    // The folder served as "/" (for WriteServedFile).
    std::string DocumentRoot() const { return folder_.File("www"); }
    // Takes a file out of the served folder: it is missing from then on (404).
    void RemoveFile(const std::string& name) const;
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const;
    // What the server printed (one line per request), for failure messages.
    std::string Log() const;

private:
    TempFolder folder_;  // www/ served, server.log beside it
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace orvalis::testing
