// https through every proxy kind, with real proxies on loopback ports: TLS to the origin over
// a SOCKS4, SOCKS4a or SOCKS5 grant (dante resolving the name itself), and through tinyproxy's
// CONNECT tunnel; a refused CONNECT is failure 7 with the proxy's status line kept.
#include <gtest/gtest.h>

#include <memory>

#include "engine/data_connection.h"
#include "support/proxy_servers.h"
#include "support/temp_folder.h"
#include "support/tls_server_fixture.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;
using Site = TlsServerFixture::Site;

// The test servers and the proxies are shared by the whole suite through static pointers, while
// the folder and the log are new for each test.
class HttpsThroughProxy : public ::testing::Test {
protected:
    // The servers come first because their ports go into tinyproxy's list, and the list must be
    // set before Make starts tinyproxy. The Untrusted port is left out, which the refused CONNECT
    // test depends on.
    static void SetUpTestSuite() {
        server_ = new TlsServerFixture();
        proxies_ = new ProxyServers();
        // tinyproxy tunnels only to the ports it is told; the test servers' ports are allowed.
        proxies_->AllowConnectPorts({server_->Port(Site::Good), server_->Port(Site::Expired)});
    }
    static void TearDownTestSuite() {
        delete proxies_;
        delete server_;
        proxies_ = nullptr;
        server_ = nullptr;
    }
    // Proxy type 1 is CONNECT, 2 is SOCKS4 and 3 is SOCKS5; with type 2, remoteDns selects the
    // SOCKS4a form that sends the name.
    std::unique_ptr<DataConnection> Make(ProxyServer proxy, int32_t type, bool remoteDns) {
        const int port = proxies_->Start(proxy);
        // ADD_FAILURE is used because gtest's fatal assertions need a function returning void. The
        // test therefore runs on with port 0, but is already marked failed, with the proxy's log
        // in the message.
        if (port == 0) ADD_FAILURE() << ProxyServers::Name(proxy) << " did not start: " << proxies_->Log(proxy);
        auto c = std::make_unique<DataConnection>(log_.Events());
        c->SetUseTempFile(false);
        c->SetFilename(folder_.File("out.bin"));
        c->SetCaFile(server_->CaFile());
        c->SetProxyType(type);
        c->SetProxyHostname("127.0.0.1");
        c->SetProxyPort(port);
        c->SetProxyUseRemoteDNS(remoteDns);
        return c;
    }
    void Run() { RunUntil([&] { return log_.ended; }); }

    static TlsServerFixture* server_;
    static ProxyServers* proxies_;
    TempFolder folder_;
    EventLog log_;
};

TlsServerFixture* HttpsThroughProxy::server_ = nullptr;
ProxyServers* HttpsThroughProxy::proxies_ = nullptr;

struct Route {
    const char* name;
    ProxyServer proxy;
    int32_t type;
    bool remoteDns;
    const char* host;
};

TEST_F(HttpsThroughProxy, EveryProxyKindCarriesTlsToTheOrigin) {
    // Where the proxy resolves the name, the URL says localhost, and the certificate is still
    // checked against that name, not against the address the proxy found.
    const Route routes[] = {
        {"dante SOCKS5, the proxy resolves the name", ProxyServer::Dante, 3, true, "localhost"},
        {"dante SOCKS5, resolved here", ProxyServer::Dante, 3, false, "127.0.0.1"},
        {"microsocks SOCKS5", ProxyServer::Microsocks, 3, false, "127.0.0.1"},
        {"dante SOCKS4", ProxyServer::Dante, 2, false, "127.0.0.1"},
        {"SOCKS4a, the proxy resolves the name", ProxyServer::PerlSocks, 2, true, "localhost"},
        {"tinyproxy CONNECT by address", ProxyServer::Tinyproxy, 1, false, "127.0.0.1"},
        {"tinyproxy CONNECT by name", ProxyServer::Tinyproxy, 1, false, "localhost"},
    };
    const std::string want = server_->FileBytes("medium.bin");
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        log_ = EventLog();
        auto c = Make(r.proxy, r.type, r.remoteDns);
        c->SetPacketSize(10000);
        c->FetchURLString(server_->Url(Site::Good, "/medium.bin", r.host));
        Run();
        // The list matches that of a direct download: neither the proxy's grant nor the handshake
        // behind it adds an event.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Bytes", "Disconnected"}), log_.events)
            << c->FailureReason() << "\n" << proxies_->Log(r.proxy);
        EXPECT_TRUE(SameBytes(want, folder_.Read("out.bin")));
        EXPECT_NE("", c->SecureProtocol());
    }
}

// The Expired port is among those tinyproxy allows, so CONNECT is granted and the failure comes
// from the certificate as 12, not from the proxy as 7. The refusal must also leave no data in the
// file.
TEST_F(HttpsThroughProxy, CertificateIsCheckedThroughTheTunnelToo) {
    for (const Route& r : {Route{"SOCKS5", ProxyServer::Dante, 3, true, "localhost"},
                           Route{"CONNECT", ProxyServer::Tinyproxy, 1, false, "127.0.0.1"}}) {
        SCOPED_TRACE(r.name);
        log_ = EventLog();
        auto c = Make(r.proxy, r.type, r.remoteDns);
        c->FetchURLString(server_->Url(Site::Expired, "/small.bin", r.host));
        Run();
        EXPECT_EQ(std::vector<int32_t>{12}, log_.failures);
        EXPECT_NE(std::string::npos, c->FailureReason().find("certificate has expired")) << c->FailureReason();
        EXPECT_EQ("", folder_.Read("out.bin"));
    }
}

TEST_F(HttpsThroughProxy, RefusedConnectIsFailureSevenWithTheStatusLineKept) {
    // The Untrusted site's port is not among the ports tinyproxy tunnels to.
    auto c = Make(ProxyServer::Tinyproxy, 1, false);
    c->FetchURLString(server_->Url(Site::Untrusted, "/small.bin"));
    Run();
    EXPECT_EQ((std::vector<std::string>{"Connected", "Failed 7"}), log_.events);
    // Position 0 means that the reason begins with the proxy's status line, not merely contains
    // it.
    EXPECT_EQ(0u, c->FailureReason().find("HTTP/1.0 403")) << c->FailureReason();
    // The proxy's 403 is not a reply from the origin, so it must not appear as the download's HTTP
    // code.
    EXPECT_EQ(0, c->HTTPReply());
    EXPECT_FALSE(c->IsConnected());
    EXPECT_EQ("", folder_.Read("out.bin"));
}

}  // namespace
}  // namespace orvalis::testing
