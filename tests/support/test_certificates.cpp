/*
 * Builds two certificate authorities and four server certificates by running the openssl command,
 * with keys, requests, extension files and the log in one temporary folder. The authorities come
 * first, because signing a server certificate reads the authority's certificate and key from that
 * folder. A failed command throws out of the constructor, so an object that exists has its full
 * set of files.
 */
#include "support/test_certificates.h"

#include <sys/stat.h>

#include <stdexcept>
#include <vector>

#include "support/child_process.h"

namespace orvalis::testing {

namespace {
// P-256 keys: made at once, and usable with every TLS version the tests offer.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
}  // namespace

TestCertificates::TestCertificates() {
    // Servers started as other users (nginx's workers) read the keys; the folder is private
    // to the test run anyway.
    ::chmod(folder_.Path().c_str(), 0755);
    MakeAuthority("ca", "Orvalis Test CA");
    // Made exactly like the first authority. What sets it apart is that CaFile() names ca.pem, so
    // a client given that file cannot build a chain to this one.
    MakeAuthority("rogue", "Orvalis Untrusted Test CA");
    // The last two arguments are the days of validity and the serial number; the serials 2 to 5
    // keep the certificates distinct within an authority.
    MakeServer(Kind::Good, "ca", "DNS:localhost,IP:127.0.0.1", 30, 2);
    // A validity that ended a day before it began: over whatever the clock says.
    MakeServer(Kind::Expired, "ca", "DNS:localhost,IP:127.0.0.1", -1, 3);
    MakeServer(Kind::WrongHost, "ca", "DNS:other.invalid,IP:127.0.0.2", 30, 4);
    MakeServer(Kind::Untrusted, "rogue", "DNS:localhost,IP:127.0.0.1", 30, 5);
}

// The base of the file names: Good gives good.key, good.csr, good.ext and good.pem. The accessors
// in the header use it too, so a changed name stays consistent.
std::string TestCertificates::Name(Kind kind) {
    switch (kind) {
        case Kind::Good: return "good";
        case Kind::Expired: return "expired";
        case Kind::WrongHost: return "wronghost";
        case Kind::Untrusted: return "untrusted";
    }
    return "unknown";
}

std::string TestCertificates::Log() const { return folder_.Read("openssl.log"); }

// Puts the log into the exception text, because the folder and the log in it are removed when the
// constructor fails.
void TestCertificates::Run(const std::vector<std::string>& argv) const {
    if (!RunToEnd(argv, folder_.File("openssl.log")))
        throw std::runtime_error("openssl could not make the test certificates: " + Log());
}

void TestCertificates::MakeAuthority(const std::string& name, const std::string& commonName) const {
    std::vector<std::string> argv = {"openssl", "req", "-x509"};
    argv.insert(argv.end(), kNewKey.begin(), kNewKey.end());
    // CA:TRUE and keyCertSign are what let a verifier accept this self-signed certificate as an
    // issuer of others.
    argv.insert(argv.end(), {"-keyout", folder_.File(name + ".key"), "-out", folder_.File(name + ".pem"), "-days",
                             "30", "-subj", "/CN=" + commonName, "-addext", "basicConstraints=critical,CA:TRUE",
                             "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    Run(argv);
}

// Works in two steps: a new key with a signing request, then a certificate signed by the
// authority. The common name, such as "good test server", is no host name, so a host check depends
// on the alternative names passed in.
void TestCertificates::MakeServer(Kind kind, const std::string& authority, const std::string& names, int days,
                                  int serial) const {
    const std::string name = Name(kind);
    std::vector<std::string> request = {"openssl", "req", "-new"};
    request.insert(request.end(), kNewKey.begin(), kNewKey.end());
    request.insert(request.end(), {"-keyout", folder_.File(name + ".key"), "-out", folder_.File(name + ".csr"),
                                   "-subj", "/CN=" + name + " test server"});
    Run(request);
    // The extensions go in a file for the signing step, since openssl x509 does not copy them from
    // a request by default. For WrongHost the first line reads
    // subjectAltName=DNS:other.invalid,IP:127.0.0.2.
    folder_.Write(name + ".ext", "subjectAltName=" + names +
                                     "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\n");
    Run({"openssl", "x509", "-req", "-in", folder_.File(name + ".csr"), "-CA", folder_.File(authority + ".pem"),
         "-CAkey", folder_.File(authority + ".key"), "-set_serial", std::to_string(serial), "-days",
         std::to_string(days), "-extfile", folder_.File(name + ".ext"), "-out", folder_.File(name + ".pem")});
    ::chmod(folder_.File(name + ".key").c_str(), 0644);
}

}  // namespace orvalis::testing
