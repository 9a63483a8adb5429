/*
 * Runs a real nginx as a child process for as long as one object lives, with its configuration,
 * logs and served files in a fresh temporary folder. Construction makes the folder and files once,
 * then repeats a cycle of picking a port, writing the configuration and launching, until a
 * connection is accepted. The stored port feeds both the configuration and the URLs, and the
 * stored pid is what stopping acts on. Meanwhile tests can swap served files and read back the
 * request log.
 */
#include "support/http_server_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace orvalis::testing {

namespace fs = std::filesystem;

// A xorshift generator: each step depends only on the state before it. A state of zero would stay
// zero, and seed 0 avoids that by leaving the first constant in place.
std::string TestBytes(std::size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint64_t state = 0x9E3779B97F4A7C15ULL ^ (uint64_t{seed} * 0xD1B54A32D192ED03ULL);
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// With the daemon and the master process off, nginx stays in the very process that Launch forks,
// so the pid kept there is the server's own and waitpid and kill act on it. The caller must close
// the http block.
std::string NginxConfigHead(const std::string& folder) {
    const std::string& d = folder;
    return
        "daemon off;\n"
        "master_process off;\n"
        "pid " + d + "/tmp/nginx.pid;\n"
        "error_log " + d + "/logs/error.log info;\n"
        "events { worker_connections 256; }\n"
        "http {\n"
        "    access_log " + d + "/logs/access.log;\n"
        "    client_body_temp_path " + d + "/tmp/body;\n"
        "    proxy_temp_path " + d + "/tmp/proxy;\n"
        "    fastcgi_temp_path " + d + "/tmp/fastcgi;\n"
        "    uwsgi_temp_path " + d + "/tmp/uwsgi;\n"
        "    scgi_temp_path " + d + "/tmp/scgi;\n"
        "    default_type application/octet-stream;\n"
        "    sendfile on;\n";
}

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A port nobody listens on right now; nginx may still lose it to a race, so Launch retries.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads the choice back into the same
    // structure.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string NginxPath() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (::access(candidate, X_OK) == 0) return candidate;
    throw std::runtime_error("nginx is not installed (scripts/packages.txt lists it)");
}

}  // namespace

HttpServerFixture::HttpServerFixture() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and
    // afterwards holds the real path.
    std::string pattern = (fs::temp_directory_path() / "orvalis-nginx-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    for (const char* sub : {"www", "conf", "logs", "tmp"}) fs::create_directories(folder_ + "/" + sub);
    WriteFiles();
    // The port is part of the configuration text, so each attempt writes the file again after
    // choosing a port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        WriteConfig();
        if (Launch()) return;
    }
    // A constructor that throws gets no destructor call, so the folder is removed here. The
    // error_code form keeps a failed removal from replacing the exception below.
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw std::runtime_error("nginx did not start");
}

