#pragma once
// A real nginx on 127.0.0.1, started on a free port in its own temporary folder with its own
// configuration, serving deterministic test files; stopped and removed with the object.
//
// Paths served:
//   /small.bin /medium.bin /tiny.txt    files (Range requests give 206)
//   /huge.bin                           a sparse file of kHugeSize bytes (beyond 2 GiB)
//   /redirect302  -> 302, absolute Location of /small.bin
//   /redirect301  -> 301, Location "/small.bin" (relative)
//   /loop         -> 302 to itself, forever
//   /to/PORT/PATH -> 302 to http://localhost:PORT/PATH (another server, by another name)
//   /dir/relative -> 302, Location "../small.bin"
//   /dir/https    -> 302 to https:// on this port
//   /broken.zip   -> 500 with nginx's error page
//   /private/...  the files behind Basic authorization (kUser, kPassword)
//   /nolen/...    the files without Content-Length (the body ends at the close)
//   /slow/...     the files, 32 KB at once and then 64 KB a second (a download to interrupt)
//   anything else 404 with an error page
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::testing {

// Deterministic pseudo-random bytes: the same size and seed always give the same bytes.
std::string TestBytes(std::size_t size, uint32_t seed);

// The start of a test nginx's configuration, up to the server blocks of its open http block:
// one process in the foreground, its pid, logs and temporary files under `folder`.
std::string NginxConfigHead(const std::string& folder);

class HttpServerFixture {
public:
    static constexpr std::size_t kSmallSize = 150000;
    static constexpr std::size_t kMediumSize = 3 * 1024 * 1024 + 17;
    static constexpr int64_t kHugeSize = (int64_t{1} << 31) + 1000;
    static constexpr const char* kUser = "user";
    static constexpr const char* kPassword = "se cret!42";

    HttpServerFixture();  // throws std::runtime_error when nginx cannot be started
    ~HttpServerFixture();
    HttpServerFixture(const HttpServerFixture&) = delete;
    HttpServerFixture& operator=(const HttpServerFixture&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const;
    // The bytes of a served file: "small.bin", "medium.bin", "tiny.txt".
    std::string FileBytes(const std::string& name) const;
    const std::string& Folder() const { return folder_; }
    // Serves `bytes` as /NAME (and /slow/NAME), last modified at `modified` (seconds since
    // 1970): a new time gives a new ETag. Replaced whole, never seen half-written.
    void ServeFile(const std::string& name, const std::string& bytes, int64_t modified) const;
    // One line per request so far: "URI STATUS BODY-BYTES-SENT "RANGE" "IF-RANGE"".
    std::string RangeLog() const;
    // The lines of that log for requests of `uri`.
    std::vector<std::string> RangeLogLines(const std::string& uri) const;

private:
    void WriteFiles() const;
    void WriteConfig() const;
    bool Launch();
    void Stop();

    std::string folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace orvalis::testing
