/*
 * Runs one nginx that serves the same files from several TLS sites, each with its own kind of test
 * certificate, and from a plain HTTP site. The constructor writes the files and calls Launch,
 * which picks the ports, then writes the configuration and waits for the sites to accept. The
 * ports come first because the listen lines and the redirects contain them. A separate openssl
 * server for TLS 1.0 starts only when a test asks for it.
 */
#include "support/tls_server_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"
#include "support/http_server_fixture.h"
#include "support/proxy_servers.h"

namespace orvalis::testing {

namespace {
constexpr auto kStartLimit = std::chrono::seconds(15);

// Polls every 20 ms for up to kStartLimit, counted anew for each call. A server that exits early,
// for example because its port was taken, ends the wait at once instead of after 15 seconds.
bool WaitUntilAccepting(pid_t pid, int port) {
    const auto limit = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (LoopbackPortAccepts(port)) return true;
        if (HasExited(pid)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
}  // namespace

TlsServerFixture::TlsServerFixture() {
    ::chmod(folder_.Path().c_str(), 0755);
    for (const char* sub : {"www", "logs", "tmp"}) std::filesystem::create_directories(folder_.File(sub));
    WriteFiles();
    // A picked port can be taken by another process before nginx binds it, so each attempt starts
    // over with new ports.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Launch()) return;
    }
    throw std::runtime_error("nginx with TLS did not start: " + Log());
}

TlsServerFixture::~TlsServerFixture() {
    StopSession(tls10_);
    StopSession(nginx_);
}

std::string TlsServerFixture::Url(Site site, const std::string& path, const std::string& host) const {
    return std::string(site == Site::Plain ? "http://" : "https://") + host + ":" + std::to_string(Port(site)) + path;
}

// WriteFiles fills the www folder from here, so a test can compare a download with these bytes. A
// new file needs a branch here and its name in WriteFiles.
std::string TlsServerFixture::FileBytes(const std::string& name) const {
    if (name == "small.bin") return TestBytes(HttpServerFixture::kSmallSize, 1);
    if (name == "medium.bin") return TestBytes(HttpServerFixture::kMediumSize, 2);
    if (name == "tiny.txt") return "Orvalis test file\r\n";
    throw std::runtime_error("no such test file " + name);
}

void TlsServerFixture::WriteFiles() const {
    for (const char* name : {"small.bin", "medium.bin", "tiny.txt"}) folder_.Write(std::string("www/") + name, FileBytes(name));
}

std::string TlsServerFixture::Log() const {
    return folder_.Read("logs/nginx.out") + folder_.Read("logs/error.log") + folder_.Read("logs/s_server.out");
}

std::string TlsServerFixture::LoginSent(Site site, const std::string& path) const {
    const std::string log = folder_.Read("logs/logins.log");
    const std::string prefix = std::to_string(Port(site)) + " " + path + " \"";
    std::string sent;
    std::size_t at = 0;
    while ((at = log.find(prefix, at)) != std::string::npos) {
        // Only a match at the start of a line counts: "8081 /small.bin" also occurs inside a line
        // for port 18081.
        if (at == 0 || log[at - 1] == '\n') {
            const std::size_t start = at + prefix.size();
            sent = log.substr(start, log.find('"', start) - start);
            if (sent == "-") sent.clear();  // nginx's mark for a field not sent
        }
        at += prefix.size();
    }
    return sent;
}

std::string TlsServerFixture::Config() const {
    const std::string& d = folder_.Path();
    auto site = [&](Site which, const std::string& extra) {
        const int port = Port(which);
        std::string block = "    server {\n        listen 127.0.0.1:" + std::to_string(port);
        if (which != Site::Plain) {
            // The cast needs the TLS sites of Site to have the same numbers as
            // TestCertificates::Kind: Good 0, Expired 1, WrongHost 2, Untrusted 3.
            const auto kind = static_cast<TestCertificates::Kind>(static_cast<int>(which));
            block += " ssl;\n"
                     "        ssl_certificate " + certificates_.CertificateFile(kind) + ";\n"
                     "        ssl_certificate_key " + certificates_.KeyFile(kind) + ";\n";
        } else {
            block += ";\n";
        }
        // Which requests carried a login, by site: a login must never follow a redirect to
        // another scheme, host or port.
        block += "        access_log " + d + "/logs/logins.log logins;\n";
        block += "        root " + d + "/www;\n"
                 // A body filter that never matches makes nginx drop Content-Length.
                 "        location /nolen/ {\n"
                 "            alias " + d + "/www/;\n"
                 "            sub_filter_types *;\n"
                 "            sub_filter \"@@never-matches@@\" \"\";\n"
                 "        }\n" + extra + "    }\n";
        return block;
    };
    // The head leaves the http block open, so the log format and the server blocks go inside it
    // and the last brace closes it.
    return NginxConfigHead(d) +
           "    ssl_protocols TLSv1.2 TLSv1.3;\n"
           "    log_format logins '$server_port $request_uri \"$http_authorization\"';\n" +
           site(Site::Good, "        location = /to-http { return 302 " + Url(Site::Plain, "/small.bin") + "; }\n"
                            "        location = /redirect302 { return 302 " + Url(Site::Good, "/small.bin") + "; }\n") +
           site(Site::Expired, "") + site(Site::WrongHost, "") + site(Site::Untrusted, "") +
           site(Site::Plain, "        location = /to-https { return 302 " + Url(Site::Good, "/small.bin") + "; }\n") +
           "}\n";
}

bool TlsServerFixture::Launch() {
    // The picks are not reserved, so the same number can come up twice: if ports_[0] is 40001 and
    // the next pick is 40001 again, it counts as taken and another is tried, up to 20 times per
    // site.
    for (int i = 0; i < kSites; ++i) {
        bool taken = true;
        for (int tries = 0; taken && tries < 20; ++tries) {
            ports_[i] = PickFreeLoopbackPort();
            taken = ports_[i] == 0;
            for (int j = 0; j < i; ++j) taken = taken || ports_[j] == ports_[i];
        }
        if (taken) return false;
    }
    folder_.Write("nginx.conf", Config());
    const pid_t pid = StartInSession({"nginx", "-p", folder_.Path(), "-c", folder_.File("nginx.conf"), "-e",
                                      folder_.File("logs/error.log")},
                                     folder_.File("logs/nginx.out"));
    if (pid < 0) return false;
    bool ready = true;
    // After the first port that fails, the && skips the wait for the others.
    for (int port : ports_) ready = ready && WaitUntilAccepting(pid, port);
    if (!ready) {
        StopSession(pid);
        return false;
    }
    // Set only on success; a failed nginx has already been stopped above.
    nginx_ = pid;
    return true;
}

// Starts the server on the first call and gives the same port on later ones; 0 means it could not
// be started. Only a server that started but never accepted is tried again on another port.
int TlsServerFixture::StartTls10Server() {
    if (tls10Port_) return tls10Port_;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = PickFreeLoopbackPort();
        if (port == 0) return 0;
        // The system's OpenSSL settings forbid TLS 1.0; this server is made to speak nothing
        // else, so it reads no settings file and allows the old ciphers.
        const pid_t pid = StartInSession(
            {"env", "OPENSSL_CONF=/dev/null", "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port),
             "-cert", certificates_.CertificateFile(TestCertificates::Kind::Good), "-key",
             certificates_.KeyFile(TestCertificates::Kind::Good), "-tls1", "-cipher", "DEFAULT:@SECLEVEL=0", "-www",
             "-quiet"},
            folder_.File("logs/s_server.out"));
        if (pid < 0) return 0;
        if (WaitUntilAccepting(pid, port)) {
            tls10_ = pid;
            tls10Port_ = port;
            return port;
        }
        StopSession(pid);
    }
    return 0;
}

}  // namespace orvalis::testing
