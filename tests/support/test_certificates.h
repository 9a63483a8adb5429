#pragma once
// A test certificate authority and server certificates, made at test time with the openssl
// command in a private temporary folder. The authority is trusted only where a test passes
// CaFile() to the engine explicitly; nothing is installed into the system's trust store.
//
//   Good       signed by the test CA, for localhost and 127.0.0.1, valid
//   Expired    the same, its validity over
//   WrongHost  signed by the test CA, for other.invalid and 127.0.0.2 only
//   Untrusted  for localhost and 127.0.0.1, signed by an authority nobody trusts
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace orvalis::testing {

class TestCertificates {
public:
    enum class Kind { Good, Expired, WrongHost, Untrusted };

    TestCertificates();  // throws std::runtime_error when openssl cannot make them
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The test CA's certificate (PEM): the trust anchor tests hand to the engine.
    std::string CaFile() const { return folder_.File("ca.pem"); }
    std::string CertificateFile(Kind kind) const { return folder_.File(Name(kind) + ".pem"); }
    std::string KeyFile(Kind kind) const { return folder_.File(Name(kind) + ".key"); }
    std::string Log() const;

    static std::string Name(Kind kind);

private:
    void MakeAuthority(const std::string& name, const std::string& commonName) const;
    void MakeServer(Kind kind, const std::string& authority, const std::string& names, int days, int serial) const;
    void Run(const std::vector<std::string>& argv) const;

    TempFolder folder_;
};

}  // namespace orvalis::testing
