// A scripted TLS server for what nginx does not do on demand: a reply cut into TLS records of
// every size, and the end of the stream with and without the close_notify alert.
#include <gtest/gtest.h>

#include <memory>

#include "engine/data_connection.h"
#include "support/http_server_fixture.h"
#include "support/proxy_servers.h"
#include "support/scripted_peer.h"
#include "support/temp_folder.h"
#include "support/test_certificates.h"
#include "support/tls_scripted_peer.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;

class TlsPeerDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
    static void TearDownTestSuite() {
        delete certificates_;
        certificates_ = nullptr;
    }
    std::unique_ptr<TlsScriptedPeer> Peer(TlsPeerScript script) {
        using Kind = TestCertificates::Kind;
        return std::make_unique<TlsScriptedPeer>(certificates_->CertificateFile(Kind::Good),
                                                 certificates_->KeyFile(Kind::Good), std::move(script));
    }
    std::unique_ptr<DataConnection> Fetch(const std::string& url, int32_t downloadType = 0, int32_t packet = 1024) {
        auto c = std::make_unique<DataConnection>(log_.Events());
        c->SetDownloadType(downloadType);
        c->SetPacketSize(packet);
        c->SetUseTempFile(false);
        c->SetFilename(folder_.File("out.bin"));
        c->SetCaFile(certificates_->CaFile());
        c->FetchURLString(url);
        RunUntil([&] { return log_.ended; });
        return c;
    }

    static TestCertificates* certificates_;
    TempFolder folder_;
    EventLog log_;
};

TestCertificates* TlsPeerDownload::certificates_ = nullptr;

std::string Reply(const std::string& body, bool withLength = true) {
    std::string header = "HTTP/1.0 200 OK\r\n";
    if (withLength) header += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return header + "\r\n" + body;
}

TEST_F(TlsPeerDownload, BodyCutIntoRecordsOfEverySizeArrivesWhole) {
    const std::string body = TestBytes(300000, 7);
    for (std::size_t largest : {std::size_t(300), std::size_t(16384)}) {
        for (int32_t type : {0, 1, 2}) {
            for (int32_t packet : {1, 1024, 65536}) {
                if (packet == 1 && (largest > 300 || type != 2)) continue;  // one byte per read is slow
                SCOPED_TRACE("records up to " + std::to_string(largest) + ", type " + std::to_string(type) +
                             ", packet " + std::to_string(packet));
                log_ = EventLog();
                const std::string payload = packet == 1 ? body.substr(0, 20000) : body;
                auto peer = Peer({TlsScriptedPeer::CutIntoRecords(Reply(payload), largest), true});
                auto c = Fetch(peer->Url("/x"), type, packet);
                EXPECT_EQ("Disconnected", log_.events.back());
                const std::string got =
                    type == 0 ? folder_.Read("out.bin") : type == 1 ? c->GetBufferAsString() : log_.streamed;
                EXPECT_TRUE(SameBytes(payload, got));
                ASSERT_EQ(1u, peer->Requests().size());
                EXPECT_EQ(0u, peer->Requests()[0].find("GET /x HTTP/1.0\r\n"));
            }
        }
    }
}

TEST_F(TlsPeerDownload, HowTheStreamEndsDecidesTheOutcome) {
    const std::string body = TestBytes(50000, 9);
    struct Case {
        const char* name;
        std::string sent;   // what the server sends of the reply
        bool withLength;
        bool closeNotify;
        const char* outcome;
    };
    const Case cases[] = {
        {"cut in the middle of the body, no close_notify", Reply(body).substr(0, 30000), true, false, "Failed 0"},
        {"cut in the middle of the body, with close_notify", Reply(body).substr(0, 30000), true, true, "Failed 0"},
        {"whole announced length, no close_notify", Reply(body), true, false, "Disconnected"},
        {"whole announced length, close_notify", Reply(body), true, true, "Disconnected"},
        {"no length, close_notify", Reply(body, false), false, true, "Disconnected"},
        // Without a length only close_notify says the body is whole.
        {"no length, no close_notify", Reply(body, false), false, false, "Failed 0"},
    };
    // The end comes with the last bytes, or on its own once the client has read them all.
    for (int pause : {0, 300}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (pause ? ", the end after a pause" : ""));
            log_ = EventLog();
            auto peer = Peer({TlsScriptedPeer::CutIntoRecords(k.sent, 4096), k.closeNotify, false, pause});
            auto c = Fetch(peer->Url("/x"));
            EXPECT_EQ(k.outcome, log_.events.back());
            const std::size_t bodyBytes = k.sent.size() - k.sent.find("\r\n\r\n") - 4;
            EXPECT_TRUE(SameBytes(k.sent.substr(k.sent.size() - bodyBytes), folder_.Read("out.bin")));
            EXPECT_FALSE(c->IsConnected());
        }
    }
}

