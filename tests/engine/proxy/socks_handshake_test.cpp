// The SOCKS handshakes message by message: the exact bytes sent, replies fed whole and one byte
// at a time, refusals, and every failure the handshake can end with.
#include "engine/socks_handshake.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace orvalis::engine {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = HandshakeAction::Kind;

Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}
Bytes T(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Resolves every name to 192.0.2.1 (documentation address) without a name service.
std::optional<Ipv4Address> FixedResolver(const std::string&) { return Ipv4Address{192, 0, 2, 1}; }
std::optional<Ipv4Address> NoResolver(const std::string&) { return std::nullopt; }
std::optional<Ipv4Address> ForbiddenResolver(const std::string& host) {
    ADD_FAILURE() << "the proxy was to resolve " << host;
    return std::nullopt;
}

ProxySettings Socks(int32_t type, bool remote, std::string user = "", std::string pass = "", int32_t auth = 0) {
    ProxySettings s;
    s.ProxyType = type;
    s.ProxyUseRemoteDNS = remote;
    s.ProxyUsername = std::move(user);
    s.ProxyPassword = std::move(pass);
    s.ProxyAuthentication = auth;
    return s;
}

// ---------------------------------------------------------------- exact first messages

TEST(SocksHandshake, Socks4RequestToDottedAddressWithEmptyUserId) {
    SocksHandshake h(Socks(2, false), "192.0.2.1", 80);  // the real resolver: no lookup for dotted
    const HandshakeAction a = h.Start();
    ASSERT_EQ(a.kind, Kind::Send);
    EXPECT_EQ(a.message, B({4, 1, 0, 80, 192, 0, 2, 1, 0}));
    EXPECT_EQ(h.BytesWanted(), 8u);
}

TEST(SocksHandshake, Socks4aRequestCarriesHostNameAfterUserId) {
    SocksHandshake h(Socks(2, true), "abcd", 80, ForbiddenResolver);
    const HandshakeAction a = h.Start();
    ASSERT_EQ(a.kind, Kind::Send);
    EXPECT_EQ(a.message.size(), 14u);
    EXPECT_EQ(a.message, B({4, 1, 0, 80, 0, 0, 0, 1, 0}) + T("abcd") + B({0}));
}

// With the proxy asked to resolve, only a name goes in the 4a form: a numeric IPv4 host is the
// plain SOCKS4 request a SOCKS4-only server reads, and nothing is looked up either way.
TEST(SocksHandshake, Socks4aSendsANumericHostAsThePlainRequest) {
    struct Case {
        const char* host;
        Bytes message;
    };
    const Case cases[] = {
        {"127.0.0.1", B({4, 1, 0, 80, 127, 0, 0, 1}) + T("id") + B({0})},
        {"192.0.2.200", B({4, 1, 0, 80, 192, 0, 2, 200}) + T("id") + B({0})},
        {"localhost", B({4, 1, 0, 80, 0, 0, 0, 1}) + T("id") + B({0}) + T("localhost") + B({0})},
        // Not the dotted-quad form: a name as far as this client knows, left to the proxy.
        {"127.1", B({4, 1, 0, 80, 0, 0, 0, 1}) + T("id") + B({0}) + T("127.1") + B({0})},
        {"1.2.3.4.example", B({4, 1, 0, 80, 0, 0, 0, 1}) + T("id") + B({0}) + T("1.2.3.4.example") + B({0})},
    };
    for (const Case& c : cases) {
        SocksHandshake h(Socks(2, true, "id"), c.host, 80, ForbiddenResolver);
        EXPECT_EQ(h.Start().message, c.message) << c.host;
    }
}

TEST(SocksHandshake, Socks4UserIdGoesBeforeTheTerminatingZero) {
    SocksHandshake h(Socks(2, false, "tuser"), "h", 0x1234, FixedResolver);
    EXPECT_EQ(h.Start().message, B({4, 1, 0x12, 0x34, 192, 0, 2, 1}) + T("tuser") + B({0}));
}

TEST(SocksHandshake, Socks5RemoteResolutionConnectRequest) {
    SocksHandshake h(Socks(3, true), "abcd", 8080, ForbiddenResolver);
    EXPECT_EQ(h.Start().message, B({5, 1, 0}));
    const Bytes method = B({5, 0});
    const HandshakeAction a = h.OnReply(method);
    ASSERT_EQ(a.kind, Kind::Send);
    EXPECT_EQ(a.consumed, 2u);
    EXPECT_EQ(a.message, B({5, 1, 0, 3, 4}) + T("abcd") + B({31, 144}));
}

TEST(SocksHandshake, GreetingOffersTheConfiguredMethodFirstThenNone) {
    for (int auth : {2, 1, 0x80}) {
        SocksHandshake h(Socks(3, true, "u", "p", auth), "abcd", 80);
        EXPECT_EQ(h.Start().message, B({5, 2, auth, 0})) << auth;
    }
}

// ---------------------------------------------------------------- whole conversations

struct Exchange {
    Bytes sent;   // message the handshake must send
    Bytes reply;  // what the proxy answers
};

struct Conversation {
    std::string name;
    ProxySettings proxy;
    std::string host;
    int32_t port;
    std::vector<Exchange> exchanges;
    Kind outcome;
    int32_t failure;
    std::optional<int32_t> chosen;
    uint8_t socks5Steps;
};

// Test names and failure messages show the case by name, not as a dump of its bytes.
void PrintTo(const Conversation& c, std::ostream* os) { *os << c.name; }

const Bytes kConnectIpv4 = B({5, 1, 0, 1, 192, 0, 2, 1, 0, 80});
const Bytes kConnectDomain = B({5, 1, 0, 3, 9}) + T("localhost") + B({0, 80});
const Bytes kGrantIpv4 = B({5, 0, 0, 1, 127, 0, 0, 1, 0x9c, 0x40});
const Bytes kGrantDomain = B({5, 0, 0, 3, 9}) + T("localhost") + B({0x9c, 0x40});
const Bytes kGrantIpv6 = B({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x9c, 0x40});
const Bytes kLogin = B({1, 5}) + T("tuser") + B({5}) + T("tpass");

std::vector<Conversation> Conversations() {
    return {
        {"Socks4Granted", Socks(2, false), "h", 80,
         {{B({4, 1, 0, 80, 192, 0, 2, 1, 0}), B({0, 90, 0, 80, 192, 0, 2, 1})}},
         Kind::Granted, 0, std::nullopt, 0},
        {"Socks4aGranted", Socks(2, true, "id"), "localhost", 80,
         {{B({4, 1, 0, 80, 0, 0, 0, 1}) + T("id") + B({0}) + T("localhost") + B({0}), B({0, 90, 0, 0, 0, 0, 0, 0})}},
         Kind::Granted, 0, std::nullopt, 0},
        {"Socks4Refused91", Socks(2, false), "h", 80,
         {{B({4, 1, 0, 80, 192, 0, 2, 1, 0}), B({0, 91, 0, 0, 0, 0, 0, 0})}},
         Kind::Failed, 8, std::nullopt, 0},
        {"Socks5NoAuthLocalDns", Socks(3, false), "h", 80,
         {{B({5, 1, 0}), B({5, 0})}, {kConnectIpv4, kGrantIpv4}},
         Kind::Granted, 0, 0, 2},
        {"Socks5LoginChosen", Socks(3, true, "tuser", "tpass", 2), "localhost", 80,
         {{B({5, 2, 2, 0}), B({5, 2})}, {kLogin, B({1, 0})}, {kConnectDomain, kGrantIpv4}},
         Kind::Granted, 0, 2, 3},
        {"Socks5LoginOfferedNoneChosen", Socks(3, true, "tuser", "tpass", 2), "localhost", 80,
         {{B({5, 2, 2, 0}), B({5, 0})}, {kConnectDomain, kGrantIpv4}},
         Kind::Granted, 0, 0, 2},
        {"Socks5GrantWithDomainAddress", Socks(3, true), "localhost", 80,
         {{B({5, 1, 0}), B({5, 0})}, {kConnectDomain, kGrantDomain}},
         Kind::Granted, 0, 0, 2},
        {"Socks5GrantWithIpv6Address", Socks(3, true), "localhost", 80,
         {{B({5, 1, 0}), B({5, 0})}, {kConnectDomain, kGrantIpv6}},
         Kind::Granted, 0, 0, 2},
        {"Socks5ConnectRefused", Socks(3, false), "h", 80,
         {{B({5, 1, 0}), B({5, 0})}, {kConnectIpv4, B({5, 1, 0, 1, 0, 0, 0, 0, 0, 0})}},
         Kind::Failed, 8, 0, 2},
        {"Socks5UnknownAddressTypeInReply", Socks(3, false), "h", 80,
         {{B({5, 1, 0}), B({5, 0})}, {kConnectIpv4, B({5, 0, 0, 7, 0, 0, 0, 0, 0, 0})}},
         Kind::Failed, 8, 0, 2},
        {"Socks5NoAcceptableMethod", Socks(3, true, "tuser", "tpass", 2), "localhost", 80,
         {{B({5, 2, 2, 0}), B({5, 255})}},
         Kind::Failed, 9, std::nullopt, 1},
        {"Socks5UnknownMethodGssapi", Socks(3, true), "localhost", 80,
         {{B({5, 1, 0}), B({5, 1})}},
         Kind::Failed, 9, std::nullopt, 1},
        {"Socks5UnknownPrivateMethod", Socks(3, true), "localhost", 80,
         {{B({5, 1, 0}), B({5, 0x80})}},
         Kind::Failed, 9, std::nullopt, 1},
        {"Socks5WrongPassword", Socks(3, true, "tuser", "tpass", 2), "localhost", 80,
         {{B({5, 2, 2, 0}), B({5, 2})}, {kLogin, B({1, 1})}},
         Kind::Failed, 10, 2, 2},
    };
}

enum class Feeding { Whole, OneByteAtATime };
void PrintTo(Feeding f, std::ostream* os) { *os << (f == Feeding::Whole ? "whole" : "one byte at a time"); }

class SocksConversation : public ::testing::TestWithParam<std::tuple<Conversation, Feeding>> {};

TEST_P(SocksConversation, RunsToItsOutcome) {
    const auto& [c, feeding] = GetParam();
    SocksHandshake h(c.proxy, c.host, c.port, FixedResolver);
    HandshakeAction a = h.Start();
    for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
        const Exchange& x = c.exchanges[i];
        ASSERT_EQ(a.kind, Kind::Send) << "exchange " << i;
        EXPECT_EQ(a.message, x.sent) << "exchange " << i;
        const bool last = i + 1 == c.exchanges.size();
        if (feeding == Feeding::Whole) {
            // As a reader that takes what the handshake wants from a reply that came whole.
            std::size_t offset = 0;
            do {
                ASSERT_GE(h.BytesWanted(), 1u);
                a = h.OnReply(std::span<const uint8_t>(x.reply).subspan(offset));
                ASSERT_GE(a.consumed, 1u);
                offset += a.consumed;
            } while (a.kind == Kind::NeedMore && offset < x.reply.size());
            if (a.kind != Kind::Failed) {
                EXPECT_EQ(offset, x.reply.size());
            }
        } else {
            for (std::size_t b = 0; b < x.reply.size(); ++b) {
                ASSERT_GE(h.BytesWanted(), 1u) << "byte " << b;
                a = h.OnReply(std::span<const uint8_t>(&x.reply[b], 1));
                ASSERT_EQ(a.consumed, 1u);
                if (b + 1 < x.reply.size() && a.kind != Kind::Failed) {
                    ASSERT_EQ(a.kind, Kind::NeedMore) << "judged before byte " << b + 1 << " of " << x.reply.size();
                }
                if (a.kind == Kind::Failed) break;  // a refusal is final as soon as it shows
            }
        }
        if (!last) continue;
        EXPECT_EQ(a.kind, c.outcome);
        EXPECT_EQ(a.failure, c.failure);
    }
    EXPECT_EQ(h.HandshakeDone(), c.outcome == Kind::Granted);
    EXPECT_EQ(h.Failure(), c.failure);
    EXPECT_EQ(h.ChosenMethod(), c.chosen);
    EXPECT_EQ(h.Socks5Step(), c.socks5Steps);
    EXPECT_EQ(h.BytesWanted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    All, SocksConversation,
    ::testing::Combine(::testing::ValuesIn(Conversations()),
                       ::testing::Values(Feeding::Whole, Feeding::OneByteAtATime)),
    [](const auto& info) {
        return std::get<0>(info.param).name +
               (std::get<1>(info.param) == Feeding::Whole ? "_Whole" : "_ByteByByte");
    });

// ---------------------------------------------------------------- reply boundaries

TEST(SocksHandshake, NothingBehindTheLastReplyIsTaken) {
    SocksHandshake h(Socks(3, true), "localhost", 80);
    h.Start();
    const Bytes method = B({5, 0});
    h.OnReply(method);
    const Bytes http = T("HTTP/1.0 200 OK\r\n\r\nbody");
    const Bytes segment = kGrantDomain + http;
    EXPECT_EQ(h.BytesWanted(), 5u);  // only the head until the address type is known
    HandshakeAction a = h.OnReply(std::span<const uint8_t>(segment).first(5));
    EXPECT_EQ(a.kind, Kind::NeedMore);
    EXPECT_EQ(h.BytesWanted(), kGrantDomain.size() - 5);
    a = h.OnReply(std::span<const uint8_t>(segment).subspan(5));
    EXPECT_EQ(a.kind, Kind::Granted);
    EXPECT_EQ(a.consumed, kGrantDomain.size() - 5);
}

TEST(SocksHandshake, Socks4ReplyNeverReadsBeyondEightBytes) {
    SocksHandshake h(Socks(2, false), "h", 80, FixedResolver);
    h.Start();
    const Bytes segment = B({0, 90, 0, 0, 0, 0, 0, 0}) + T("HTTP/1.0 200 OK\r\n");
    const HandshakeAction a = h.OnReply(segment);
    EXPECT_EQ(a.kind, Kind::Granted);
    EXPECT_EQ(a.consumed, 8u);
}

TEST(SocksHandshake, EmptyReadAndReadsOutsideAHandshakeChangeNothing) {
    SocksHandshake h(Socks(3, true), "localhost", 80);
    const Bytes grant = B({0, 90});
    EXPECT_EQ(h.BytesWanted(), 0u);
    EXPECT_EQ(h.OnReply(grant).consumed, 0u);  // not started yet
    EXPECT_EQ(h.CurrentState(), SocksHandshake::State::NotStarted);
    h.Start();
    const HandshakeAction a = h.OnReply({});
    EXPECT_EQ(a.kind, Kind::NeedMore);
    EXPECT_EQ(h.BytesWanted(), 2u);
}

TEST(SocksHandshake, StartingTwiceSendsNothingMore) {
    SocksHandshake h(Socks(3, true), "localhost", 80);
    ASSERT_EQ(h.Start().kind, Kind::Send);
    const HandshakeAction again = h.Start();
    EXPECT_EQ(again.kind, Kind::Failed);
    EXPECT_TRUE(again.message.empty());
    EXPECT_EQ(h.CurrentState(), SocksHandshake::State::AwaitingMethodChoice);
}

// ---------------------------------------------------------------- failures before sending

struct BadSetting {
    std::string name;
    ProxySettings proxy;
    std::string host;
    int32_t port;
    int32_t failure;
};

// Test names and failure messages show the case by name, not as a dump of its bytes.
void PrintTo(const BadSetting& c, std::ostream* os) { *os << c.name; }

std::vector<BadSetting> BadSettings() {
    const std::string s255(255, 'x'), s256(256, 'x');
    return {
        {"Socks5UserName256", Socks(3, true, s256, "p", 2), "h", 80, 7},
        {"Socks5Password256", Socks(3, true, "u", s256, 2), "h", 80, 7},
        {"Socks5UserName256EvenWithoutLogin", Socks(3, true, s256, "", 0), "h", 80, 7},
        {"Socks5RemoteHost256", Socks(3, true), s256, 80, 7},
        {"Socks5RemoteHostEmpty", Socks(3, true), "", 80, 7},
        {"Socks4aHostEmpty", Socks(2, true), "", 80, 7},
        {"Socks4aHostWithZeroByte", Socks(2, true), std::string("a\0b", 3), 80, 7},
        {"Socks4UserIdWithZeroByte", Socks(2, false, std::string("a\0b", 3)), "h", 80, 7},
        {"PortZero", Socks(3, true), "h", 0, 7},
        {"PortAbove65535", Socks(2, true), "h", 65536, 7},
        {"MethodAboveOneByte", Socks(3, true, "u", "p", 258), "h", 80, 7},
        {"HttpProxyHasNoHandshake", Socks(1, false), "h", 80, 7},
        {"Socks4HostUnresolvable", Socks(2, false), "nowhere.invalid", 80, 8},
        {"Socks5HostUnresolvable", Socks(3, false), "nowhere.invalid", 80, 8},
        {"Socks4BroadcastAddressIsNoAddress", Socks(2, false), "255.255.255.255", 80, 8},
    };
}

class SocksBadSetting : public ::testing::TestWithParam<BadSetting> {};

TEST_P(SocksBadSetting, FailsBeforeSendingAnything) {
    const BadSetting& c = GetParam();
    // Resolution fails for ".invalid" and for the broadcast address without a name service.
    auto resolver = [](const std::string& host) -> std::optional<Ipv4Address> {
        if (host.ends_with(".invalid")) return std::nullopt;
        return ResolveIpv4(host);
    };
    SocksHandshake h(c.proxy, c.host, c.port, resolver);
    const HandshakeAction a = h.Start();
    EXPECT_EQ(a.kind, Kind::Failed);
    EXPECT_EQ(a.failure, c.failure);
    EXPECT_TRUE(a.message.empty());
    EXPECT_EQ(h.BytesWanted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(All, SocksBadSetting, ::testing::ValuesIn(BadSettings()),
                         [](const auto& info) { return info.param.name; });

TEST(SocksHandshake, LongestFieldsStillFit) {
    const std::string s255(255, 'x');
    SocksHandshake h(Socks(3, true, s255, s255, 2), s255, 80);
    ASSERT_EQ(h.Start().kind, Kind::Send);
    const Bytes choice = B({5, 2});
    const HandshakeAction login = h.OnReply(choice);
    ASSERT_EQ(login.kind, Kind::Send);
    EXPECT_EQ(login.message, B({1, 255}) + T(s255) + B({255}) + T(s255));
    const Bytes ok = B({1, 0});
    const HandshakeAction connect = h.OnReply(ok);
    EXPECT_EQ(connect.message, B({5, 1, 0, 3, 255}) + T(s255) + B({0, 80}));
}

TEST(SocksHandshake, RemoteResolutionNeverResolvesLocally) {
    SocksHandshake h(Socks(3, true), "nowhere.invalid", 80, NoResolver);
    EXPECT_EQ(h.Start().kind, Kind::Send);
}

// ---------------------------------------------------------------- the default resolver

TEST(ResolveIpv4, DottedFormsNeedNoLookup) {
    EXPECT_EQ(ResolveIpv4("192.0.2.1"), (Ipv4Address{192, 0, 2, 1}));
    EXPECT_EQ(ResolveIpv4("127.1"), (Ipv4Address{127, 0, 0, 1}));
    EXPECT_EQ(ResolveIpv4("localhost"), (Ipv4Address{127, 0, 0, 1}));
}

TEST(ResolveIpv4, RefusesWhatCannotBeAnAddress) {
    EXPECT_EQ(ResolveIpv4("255.255.255.255"), std::nullopt);
    EXPECT_EQ(ResolveIpv4(""), std::nullopt);
    EXPECT_EQ(ResolveIpv4(std::string("127.0.0.1\0x", 11)), std::nullopt);
}

}  // namespace
}  // namespace orvalis::engine
