/*
 * Checks how the command line of orvalis-get becomes a set of options, and which file name is
 * chosen when none is given. The tests hand ParseGetOptions a list of arguments without the
 * program name; a result means the line can be used, and an empty one goes with a reason in
 * `error`. OutputNameFor gets its look at the folder as a callback, so a fixed set of names stands
 * in for the disk.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "tools/orvalis-get/get_options.h"

namespace orvalis::engine::tools {
namespace {

TEST(GetOptions, EveryOption) {
    std::string error;
    // 5000000000 does not fit in 32 bits, so the offset has to be carried as a 64-bit number. The
    // login keeps its second colon.
    const auto o = ParseGetOptions({"http://h/a", "-o", "out.bin", "--resume-from", "5000000000", "--max-download", "10",
                                    "--no-redirect", "--user", "u:p:q", "--packet-size", "10000", "--memory"},
                                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ("http://h/a", o->url);
    EXPECT_EQ("out.bin", *o->output);
    EXPECT_EQ(5000000000, *o->resumeFrom);
    EXPECT_EQ(10, *o->maxDownload);
    EXPECT_TRUE(o->noRedirect);
    EXPECT_EQ("u:p:q", *o->user);
    EXPECT_EQ(10000, *o->packetSize);
    EXPECT_TRUE(o->memory);
    EXPECT_FALSE(o->stream);
}

TEST(GetOptions, ProxyAddresses) {
    struct Case {
        const char* url;
        int32_t type;
        bool remoteDns;
        int32_t authentication;
    };
    // The scheme alone decides where names are resolved: socks4a and socks5h leave it to the
    // proxy. A login makes the authentication 2 for socks5, while the id of a socks4 address
    // leaves it at 0.
    for (const Case& k : {Case{"http://127.0.0.1:3128", 1, false, 0}, Case{"socks4://id@127.0.0.1:1080", 2, false, 0},
                          Case{"socks4a://127.0.0.1:1080", 2, true, 0}, Case{"socks5://u:p@127.0.0.1:1080", 3, false, 2},
                          Case{"socks5h://127.0.0.1:1080", 3, true, 0}}) {
        std::string error;
        const auto o = ParseGetOptions({"http://h/a", "--proxy", k.url}, error);
        ASSERT_TRUE(o && o->proxy) << k.url << ": " << error;
        EXPECT_EQ(k.type, o->proxy->ProxyType) << k.url;
        EXPECT_EQ(k.remoteDns, o->proxy->ProxyUseRemoteDNS) << k.url;
        EXPECT_EQ(k.authentication, o->proxy->ProxyAuthentication) << k.url;
        EXPECT_EQ("127.0.0.1", o->proxy->ProxyHostname);
    }
    std::string error;
    // The reason for refusing a proxy address must not repeat the password in it, since it is
    // meant to be shown.
    EXPECT_FALSE(ParseGetOptions({"http://h/a", "--proxy", "socks9://u:secretpw@h:1"}, error));
    EXPECT_EQ(std::string::npos, error.find("secretpw"));
}

TEST(GetOptions, ContinueWithAnOutputFile) {
    std::string error;
    const auto o = ParseGetOptions({"http://h/a", "--continue", "-o", "f"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->continueDownload);
    EXPECT_FALSE(ParseGetOptions({"http://h/a", "-o", "f"}, error)->continueDownload);
}

TEST(GetOptions, UnusableCommandLines) {
    // --continue needs a named output file and finds its own offset, so it is refused without -o,
    // with "-", with --memory or --stream, and beside --resume-from. In the last entry %zz is no
    // percent escape, so the login cannot be decoded.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-o", "x"},
        {"http://h/a", "-o"},
        {"http://h/a", "--packet-size", "0"},
        {"http://h/a", "--packet-size", "12k"},
        {"http://h/a", "--max-download", "-1"},
        {"http://h/a", "--bogus"},
        {"http://h/a", "http://h/b"},
        {"http://h/a", "--memory", "--stream"},
        {"http://h/a", "--continue"},
        {"http://h/a", "-o", "f", "--continue", "--resume-from", "5"},
        {"http://h/a", "-o", "f", "--continue", "--memory"},
        {"http://h/a", "-o", "f", "--continue", "--stream"},
        {"http://h/a", "-o", "-", "--continue"},
        {"http://u%zz:p@h/a"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(ParseGetOptions(args, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(GetOptions, TheAddressAsItIsFetched) {
    struct Case {
        const char* given;
        const char* url;
        std::optional<std::string> user;
    };
    // A login is cut out of the address and its escapes are decoded: us%40er and p%3Aw%20d become
    // "us@er:p:w d". A name without a password still gets its colon, "u:". An @ behind the path
    // belongs to the address, as in ?q=@x.
    const Case cases[] = {
        {"http://h/a", "http://h/a", std::nullopt},
        {"h/a", "http://h/a", std::nullopt},
        {"127.0.0.1:8080/f.zip", "http://127.0.0.1:8080/f.zip", std::nullopt},
        {"http://u:p@h:81/a?q=@x", "http://h:81/a?q=@x", "u:p"},
        {"https://us%40er:p%3Aw%20d@h/", "https://h/", "us@er:p:w d"},
        {"http://u@h/", "http://h/", "u:"},
        {"u:p@h/x", "http://h/x", "u:p"},
        {"ftp://h/a", "ftp://h/a", std::nullopt},      // refused later, as it stands
        {"plain words", "plain words", std::nullopt},  // no address at all
    };
    for (const Case& c : cases) {
        std::string error;
        const auto o = ParseGetOptions({c.given}, error);
        ASSERT_TRUE(o) << c.given << ": " << error;
        EXPECT_EQ(c.url, o->url) << c.given;
        EXPECT_EQ(c.user, o->user) << c.given;
    }
    // --user wins over a login in the address, which still leaves the address.
    std::string error;
    const auto o = ParseGetOptions({"http://a:b@h/", "--user", "c:d"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ("http://h/", o->url);
    EXPECT_EQ("c:d", *o->user);
}

TEST(GetOptions, DashAsTheOutputIsAStreamToStandardOutput) {
    std::string error;
    auto o = ParseGetOptions({"http://h/a", "-o", "-"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->output);
    EXPECT_TRUE(o->stream);
    // --memory takes precedence over the stream that "-" would otherwise ask for.
    o = ParseGetOptions({"http://h/a", "-o", "-", "--memory"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->output);
    EXPECT_TRUE(o->memory);
    EXPECT_FALSE(o->stream);
}

TEST(GetOptions, TheNameOfAFileWithoutOutput) {
    const std::set<std::string> present = {"a.zip", "a.zip.1", "index.html"};
    const auto exists = [&](const std::string& name) { return present.count(name) > 0; };
    // Query and fragment go before the last slash is looked for, otherwise the second address
    // would yield "g". A last segment that is empty or ".." gives index.html. Taken names get the
    // first free number: a.zip and a.zip.1 exist, so a.zip.2. Escapes stay undecoded.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/d/b.zip", "b.zip"},           {"http://h/d/b.zip?x=1/2#f/g", "b.zip"},
        {"http://h/d/a.zip", "a.zip.2"},         {"http://h/", "index.html.1"},
        {"http://h", "index.html.1"},            {"http://h/d/", "index.html.1"},
        {"http://h/..", "index.html.1"},         {"http://h/a%20b.txt", "a%20b.txt"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(name, OutputNameFor(url, exists)) << url;
}

}  // namespace
}  // namespace orvalis::engine::tools