TEST_F(TlsPeerDownload, ServerHoldingTheConnectionOpenStillLetsTheDownloadReachItsLimit) {
    // The server sends everything and then holds the connection open, so no socket event
    // follows its last bytes: what has arrived, in the socket or inside the TLS layer, must
    // carry the download to its limit.
    const std::string body = TestBytes(3 * 1024 * 1024, 11);
    for (int32_t packet : {1024, 10000, 65536}) {
        for (std::size_t largest : {std::size_t(16384), std::size_t(1000)}) {
            SCOPED_TRACE("packet " + std::to_string(packet) + ", records up to " + std::to_string(largest));
            log_ = EventLog();
            TlsPeerScript script{TlsScriptedPeer::CutIntoRecords(Reply(body), largest), true, true};
            auto peer = Peer(std::move(script));
            auto c = std::make_unique<DataConnection>(log_.Events());
            c->SetUseTempFile(false);
            c->SetFilename(folder_.File("out.bin"));
            c->SetCaFile(certificates_->CaFile());
            c->SetPacketSize(packet);
            c->SetMaxDownload(int64_t(body.size()) / 2);
            c->FetchURLString(peer->Url("/x"));
            ASSERT_TRUE(RunUntil([&] { return log_.ended; }, std::chrono::seconds(15)));
            EXPECT_EQ("Disconnected", log_.events.back());
            EXPECT_TRUE(SameBytes(body.substr(0, body.size() / 2), folder_.Read("out.bin")));
        }
    }
}

TEST_F(TlsPeerDownload, PeerThatDoesNotSpeakTlsIsFailureTwelve) {
    const std::vector<std::pair<const char*, PeerScript>> peers = {
        {"closes at once", {ScriptedPeer::Close()}},
        {"resets at once", {ScriptedPeer::Pause(50), ScriptedPeer::Reset()}},
        {"answers in plain http", {ScriptedPeer::Pause(50), ScriptedPeer::Send("HTTP/1.0 400 Bad Request\r\n\r\n"),
                                   ScriptedPeer::Close()}},
    };
    for (const auto& [name, script] : peers) {
        SCOPED_TRACE(name);
        log_ = EventLog();
        ScriptedPeer peer({script});
        auto c = Fetch("https://127.0.0.1:" + std::to_string(peer.Port()) + "/x");
        EXPECT_EQ((std::vector<std::string>{"Connected", "Failed 12"}), log_.events);
        EXPECT_NE("", c->FailureReason());
        EXPECT_EQ("", folder_.Read("out.bin"));
    }
}

TEST_F(TlsPeerDownload, InsideAConnectTunnelTheServerIsGivenTheOriginForm) {
    auto peer = Peer({{Reply("through the tunnel")}, true});
    ProxyServers proxies;
    proxies.AllowConnectPorts({peer->Port()});
    const int port = proxies.Start(ProxyServer::Tinyproxy);
    ASSERT_NE(0, port) << proxies.Log(ProxyServer::Tinyproxy);
    auto c = std::make_unique<DataConnection>(log_.Events());
    c->SetDownloadType(1);
    c->SetCaFile(certificates_->CaFile());
    c->SetProxyType(1);
    c->SetProxyHostname("127.0.0.1");
    c->SetProxyPort(port);
    c->FetchURLString(peer->Url("/dir/x.zip?q=1#part"));
    ASSERT_TRUE(RunUntil([&] { return log_.ended; }));
    EXPECT_EQ("Disconnected", log_.events.back()) << c->FailureReason() << proxies.Log(ProxyServer::Tinyproxy);
    EXPECT_EQ("through the tunnel", c->GetBufferAsString());
    ASSERT_EQ(1u, peer->Requests().size());
    // The request reaches the server itself: its own form, and nothing meant for a proxy.
    EXPECT_EQ(0u, peer->Requests()[0].find("GET /dir/x.zip?q=1 HTTP/1.0\r\n")) << peer->Requests()[0];
    EXPECT_EQ(std::string::npos, peer->Requests()[0].find("Proxy-Connection")) << peer->Requests()[0];
}

}  // namespace
}  // namespace orvalis::testing
