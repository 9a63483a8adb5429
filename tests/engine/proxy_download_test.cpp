// Downloads through real proxies on loopback ports, driven by the engine on the main loop:
// an HTTP proxy, SOCKS4, SOCKS4a, SOCKS5 with and without login and with remote resolution;
// refusals; and orvalis-get --proxy.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>

#include "engine/data_connection.h"
#include "support/http_server_fixture.h"
#include "support/proxy_servers.h"
#include "support/scripted_peer.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;

// One row drives one download: server picks the proxy to start, the fields from type to
// authentication go into the connection's proxy setters, host goes into the URL, and failure and
// chosen are what the test checks once the download has ended.
struct Route {
    const char* name;
    ProxyServer server;
    // The rows use 1 for an HTTP proxy, 2 for SOCKS4 and SOCKS4a alike, and 3 for SOCKS5.
    int32_t type;
    // Tells SOCKS4a from SOCKS4, which share type 2. The rows that set it name the origin as
    // localhost, so there is a name left for the proxy to resolve.
    bool remoteDns;
    const char* user;
    const char* pass;
    int32_t authentication;
    const char* host;     // the origin's host as the URL names it
    int32_t failure;      // -1: the file must arrive whole and the download end as a success
    int32_t chosen = -1;  // ProxyAuthentication after the download, when checked
};

class ProxyDownload : public ::testing::Test {
protected:
    // gtest calls this once before the first test of the suite, so the tests share one set of
    // servers and one small.bin. Size 150000 and seed 11 must match the TestBytes calls the tests
    // compare with.
    static void SetUpTestSuite() {
        servers_ = new ProxyServers();
        servers_->WriteFile("small.bin", TestBytes(150000, 11));
    }
    static void TearDownTestSuite() {
        delete servers_;
        servers_ = nullptr;
    }
    // Static because gtest builds a new fixture object for each test, while the servers have to
    // outlast them.
    static ProxyServers* servers_;
};
ProxyServers* ProxyDownload::servers_ = nullptr;

TEST_F(ProxyDownload, EveryProxyKindCarriesTheFileWhole) {
    // The table keeps plain pointers from c_str(), so these strings must live as long as routes
    // does.
    const std::string user = ProxyServers::kSocksUser, pass = ProxyServers::kSocksPass;
    using P = ProxyServer;
    // Rows that leave out the last value get chosen = -1 and skip that check. The two refusal rows
    // differ in code: 10 for a wrong SOCKS5 password, 8 for a wrong SOCKS4 user id.
    const Route routes[] = {
        {"HTTP proxy", P::Tinyproxy, 1, false, "", "", 0, "127.0.0.1", -1},
        {"SOCKS4", P::Dante, 2, false, "", "", 0, "127.0.0.1", -1},
        {"SOCKS4a", P::PerlSocks, 2, true, "", "", 0, "localhost", -1},
        {"SOCKS4a with user id", P::PerlSocksAuth, 2, true, user.c_str(), "", 0, "localhost", -1},
        {"SOCKS5", P::Microsocks, 3, false, "", "", 0, "127.0.0.1", -1, 0},
        {"SOCKS5 remote DNS", P::Dante, 3, true, "", "", 0, "localhost", -1, 0},
        {"SOCKS5 login", P::MicrosocksAuth, 3, false, user.c_str(), pass.c_str(), 2, "127.0.0.1", -1, 2},
        {"SOCKS5 login, remote DNS", P::PerlSocksAuth, 3, true, user.c_str(), pass.c_str(), 2, "localhost", -1, 2},
        {"SOCKS5 wrong password", P::MicrosocksAuth, 3, false, user.c_str(), "wrong", 2, "127.0.0.1", 10},
        {"SOCKS4 wrong user id", P::PerlSocksAuth, 2, false, "nobody", "", 0, "127.0.0.1", 8},
    };
    const int origin = servers_->StartOrigin();
    ASSERT_NE(0, origin) << servers_->OriginLog();
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        const int port = servers_->Start(r.server);
        ASSERT_NE(0, port) << servers_->Log(r.server);
        // Declared before the connection and so destroyed after it: the handlers made by Events()
        // have a log to write to for as long as the connection lives.
        EventLog log;
        DataConnection c(log.Events());
        // Type 1 collects the body in memory, where GetBufferAsString reads it below.
        c.SetDownloadType(1);
        c.SetPacketSize(10000);
        c.SetProxyType(r.type);
        c.SetProxyHostname("127.0.0.1");
        c.SetProxyPort(port);
        c.SetProxyUseRemoteDNS(r.remoteDns);
        c.SetProxyUsername(r.user);
        c.SetProxyPassword(r.pass);
        c.SetProxyAuthentication(r.authentication);
        c.FetchURLString("http://" + std::string(r.host) + ":" + std::to_string(origin) + "/small.bin");
        RunUntil([&] { return log.ended; });
        // The loop runs on a little after the end, so that a late event would become the last
        // entry of the log and fail the checks on back().
        RunBriefly(50);
        if (r.failure < 0) {
            EXPECT_EQ("Disconnected", log.events.back()) << servers_->Log(r.server);
            EXPECT_TRUE(log.failures.empty());
            EXPECT_TRUE(SameBytes(TestBytes(150000, 11), c.GetBufferAsString()));
            EXPECT_EQ(200, c.HTTPReply());
        } else {
            // Comparing the whole vector also demands that the failure is reported exactly once.
            EXPECT_EQ(std::vector<int32_t>{r.failure}, log.failures);
            EXPECT_EQ("Failed " + std::to_string(r.failure), log.events.back());
        }
        if (r.chosen >= 0) {
            EXPECT_EQ(r.chosen, c.ProxyAuthentication());
        }
    }
}

