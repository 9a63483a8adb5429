/*
 * Starts Python's file server on a temporary folder and returns from the constructor only once its
 * port accepts connections. A finished object therefore has a running server behind port_ and
 * pid_, and the file methods simply change the folder it serves from.
 */
#include "support/python_file_server.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"
#include "support/proxy_servers.h"

namespace orvalis::testing {

namespace {
constexpr int kAttempts = 5;
constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kPoll = std::chrono::milliseconds(20);
}  // namespace

PythonFileServer::PythonFileServer() {
    std::filesystem::create_directory(folder_.File("www"));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        port_ = PickFreeLoopbackPort();
        // `-u` turns off Python's output buffering, so a request line is in the log as soon as it
        // is printed.
        pid_ = StartInSession({"python3", "-u", "-m", "http.server", std::to_string(port_), "--bind", "127.0.0.1",
                               "--directory", folder_.File("www")},
                              folder_.File("server.log"));
        if (pid_ < 0) break;
        // Another process may take the port first: then the server exits and a new port is tried.
        const auto limit = std::chrono::steady_clock::now() + kStartLimit;
        bool exited = false;
        // The exit check runs only while time remains, so after the loop `exited` is false exactly
        // when the server is still running but too slow.
        while (std::chrono::steady_clock::now() < limit && !(exited = HasExited(pid_))) {
            if (LoopbackPortAccepts(port_)) return;
            std::this_thread::sleep_for(kPoll);
        }
        // A constructor that throws gets no destructor call, so each failed attempt has to be
        // cleaned up here.
        if (!exited) StopSession(pid_);
        pid_ = -1;
    }
    throw std::runtime_error("python3 -m http.server did not start: " + Log());
}

PythonFileServer::~PythonFileServer() {
    if (pid_ > 0) StopSession(pid_);
}

void PythonFileServer::WriteFile(const std::string& name, const std::string& bytes) const {
    folder_.Write("www/" + name, bytes);
}

void PythonFileServer::RemoveFile(const std::string& name) const {
    std::error_code ec;
    // Errors are dropped, so removing a file that is not there is no failure.
    std::filesystem::remove(folder_.File("www/" + name), ec);
}

std::string PythonFileServer::Url(const std::string& path) const {
    // `path` has to start with a slash and is used as it stands, without percent-encoding.
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string PythonFileServer::Log() const { return folder_.Read("server.log"); }

}  // namespace orvalis::testing
