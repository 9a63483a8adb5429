/*
 * Starts web servers and proxies on first demand and turns a server and path pair into a port and
 * a Hop. A case asks ServerPort and HopOf, then hands the Hop to a connection through Apply or to
 * a command line through Address. Both calls report a failure as 0 or an empty optional with the
 * reason in `why`. Apache, lighttpd, python and squid live in slots filled by Start, while nginx
 * and the other proxies are run by proxies_. The one shared Peers is deleted when the test program
 * tears down.
 */
#include "tests/engine/peers/peer_set.h"

#include <gtest/gtest.h>

#include <cctype>
#include <exception>
#include <type_traits>

#include "support/http_server_fixture.h"
#include "support/loopback_service.h"

namespace orvalis::testing {

namespace {

// Writes the same strings the tests compare downloads with, so all four servers serve identical
// content. Changing a name or a body here changes it for each of them.
void WriteSite(const std::string& root) {
    WriteServedFile(root, "small.bin", SmallBytes());
    WriteServedFile(root, "one.bin", MebibyteBytes());
    WriteServedFile(root, "sub/index.html", IndexBytes());
}

std::string Escaped(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters: a negative char would be undefined for isalnum and would give a
    // negative index into kHex. ':' is 0x3A, so 0x3A >> 4 gives '3' and 0x3A & 15 gives 'A',
    // making "%3A".
    for (unsigned char ch : text) {
        if (std::isalnum(ch)) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

}  // namespace

const char* Name(Server s) {
    switch (s) {
        case Server::Nginx: return "nginx";
        case Server::Apache2: return "Apache2";
        case Server::Lighttpd: return "lighttpd";
        case Server::PythonHttpServer: return "PythonHttpServer";
    }
    return "?";
}

const char* Name(Path p) {
    switch (p) {
        case Path::Direct: return "Direct";
        case Path::Squid: return "Squid";
        case Path::SquidLogin: return "SquidLogin";
        case Path::Tinyproxy: return "Tinyproxy";
        case Path::DanteSocks5Login: return "DanteSocks5Login";
        case Path::Microsocks: return "Microsocks";
    }
    return "?";
}

// googletest finds these by argument-dependent lookup, so they must stay in the namespace of the
// enums for failures to print names.
void PrintTo(Server s, std::ostream* out) { *out << Name(s); }
void PrintTo(Path p, std::ostream* out) { *out << Name(p); }

const std::string& SmallBytes() {
    static const std::string bytes = TestBytes(23456, 71);
    return bytes;
}
const std::string& MebibyteBytes() {
    // 1 << 20 is 1048576 bytes, so a resume from half starts at 524288, the figures the continue
    // test looks for in orvalis-get's output.
    static const std::string bytes = TestBytes(1 << 20, 72);
    return bytes;
}
const std::string& IndexBytes() {
    static const std::string bytes = "<!DOCTYPE html>\n<title>sub</title>\n<p>The folder's index page.</p>\n" +
                                     std::string(3000, 'x') + "\n";
    return bytes;
}

bool SendsTheRest(Server s, Path p) {
    if (s == Server::PythonHttpServer) return false;
    if (s == Server::Lighttpd) return p == Path::Squid || p == Path::SquidLogin;
    return true;
}

void Hop::Apply(engine::DataConnection& c) const {
    // A direct path leaves the connection's proxy settings untouched.
    if (type == 0) return;
    c.SetProxyType(type);
    c.SetProxyHostname("127.0.0.1");
    c.SetProxyPort(port);
    c.SetProxyUsername(user);
    c.SetProxyPassword(pass);
    c.SetProxyAuthentication(authentication);
}

// Check the type before calling: whatever is not 1 comes out as socks5, type 0 included. Escaping
// keeps a ':' or '@' inside the login from being read as a separator.
std::string Hop::Address() const {
    const std::string login = user.empty() ? "" : Escaped(user) + ":" + Escaped(pass) + "@";
    return std::string(type == 1 ? "http" : "socks5") + "://" + login + "127.0.0.1:" + std::to_string(port);
}

int Peers::ServerPort(Server s, std::string& why) {
    switch (s) {
        case Server::Nginx: {
            // The flag keeps the files from being written again on later calls, while StartOrigin
            // is asked for the port each time.
            if (!nginxWritten_) {
                WriteSite(proxies_.OriginRoot());
                nginxWritten_ = true;
            }
            const int port = proxies_.StartOrigin();
            if (port == 0) why = "nginx did not start:\n" + proxies_.OriginLog();
            return port;
        }
        case Server::Apache2: {
            ApacheServer* a = Start(apache_, why);
            return a ? a->Port() : 0;
        }
        case Server::Lighttpd: {
            LighttpdServer* l = Start(lighttpd_, why);
            return l ? l->Port() : 0;
        }
        case Server::PythonHttpServer: {
            PythonFileServer* p = Start(python_, why);
            return p ? p->Port() : 0;
        }
    }
    return 0;
}

std::optional<Hop> Peers::HopOf(Path p, std::string& why) {
    switch (p) {
        case Path::Direct:
            return Hop{};
        case Path::Squid:
        case Path::SquidLogin: {
            SquidProxy* s = Start(squid_, why);
            if (!s) return std::nullopt;
            // Both squid paths share one process and differ in port and login.
            if (p == Path::Squid) return Hop{1, s->OpenPort(), "", "", 0};
            return Hop{1, s->LoginPort(), SquidProxy::kUser, SquidProxy::kPassword, 0};
        }
        case Path::Tinyproxy:
            // Port 0 is a placeholder that ProxyHop fills in once the proxy has started.
            return ProxyHop(ProxyServer::Tinyproxy, Hop{1, 0, "", "", 0}, why);
        case Path::DanteSocks5Login:
            return ProxyHop(ProxyServer::DanteAuth,
                            Hop{3, 0, ProxyServers::kSocksUser, ProxyServers::kSocksPass, 2}, why);
        case Path::Microsocks:
            return ProxyHop(ProxyServer::Microsocks, Hop{3, 0, "", "", 0}, why);
    }
    return std::nullopt;
}

SquidProxy* Peers::Squid(std::string& why) { return Start(squid_, why); }

// Starts nothing: a slot that is still empty adds just its heading.
std::string Peers::Logs(Server s, Path p) const {
    std::string text = std::string("--- ") + Name(s) + ":\n";
    switch (s) {
        case Server::Nginx: text += proxies_.OriginLog(); break;
        case Server::Apache2: text += apache_ ? apache_->Log() + apache_->AccessLog() : ""; break;
        case Server::Lighttpd: text += lighttpd_ ? lighttpd_->Log() : ""; break;
        case Server::PythonHttpServer: text += python_ ? python_->Log() : ""; break;
    }
    text += std::string("--- ") + Name(p) + ":\n";
    switch (p) {
        case Path::Direct: break;
        case Path::Squid:
        case Path::SquidLogin: text += squid_ ? squid_->Log() + squid_->AccessLog() : ""; break;
        case Path::Tinyproxy: text += proxies_.Log(ProxyServer::Tinyproxy); break;
        case Path::DanteSocks5Login: text += proxies_.Log(ProxyServer::DanteAuth); break;
        case Path::Microsocks: text += proxies_.Log(ProxyServer::Microsocks); break;
    }
    return text;
}

template <class T>
T* Peers::Start(std::unique_ptr<T>& slot, std::string& why) {
    // A failure is remembered under the slot's own address, which is stable and distinct because
    // the slots are members of Peers. A later call then skips the costly start and reports the
    // stored reason again.
    if (!slot && !failures_.count(&slot)) {
        try {
            slot = std::make_unique<T>();
            // Squid serves no files, so for it this branch is discarded at compile time and
            // DocumentRoot() is not required of its type.
            if constexpr (std::is_same_v<T, PythonFileServer> || std::is_same_v<T, ApacheServer> ||
                          std::is_same_v<T, LighttpdServer>)
                WriteSite(slot->DocumentRoot());
        } catch (const std::exception& e) {
            failures_[&slot] = e.what();
        }
    }
    if (!slot) why = failures_[&slot];
    return slot.get();
}

// `hop` is a copy, completed with the port the proxy got; port 0 means it did not start, and its
// log goes into the reason.
std::optional<Hop> Peers::ProxyHop(ProxyServer which, Hop hop, std::string& why) {
    hop.port = proxies_.Start(which);
    if (hop.port != 0) return hop;
    why = std::string(ProxyServers::Name(which)) + " did not start:\n" + proxies_.Log(which);
    return std::nullopt;
}

Peers* SharedPeers() {
    static Peers* peers = nullptr;
    // Held by pointer so that StopPeers decides when the destructors run, not the order of static
    // destruction.
    if (!peers) peers = new Peers();
    return peers;
}

namespace {
class StopPeers : public ::testing::Environment {
public:
    void TearDown() override { delete SharedPeers(); }
};
// The initializer registers the environment before main runs the tests, and googletest takes
// ownership of the object. The variable exists just for that side effect.
[[maybe_unused]] const ::testing::Environment* const kStopPeers = ::testing::AddGlobalTestEnvironment(new StopPeers);
}  // namespace

}  // namespace orvalis::testing