HttpServerFixture::~HttpServerFixture() {
    Stop();
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::string HttpServerFixture::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Computes the contents afresh from the sizes and seeds, without reading the disk; WriteFiles
// writes these same bytes. A file replaced through ServeFile is therefore not reflected, and
// huge.bin has no entry and throws.
std::string HttpServerFixture::FileBytes(const std::string& name) const {
    if (name == "small.bin") return TestBytes(kSmallSize, 1);
    if (name == "medium.bin") return TestBytes(kMediumSize, 2);
    if (name == "tiny.txt") return "Orvalis test file\r\n";
    throw std::runtime_error("no such test file " + name);
}

void HttpServerFixture::WriteFiles() const {
    const std::string www = folder_ + "/www/";
    for (const char* name : {"small.bin", "medium.bin", "tiny.txt"}) WriteText(www + name, FileBytes(name));
    // Sparse: no disk space, and nginx sends its zeros as fast as loopback carries them.
    const int fd = ::open((www + "huge.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, kHugeSize) != 0) throw std::runtime_error("cannot make huge.bin");
    ::close(fd);
    // nginx reads "{PLAIN}" passwords as they stand; this test password is no secret.
    WriteText(folder_ + "/conf/htpasswd", std::string(kUser) + ":{PLAIN}" + kPassword + "\n");
}

// access_log lines in a server block replace the inherited ones, so the plain log is named again
// beside the ranges log. Under /slow/, medium.bin (3145745 bytes) sends 32768 at once and the
// other 3112977 at 65536 a second, about 47 seconds.
void HttpServerFixture::WriteConfig() const {
    const std::string& d = folder_;
    const std::string config =
        NginxConfigHead(d) +
        // What each request asked for and got, for tests that check which bytes went out.
        "    log_format ranges '$request_uri $status $body_bytes_sent \"$http_range\" \"$http_if_range\"';\n"
        "    server {\n"
        "        listen 127.0.0.1:" + std::to_string(port_) + ";\n"
        "        root " + d + "/www;\n"
        "        access_log " + d + "/logs/access.log;\n"
        "        access_log " + d + "/logs/ranges.log ranges;\n"
        // Slow after a quick start, so that a download can be stopped half-way.
        "        location /slow/ {\n"
        "            alias " + d + "/www/;\n"
        "            limit_rate_after 32k;\n"
        "            limit_rate 64k;\n"
        "        }\n"
        "        location = /redirect302 { return 302 /small.bin; }\n"
        "        location = /redirect301 { absolute_redirect off; return 301 /small.bin; }\n"
        "        location = /loop { return 302 /loop; }\n"
        "        location = /to-ftp { return 302 ftp://127.0.0.1/x.zip; }\n"
        "        location = /broken.zip { return 500; }\n"
        // Redirects that leave this server: to another port (and host name) and relative ones.
        "        location ~ ^/to/([0-9]+)/(.*)$ { return 302 http://localhost:$1/$2; }\n"
        "        location = /dir/relative { absolute_redirect off; return 302 ../small.bin; }\n"
        "        location = /dir/https { return 302 https://127.0.0.1:" + std::to_string(port_) + "/small.bin; }\n"
        "        location /private/ {\n"
        "            auth_basic \"orvalis\";\n"
        "            auth_basic_user_file " + d + "/conf/htpasswd;\n"
        "            alias " + d + "/www/;\n"
        "        }\n"
        // A body filter that never matches still makes nginx drop Content-Length; for an
        // HTTP/1.0 client the body then ends when the connection closes.
        "        location /nolen/ {\n"
        "            alias " + d + "/www/;\n"
        "            sub_filter_types *;\n"
        "            sub_filter \"@@never-matches@@\" \"\";\n"
        "        }\n"
        "    }\n"
        "}\n";
    WriteText(folder_ + "/conf/nginx.conf", config);
}

void HttpServerFixture::ServeFile(const std::string& name, const std::string& bytes, int64_t modified) const {
    const std::string path = folder_ + "/www/" + name;
    WriteText(path + ".new", bytes);
    // nginx's ETag is the modification time and the size: a new time makes a new version.
    const struct timespec times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
    // The time is set while the file still has its temporary name, so no request sees the new
    // bytes with a passing modification time. The rename then swaps the file in one step; a
    // response already reading the old file keeps that one open.
    if (::utimensat(AT_FDCWD, (path + ".new").c_str(), times, 0) != 0 || std::rename((path + ".new").c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot serve " + name);
}

// nginx writes a line when a request ends, so a download still running is absent. A log that
// cannot be opened reads as an empty string.
std::string HttpServerFixture::RangeLog() const {
    std::ifstream in(folder_ + "/logs/ranges.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> HttpServerFixture::RangeLogLines(const std::string& uri) const {
    std::vector<std::string> lines;
    const std::string log = RangeLog();
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        // For a last line without a newline, end is npos and the huge count is cut down to what is
        // left.
        const std::string line = log.substr(at, end - at);
        // The added space makes the whole URI match: /small.bin does not pick up /small.bin?x=1,
        // whose query is part of the logged URI.
        if (line.rfind(uri + " ", 0) == 0) lines.push_back(line);
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

// Returns true with a running child in pid_, or false with pid_ at -1, which leaves the object
// ready for another attempt.
bool HttpServerFixture::Launch() {
    const std::string nginx = NginxPath();
    const std::string conf = folder_ + "/conf/nginx.conf";
    const std::string errors = folder_ + "/logs/error.log";
    const std::string out = folder_ + "/logs/nginx.out";
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        ::execl(nginx.c_str(), nginx.c_str(), "-p", folder_.c_str(), "-c", conf.c_str(), "-e", errors.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    // 200 rounds of 25 ms give nginx about 5 seconds to start.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // died: port taken, bad config
            // The child is reaped, so its pid may be reused; -1 keeps Stop from signalling a
            // stranger.
            pid_ = -1;
            return false;
        }
        if (Accepts(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Stop();
    return false;
}

void HttpServerFixture::Stop() {
    // The guard does more than save work: kill with 0 or -1 addresses whole groups of processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // SIGTERM gets about 5 seconds to work. After that comes SIGKILL, which cannot be caught, and
    // a blocking waitpid that reaps the child.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace orvalis::testing
