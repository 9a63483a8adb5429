// The SOCKS handshakes against real proxies on loopback ports, each route fetching a file from
// a real web server behind the proxy; and the refusals real proxies give on demand.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "download_proxy/blocking_fetch.h"
#include "support/proxy_servers.h"

namespace orvalis::testing {
namespace {

using download::ProxySettings;

// 150,000 bytes of deterministic noise: every byte value, no line structure to hide a shift.
std::string SmallFile() {
    std::string data(150000, '\0');
    uint32_t state = 12345;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return data;
}

enum class Target { Origin, ClosedPort };

struct Route {
    std::string name;
    std::optional<ProxyServer> server;  // none: nothing listens on the proxy port
    int32_t type;
    bool remote;
    std::string user;
    std::string pass;
    int32_t auth;
    std::string host;  // origin host name as the proxy gets it
    Target target;
    int32_t failure;   // 0: the file must arrive whole
    std::string status = "200";
    std::optional<int32_t> chosen = std::nullopt;
};

const std::string kUser = ProxyServers::kSocksUser;
const std::string kPass = ProxyServers::kSocksPass;

std::vector<Route> Routes() {
    using P = ProxyServer;
    return {
        {"TinyproxyHttp", P::Tinyproxy, 1, false, "", "", 0, "127.0.0.1", Target::Origin, 0},
        {"TinyproxyAuthGetsNoCredentials", P::TinyproxyAuth, 1, false, kUser, kPass, 2, "127.0.0.1",
         Target::Origin, 0, "407"},
        {"MicrosocksSocks5", P::Microsocks, 3, false, "", "", 0, "127.0.0.1", Target::Origin, 0, "200", 0},
        {"MicrosocksSocks5RemoteDns", P::Microsocks, 3, true, "", "", 0, "localhost", Target::Origin, 0, "200", 0},
        {"MicrosocksSocks5ConnectRefused", P::Microsocks, 3, false, "", "", 0, "127.0.0.1", Target::ClosedPort, 8,
         "", 0},
        {"MicrosocksAuthLogin", P::MicrosocksAuth, 3, false, kUser, kPass, 2, "127.0.0.1", Target::Origin, 0, "200",
         2},
        {"MicrosocksAuthLoginRemoteDns", P::MicrosocksAuth, 3, true, kUser, kPass, 2, "localhost", Target::Origin, 0,
         "200", 2},
        {"MicrosocksAuthWrongPassword", P::MicrosocksAuth, 3, false, kUser, "wrong", 2, "127.0.0.1", Target::Origin,
         10, "", 2},
        {"MicrosocksAuthNoMethodInCommon", P::MicrosocksAuth, 3, false, "", "", 0, "127.0.0.1", Target::Origin, 9,
         "", std::nullopt},
        {"DanteSocks4", P::Dante, 2, false, "", "", 0, "127.0.0.1", Target::Origin, 0},
        {"DanteSocks4ConnectRefused", P::Dante, 2, false, "", "", 0, "127.0.0.1", Target::ClosedPort, 8, ""},
        {"DanteSocks5", P::Dante, 3, false, "", "", 0, "127.0.0.1", Target::Origin, 0, "200", 0},
        {"DanteSocks5RemoteDns", P::Dante, 3, true, "", "", 0, "localhost", Target::Origin, 0, "200", 0},
        {"DanteAuthLogin", P::DanteAuth, 3, false, kUser, kPass, 2, "127.0.0.1", Target::Origin, 0, "200", 2},
        {"DanteAuthWrongPassword", P::DanteAuth, 3, false, kUser, "wrong", 2, "127.0.0.1", Target::Origin, 10, "",
         2},
        {"PerlSocks4", P::PerlSocks, 2, false, "", "", 0, "127.0.0.1", Target::Origin, 0},
        {"PerlSocks4a", P::PerlSocks, 2, true, "", "", 0, "localhost", Target::Origin, 0},
        {"PerlSocks5RemoteDns", P::PerlSocks, 3, true, "", "", 0, "localhost", Target::Origin, 0, "200", 0},
        {"PerlSocksAuth4aUserId", P::PerlSocksAuth, 2, true, kUser, "", 0, "localhost", Target::Origin, 0},
        {"PerlSocksAuth4WrongUserId", P::PerlSocksAuth, 2, false, "nobody", "", 0, "127.0.0.1", Target::Origin, 8,
         ""},
        {"PerlSocksAuth5Login", P::PerlSocksAuth, 3, true, kUser, kPass, 2, "localhost", Target::Origin, 0, "200",
         2},
        {"ProxyNotListening", std::nullopt, 3, false, "", "", 0, "127.0.0.1", Target::Origin, 7, ""},
    };
}

void PrintTo(const Route& r, std::ostream* out) { *out << r.name; }

class ThroughRealProxy : public ::testing::TestWithParam<Route> {};

TEST_P(ThroughRealProxy, FetchesTheFileOrFailsWithItsCode) {
    const Route& r = GetParam();
    if (r.server && !ProxyServers::CanRun(*r.server)) GTEST_SKIP() << "needs root and unshare --mount";

    ProxyServers servers;
    const std::string file = SmallFile();
    servers.WriteFile("small.bin", file);
    const int origin = servers.StartOrigin();
    ASSERT_NE(origin, 0) << servers.OriginLog();
    const int proxyPort = r.server ? servers.Start(*r.server) : PickFreeLoopbackPort();
    ASSERT_NE(proxyPort, 0) << (r.server ? servers.Log(*r.server) : "no free port");
    const int targetPort = r.target == Target::Origin ? origin : PickFreeLoopbackPort();

    ProxySettings proxy;
    proxy.ProxyType = r.type;
    proxy.ProxyHostname = "127.0.0.1";
    proxy.ProxyPort = proxyPort;
    proxy.ProxyUseRemoteDNS = r.remote;
    proxy.ProxyUsername = r.user;
    proxy.ProxyPassword = r.pass;
    proxy.ProxyAuthentication = r.auth;

    const FetchResult got = FetchThroughProxy(proxyPort, proxy, r.host, targetPort, "/small.bin");
    const std::string log = r.server ? servers.Log(*r.server) : "";
    ASSERT_EQ(got.failure, r.failure) << log;
    EXPECT_EQ(got.chosenMethod, r.chosen);
    if (r.failure != 0) return;

    const std::string statusLine = got.header.substr(0, got.header.find("\r\n"));
    EXPECT_NE(statusLine.find(" " + r.status + " "), std::string::npos) << statusLine << "\n" << log;
    if (r.status == "200") {
        EXPECT_EQ(got.body.size(), file.size());
        EXPECT_TRUE(got.body == file) << "the body differs from the file served";
    }
    // The request names the whole URL; only an HTTP proxy gets the Proxy-Connection line.
    EXPECT_EQ(got.request.rfind("GET http://" + r.host + ":" + std::to_string(targetPort) + "/small.bin HTTP/1.0\r\n", 0),
              0u);
    EXPECT_EQ(got.request.find("Proxy-Connection: Keep-Alive\r\n") != std::string::npos, r.type == 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, ThroughRealProxy, ::testing::ValuesIn(Routes()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvalis::testing