TEST_F(ProxyDownload, RedirectToAnotherHostAsksTheProxyForThatHost) {
    // The first server (127.0.0.1) sends the download to the origin under another name and
    // port; the proxy must be asked for that host, not for the first one again.
    const int origin = servers_->StartOrigin();
    ASSERT_NE(0, origin) << servers_->OriginLog();
    const std::string elsewhere = "http://localhost:" + std::to_string(origin) + "/small.bin";
    struct Case {
        const char* name;
        ProxyServer server;
        int32_t type;
        bool remoteDns;
    };
    for (const Case& k : {Case{"Dante SOCKS5, remote DNS", ProxyServer::Dante, 3, true},
                          Case{"Dante SOCKS4, local lookup", ProxyServer::Dante, 2, false},
                          Case{"HTTP proxy", ProxyServer::Tinyproxy, 1, false}}) {
        SCOPED_TRACE(k.name);
        // The script covers one connection and closes after the redirect, so the file can come
        // from the origin alone.
        ScriptedPeer first({{ScriptedPeer::ReadRequest(),
                             ScriptedPeer::Send("HTTP/1.0 302 Found\r\nLocation: " + elsewhere + "\r\n\r\n"),
                             ScriptedPeer::Close()}});
        const int port = servers_->Start(k.server);
        ASSERT_NE(0, port) << servers_->Log(k.server);
        EventLog log;
        DataConnection c(log.Events());
        c.SetDownloadType(1);
        c.SetProxyType(k.type);
        c.SetProxyHostname("127.0.0.1");
        c.SetProxyPort(port);
        c.SetProxyUseRemoteDNS(k.remoteDns);
        c.FetchURLString(first.Url("/start"));
        RunUntil([&] { return log.ended; });
        // The redirect shows as a second QuerySent with no second Connected, and the 302 itself
        // raises no failure and no ObjectMoved entry.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "QuerySent", "Bytes", "Disconnected"}), log.events)
            << servers_->Log(k.server);
        EXPECT_TRUE(SameBytes(TestBytes(150000, 11), c.GetBufferAsString()));
        // A second connection here would mean that the proxy had been asked for the first host
        // again.
        EXPECT_EQ(1, first.Connections());
        EXPECT_EQ(elsewhere, c.URL());
    }
}

TEST_F(ProxyDownload, ProxyThatDoesNotListenFailsWithSeven) {
    for (int32_t type : {1, 2, 3}) {
        EventLog log;
        DataConnection c(log.Events());
        c.SetDownloadType(1);
        c.SetProxyType(type);
        c.SetProxyHostname("127.0.0.1");
        // Nothing listens on a port that was just picked as free, so the connection to the proxy
        // itself is what fails. The URL's own port 1 should not come into play.
        c.SetProxyPort(PickFreeLoopbackPort());
        c.FetchURLString("http://127.0.0.1:1/a");
        RunUntil([&] { return !log.events.empty(); });
        // One entry in the whole log: the failure comes without a Connected before it, and with
        // the same code for the three proxy types.
        EXPECT_EQ(std::vector<std::string>{"Failed 7"}, log.events) << type;
    }
}

TEST_F(ProxyDownload, OrvalisGetThroughAProxy) {
    const int origin = servers_->StartOrigin();
    const int socks = servers_->Start(ProxyServer::MicrosocksAuth);
    const int http = servers_->Start(ProxyServer::Tinyproxy);
    ASSERT_TRUE(origin && socks && http);
    TempFolder folder;
    const std::string url = "http://localhost:" + std::to_string(origin) + "/small.bin";
    const std::string login = std::string(ProxyServers::kSocksUser) + ":" + ProxyServers::kSocksPass;
    struct Case {
        std::string proxy;
        int status;
    };
    // The host in the URL is localhost, so the socks5h case hands the proxy a name to resolve. A
    // refused login must end the program with status 20.
    for (const Case& k : {Case{"socks5h://" + login + "@127.0.0.1:" + std::to_string(socks), 0},
                          Case{"socks5://" + std::string(ProxyServers::kSocksUser) + ":wrong@127.0.0.1:" + std::to_string(socks), 20},
                          Case{"http://127.0.0.1:" + std::to_string(http), 0}}) {
        SCOPED_TRACE(k.proxy);
        // Removes the output of the case before, which would otherwise let a run that wrote
        // nothing pass the comparison.
        std::remove(folder.File("out.bin").c_str());
        const std::string command = std::string(ORVALIS_GET) + " " + url + " --proxy '" + k.proxy + "' -o " +
                                    folder.File("out.bin") + " 2>" + folder.File("err.txt");
        // system() returns a wait status, not the exit code, so WIFEXITED has to hold before
        // WEXITSTATUS means anything.
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(k.status, WEXITSTATUS(raw));
        if (k.status == 0) {
            EXPECT_TRUE(SameBytes(TestBytes(150000, 11), folder.Read("out.bin")));
        }
        // The password must not leak into the error output. The first case is the one that has it
        // on the command line.
        EXPECT_EQ(std::string::npos, folder.Read("err.txt").find(ProxyServers::kSocksPass));
    }
}

}  // namespace
}  // namespace orvalis::testing
