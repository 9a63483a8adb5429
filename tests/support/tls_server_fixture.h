#pragma once
// A real nginx on 127.0.0.1 serving https with certificates of a test CA made at test time,
// one port per certificate, plus a plain http port; started in its own temporary folder and
// stopped with the object. An openssl s_server that speaks TLS 1.0 only starts on demand.
//
// Paths on every site (the files of HttpServerFixture, the same bytes):
//   /small.bin /medium.bin /tiny.txt   files (Range requests give 206)
//   /nolen/...                         the files without Content-Length
// On the Good site also:
//   /to-http     302 to the plain site's /small.bin
//   /redirect302 302 to /small.bin on the Good site itself
// On the Plain site:
//   /to-https    302 to the Good site's /small.bin
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "support/test_certificates.h"

namespace orvalis::testing {

class TlsServerFixture {
public:
    enum class Site { Good, Expired, WrongHost, Untrusted, Plain };

    TlsServerFixture();  // throws std::runtime_error when nginx cannot be started
    ~TlsServerFixture();
    TlsServerFixture(const TlsServerFixture&) = delete;
    TlsServerFixture& operator=(const TlsServerFixture&) = delete;

    int Port(Site site) const { return ports_[static_cast<int>(site)]; }
    // "https://HOST:PORT" + path ("http://" for the plain site); HOST is 127.0.0.1 unless given.
    std::string Url(Site site, const std::string& path, const std::string& host = "127.0.0.1") const;
    std::string FileBytes(const std::string& name) const;
    // The test CA to hand to the engine.
    std::string CaFile() const { return certificates_.CaFile(); }
    const TestCertificates& Certificates() const { return certificates_; }
    std::string Log() const;
    // The Authorization value of the last request for `path` on `site` ("" when it sent none
    // or there was no such request).
    std::string LoginSent(Site site, const std::string& path) const;

    // An openssl s_server with the Good certificate that offers nothing above TLS 1.0; its
    // port, 0 when it cannot be started.
    int StartTls10Server();

private:
    static constexpr int kSites = 5;
    void WriteFiles() const;
    std::string Config() const;
    bool Launch();

    TestCertificates certificates_;
    TempFolder folder_;
    int ports_[kSites] = {};
    pid_t nginx_ = -1;
    pid_t tls10_ = -1;
    int tls10Port_ = 0;
};

}  // namespace orvalis::testing
