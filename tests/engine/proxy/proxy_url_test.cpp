// The --proxy address of orvalis-get, read into the connection's proxy settings.
#include "engine/proxy_url.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvalis::engine {
namespace {

struct Good {
    std::string url;
    int32_t type;
    std::string host;
    int32_t port;
    std::string user;
    std::string pass;
    bool remote;
    int32_t auth;
};

// Test names and failure messages show the case by name, not as a dump of its bytes.
void PrintTo(const Good& c, std::ostream* os) { *os << c.url; }

class ProxyUrlGood : public ::testing::TestWithParam<Good> {};

TEST_P(ProxyUrlGood, MapsOntoTheSettings) {
    const Good& c = GetParam();
    std::string error;
    const std::optional<ProxySettings> s = ParseProxyUrl(c.url, &error);
    ASSERT_TRUE(s) << c.url << ": " << error;
    EXPECT_EQ(s->ProxyType, c.type);
    EXPECT_EQ(s->ProxyHostname, c.host);
    EXPECT_EQ(s->ProxyPort, c.port);
    EXPECT_EQ(s->ProxyUsername, c.user);
    EXPECT_EQ(s->ProxyPassword, c.pass);
    EXPECT_EQ(s->ProxyUseRemoteDNS, c.remote);
    EXPECT_EQ(s->ProxyAuthentication, c.auth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyUrlGood,
    ::testing::Values(
        Good{"http://127.0.0.1:3128", 1, "127.0.0.1", 3128, "", "", false, 0},
        Good{"HTTP://proxy.example:8080/", 1, "proxy.example", 8080, "", "", false, 0},
        // An HTTP proxy's login, as Proxy.ini gives one: sent in Proxy-Authorization.
        Good{"http://user:p%40ss@proxy:3128", 1, "proxy", 3128, "user", "p@ss", false, 2},
        Good{"socks4://127.0.0.1:1080", 2, "127.0.0.1", 1080, "", "", false, 0},
        Good{"socks4://tuser@127.0.0.1:1080", 2, "127.0.0.1", 1080, "tuser", "", false, 0},
        Good{"socks4a://tuser@proxy:1", 2, "proxy", 1, "tuser", "", true, 0},
        Good{"socks5://proxy:65535", 3, "proxy", 65535, "", "", false, 0},
        Good{"socks5://tuser:tpass@proxy:1080", 3, "proxy", 1080, "tuser", "tpass", false, 2},
        Good{"socks5h://tuser:tpass@proxy:1080", 3, "proxy", 1080, "tuser", "tpass", true, 2},
        Good{"socks5h://tuser@proxy:1080", 3, "proxy", 1080, "tuser", "", true, 0},
        Good{"socks5h://tuser:@proxy:1080", 3, "proxy", 1080, "tuser", "", true, 2},
        Good{"socks5://a%40b:p%3Aw@rd@proxy:1080", 3, "proxy", 1080, "a@b", "p:w@rd", false, 2}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

class ProxyUrlBad : public ::testing::TestWithParam<std::string> {};

TEST_P(ProxyUrlBad, IsRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(ParseProxyUrl(GetParam(), &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ProxyUrlBad,
                         ::testing::Values("127.0.0.1:1080", "https://proxy:443", "socks://proxy:1080",
                                           "socks4://user:pw@proxy:1080",
                                           "socks5://proxy", "socks5://proxy:", "socks5://proxy:0",
                                           "socks5://proxy:65536", "socks5://proxy:x1", "socks5://:1080",
                                           "socks5://[::1]:1080", "socks5://proxy:1080/path",
                                           "socks5://u:%zz@proxy:1080", "socks5://u%4@proxy:1080"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ProxyUrl, ReasonsAndDescriptionsNeverShowThePassword) {
    std::string error;
    EXPECT_FALSE(ParseProxyUrl("socks5://tuser:Secr3tPw@proxy:99999", &error));
    EXPECT_EQ(error.find("Secr3tPw"), std::string::npos);
    const std::optional<ProxySettings> s = ParseProxyUrl("socks5h://tuser:Secr3tPw@proxy:1080");
    ASSERT_TRUE(s);
    const std::string text = s->Describe();
    EXPECT_EQ(text.find("Secr3tPw"), std::string::npos) << text;
    EXPECT_NE(text.find("tuser"), std::string::npos) << text;
    EXPECT_NE(text.find("password set"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvalis::engine
