// The connection's SOCKS handshakes over real sockets against a scripted proxy, for the replies
// real proxies do not give on demand: one byte per write, refusals, method 255, a method nobody
// offered, a connect reply carrying a domain name or an IPv6 address, and HTTP bytes that
// arrive in the same write as the grant. The connection itself runs them, on the main loop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/data_connection.h"
#include "support/scripted_proxy_peer.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;
using S = ScriptedProxyPeer;

std::string Raw(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

const std::string kHttpReply = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
const std::string kDomainGrant = Raw({5, 0, 0, 3, 9}) + "localhost" + Raw({0x1f, 0x90});
const std::string kIpv6Grant = Raw({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x1f, 0x90});

struct Scripted {
    std::string name;
    int32_t type;
    bool remote;
    std::string user;
    std::string pass;
    int32_t auth;
    std::string host;
    int32_t port;
    std::vector<ScriptedProxyPeer::Step> script;
    std::vector<std::string> handshakeSent;  // what the proxy must have read, step by step
    int32_t failure;                         // -1: the download ends as a success
    std::string body;
};

void PrintTo(const Scripted& s, std::ostream* out) { *out << s.name; }

std::vector<Scripted> Cases() {
    const std::string socks4 = Raw({4, 1, 0, 80, 192, 0, 2, 1, 0});
    const std::string login = Raw({1, 5}) + "tuser" + Raw({5}) + "tpass";
    const std::string connectAbcd = Raw({5, 1, 0, 3, 4}) + "abcd" + Raw({31, 144});
    return {
        {"Socks4RefusalByteByByte", 2, false, "", "", 0, "192.0.2.1", 80,
         {S::Expect(9), S::Trickle(Raw({0, 91, 0, 0, 0, 0, 0, 0}))}, {socks4}, 8, ""},
        {"Socks4GrantAndHttpInOneWrite", 2, false, "", "", 0, "192.0.2.1", 80,
         {S::Expect(9), S::Send(Raw({0, 90, 0, 0, 0, 0, 0, 0}) + kHttpReply), S::ExpectHeader()}, {socks4}, -1,
         "hello"},
        {"Socks4aGrantByteByByte", 2, true, "id", "", 0, "abcd", 80,
         {S::Expect(16), S::Trickle(Raw({0, 90, 0, 0, 0, 0, 0, 0})), S::ExpectHeader(), S::Send(kHttpReply)},
         {Raw({4, 1, 0, 80, 0, 0, 0, 1}) + "id" + Raw({0}) + "abcd" + Raw({0})}, -1, "hello"},
        {"Socks5DomainReplyByteByByte", 3, true, "", "", 0, "abcd", 8080,
         {S::Expect(3), S::Trickle(Raw({5, 0})), S::Expect(11), S::Trickle(kDomainGrant), S::ExpectHeader(),
          S::Send(kHttpReply)},
         {Raw({5, 1, 0}), connectAbcd}, -1, "hello"},
        {"Socks5LoginAndIpv6ReplyByteByByte", 3, true, "tuser", "tpass", 2, "abcd", 8080,
         {S::Expect(4), S::Trickle(Raw({5, 2})), S::Expect(13), S::Trickle(Raw({1, 0})), S::Expect(11),
          S::Trickle(kIpv6Grant), S::ExpectHeader(), S::Send(kHttpReply)},
         {Raw({5, 2, 2, 0}), login, connectAbcd}, -1, "hello"},
        {"Socks5DomainGrantAndHttpInOneWrite", 3, true, "", "", 0, "abcd", 8080,
         {S::Expect(3), S::Send(Raw({5, 0})), S::Expect(11), S::Send(kDomainGrant + kHttpReply), S::ExpectHeader()},
         {Raw({5, 1, 0}), connectAbcd}, -1, "hello"},
        {"Socks5NoAcceptableMethod", 3, true, "tuser", "tpass", 2, "abcd", 80,
         {S::Expect(4), S::Send(Raw({5, 255}))}, {Raw({5, 2, 2, 0})}, 9, ""},
        {"Socks5MethodNotOffered", 3, true, "", "", 0, "abcd", 80,
         {S::Expect(3), S::Send(Raw({5, 1}))}, {Raw({5, 1, 0})}, 9, ""},
        {"Socks5PasswordRefused", 3, true, "tuser", "tpass", 2, "abcd", 8080,
         {S::Expect(4), S::Send(Raw({5, 2})), S::Expect(13), S::Trickle(Raw({1, 1}))},
         {Raw({5, 2, 2, 0}), login}, 10, ""},
        {"Socks5ConnectRefusedByteByByte", 3, true, "", "", 0, "abcd", 8080,
         {S::Expect(3), S::Send(Raw({5, 0})), S::Expect(11), S::Trickle(Raw({5, 1, 0, 1, 0, 0, 0, 0, 0, 0}))},
         {Raw({5, 1, 0}), connectAbcd}, 8, ""},
        // A proxy that closes in the middle of a reply: no HTTP reply ever came, no success.
        {"Socks5ClosedInsideAReply", 3, true, "", "", 0, "abcd", 8080,
         {S::Expect(3), S::Send(Raw({5})), S::Close()}, {Raw({5, 1, 0})}, 0, ""},
    };
}

class ThroughScriptedProxy : public ::testing::TestWithParam<Scripted> {};

TEST_P(ThroughScriptedProxy, SendsTheRightBytesAndEndsAsScripted) {
    const Scripted& c = GetParam();
    ScriptedProxyPeer peer(c.script);
    ASSERT_NE(peer.Port(), 0);
    EventLog log;
    DataConnection d(log.Events());
    d.SetDownloadType(1);
    d.SetProxyType(c.type);
    d.SetProxyHostname("127.0.0.1");
    d.SetProxyPort(peer.Port());
    d.SetProxyUseRemoteDNS(c.remote);
    d.SetProxyUsername(c.user);
    d.SetProxyPassword(c.pass);
    d.SetProxyAuthentication(c.auth);
    const std::string url = "http://" + c.host + ":" + std::to_string(c.port) + "/f";
    d.FetchURLString(url);
    RunUntil([&] { return log.ended; });
    RunBriefly(50);

    const std::vector<std::string> received = peer.Received();
    ASSERT_GE(received.size(), c.handshakeSent.size());
    for (std::size_t i = 0; i < c.handshakeSent.size(); ++i) EXPECT_EQ(received[i], c.handshakeSent[i]) << "message " << i;
    if (c.failure >= 0) {
        EXPECT_EQ(std::vector<int32_t>{c.failure}, log.failures);
        EXPECT_EQ("Failed " + std::to_string(c.failure), log.events.back());
        EXPECT_EQ(received.size(), c.handshakeSent.size()) << "something was sent after the failure";
        return;
    }
    EXPECT_EQ("Disconnected", log.events.back());
    EXPECT_TRUE(log.failures.empty());
    ASSERT_EQ(received.size(), c.handshakeSent.size() + 1);
    // After the grant, the request the connection would send directly: the origin form of the
    // URL, the origin in the Host line, no proxy line and no proxy credentials.
    EXPECT_EQ("GET /f HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tolvane Download Class\r\nHost: " + c.host +
                  (c.port == 80 ? "" : ":" + std::to_string(c.port)) +
                  "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n\r\n",
              received.back());
    EXPECT_EQ(200, d.HTTPReply());
    EXPECT_EQ(5, d.DownloadLength());
    EXPECT_EQ(c.body, d.GetBufferAsString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ThroughScriptedProxy, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvalis::testing
