// The connection's proxy routes against real proxies on loopback ports, each fetching a file
// from a real web server behind the proxy; and the refusals real proxies give on demand.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "engine/data_connection.h"
#include "support/proxy_servers.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;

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
    int32_t failure;   // -1: the file must arrive whole (or the status below)
    std::string status = "200";
    std::optional<int32_t> chosen = std::nullopt;
};

const std::string kUser = ProxyServers::kSocksUser;
const std::string kPass = ProxyServers::kSocksPass;

std::vector<Route> Routes() {
    using P = ProxyServer;
    return {
        {"TinyproxyHttp", P::Tinyproxy, 1, false, "", "", 0, "127.0.0.1", Target::Origin, -1},
        // An HTTP proxy is given the login as Proxy-Authorization: none gives 407, a wrong one
        // tinyproxy's 401, the right one the file.
        {"TinyproxyAuthGetsNoCredentials", P::TinyproxyAuth, 1, false, "", "", 0, "127.0.0.1", Target::Origin, -1,
         "407"},
        {"TinyproxyAuthWrongLogin", P::TinyproxyAuth, 1, false, kUser, kPass, 2, "127.0.0.1", Target::Origin, -1, "401"},
        {"TinyproxyAuthLogin", P::TinyproxyAuth, 1, false, ProxyServers::kProxyUser, ProxyServers::kProxyPass, 0,
         "127.0.0.1", Target::Origin, -1},
        {"MicrosocksSocks5", P::Microsocks, 3, false, "", "", 0, "127.0.0.1", Target::Origin, -1, "200", 0},
        {"MicrosocksSocks5RemoteDns", P::Microsocks, 3, true, "", "", 0, "localhost", Target::Origin, -1, "200", 0},
        {"MicrosocksSocks5ConnectRefused", P::Microsocks, 3, false, "", "", 0, "127.0.0.1", Target::ClosedPort, 8,
         "", 0},
        {"MicrosocksAuthLogin", P::MicrosocksAuth, 3, false, kUser, kPass, 2, "127.0.0.1", Target::Origin, -1, "200",
         2},
        {"MicrosocksAuthLoginRemoteDns", P::MicrosocksAuth, 3, true, kUser, kPass, 2, "localhost", Target::Origin, -1,
         "200", 2},
        {"MicrosocksAuthWrongPassword", P::MicrosocksAuth, 3, false, kUser, "wrong", 2, "127.0.0.1", Target::Origin,
         10, "", 2},
        {"MicrosocksAuthNoMethodInCommon", P::MicrosocksAuth, 3, false, "", "", 0, "127.0.0.1", Target::Origin, 9,
         "", std::nullopt},
        {"DanteSocks4", P::Dante, 2, false, "", "", 0, "127.0.0.1", Target::Origin, -1},
        {"DanteSocks4ConnectRefused", P::Dante, 2, false, "", "", 0, "127.0.0.1", Target::ClosedPort, 8, ""},
        {"DanteSocks5", P::Dante, 3, false, "", "", 0, "127.0.0.1", Target::Origin, -1, "200", 0},
        {"DanteSocks5RemoteDns", P::Dante, 3, true, "", "", 0, "localhost", Target::Origin, -1, "200", 0},
        {"DanteAuthLogin", P::DanteAuth, 3, false, kUser, kPass, 2, "127.0.0.1", Target::Origin, -1, "200", 2},
        {"DanteAuthWrongPassword", P::DanteAuth, 3, false, kUser, "wrong", 2, "127.0.0.1", Target::Origin, 10, "",
         2},
        {"PerlSocks4", P::PerlSocks, 2, false, "", "", 0, "127.0.0.1", Target::Origin, -1},
        {"PerlSocks4a", P::PerlSocks, 2, true, "", "", 0, "localhost", Target::Origin, -1},
        {"PerlSocks5RemoteDns", P::PerlSocks, 3, true, "", "", 0, "localhost", Target::Origin, -1, "200", 0},
        {"PerlSocksAuth4aUserId", P::PerlSocksAuth, 2, true, kUser, "", 0, "localhost", Target::Origin, -1},
        {"PerlSocksAuth4WrongUserId", P::PerlSocksAuth, 2, false, "nobody", "", 0, "127.0.0.1", Target::Origin, 8,
         ""},
        {"PerlSocksAuth5Login", P::PerlSocksAuth, 3, true, kUser, kPass, 2, "localhost", Target::Origin, -1, "200",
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

    EventLog log;
    DataConnection c(log.Events());
    c.SetDownloadType(1);
    c.SetPacketSize(10000);
    c.SetProxyType(r.type);
    c.SetProxyHostname("127.0.0.1");
    c.SetProxyPort(proxyPort);
    c.SetProxyUseRemoteDNS(r.remote);
    c.SetProxyUsername(r.user);
    c.SetProxyPassword(r.pass);
    c.SetProxyAuthentication(r.auth);
    const std::string url = "http://" + r.host + ":" + std::to_string(targetPort) + "/small.bin";
    c.FetchURLString(url);
    RunUntil([&] { return !log.events.empty() && (log.events.back() == "Disconnected" || log.ended); });
    RunBriefly(50);

    const std::string serverLog = r.server ? servers.Log(*r.server) : "";
    // The proxy's choice of method is what the next download offers first.
    EXPECT_EQ(r.chosen.value_or(r.auth), c.ProxyAuthentication());
    if (r.failure >= 0) {
        EXPECT_EQ(std::vector<int32_t>{r.failure}, log.failures) << serverLog;
        return;
    }
    EXPECT_EQ("Disconnected", log.events.back()) << serverLog;
    EXPECT_EQ(std::stoi(r.status), c.HTTPReply()) << serverLog;
    if (r.status == "200") {
        EXPECT_TRUE(log.failures.empty());
        EXPECT_TRUE(SameBytes(file, c.GetBufferAsString()));
    } else {
        EXPECT_EQ(std::vector<int32_t>{4}, log.failures);  // the proxy's own refusal
    }
    EXPECT_EQ(url, c.URL());
}

INSTANTIATE_TEST_SUITE_P(Routes, ThroughRealProxy, ::testing::ValuesIn(Routes()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvalis::testing
