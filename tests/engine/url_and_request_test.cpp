#include <gtest/gtest.h>

#include "engine/http_request.h"
#include "engine/url_parse.h"

namespace orvalis::engine {
namespace {

TEST(FetchUrlSplit, AcceptedUrls) {
    struct Case {
        const char* url;
        const char* host;
        int32_t port;
        bool secure = false;
    };
    const Case cases[] = {
        {"http://host/a.zip", "host", 80},
        {"HTTP://Host:8080/A.ZIP", "host", 8080},
        {"http://host", "host", 80},
        {"http://192.0.2.1/x?y=1", "192.0.2.1", 80},
        {"http://host: 81/a", "host", 81},
        {"http://host:65535/", "host", 65535},
        {"http://host:80x/a", "host", 80},
        {"https://host/a.zip", "host", 443, true},
        {"HTTPS://Host:8443/A.ZIP", "host", 8443, true},
        {"https://192.0.2.1", "192.0.2.1", 443, true},
        {"https://host:80/a", "host", 80, true},
    };
    for (const Case& c : cases) {
        const auto target = ParseHttpUrl(c.url);
        ASSERT_TRUE(target) << c.url;
        EXPECT_EQ(c.host, target->hostname) << c.url;
        EXPECT_EQ(c.port, target->port) << c.url;
        EXPECT_EQ(c.secure, target->secure) << c.url;
        EXPECT_TRUE(FetchesUrl(c.url)) << c.url;
        EXPECT_EQ(c.secure, IsSecureUrl(c.url)) << c.url;
    }
}

TEST(FetchUrlSplit, RefusedUrls) {
    for (const char* url : {"http://host:/a", "http://host:0/a", "http://host:x/a", "http:///a", "https:///a",
                            "https://host:0/a", "httpss://host/", "shttp://host/", "ftp://host/a", "host/a", "",
                            "://host/", "http://host:65536/a", "http://host:-5/a", "xhttp://host/",
                            "http://host/a\r\nX: y", "http://host/a\n", "http://:80/", "https://:443/"}) {
        EXPECT_FALSE(ParseHttpUrl(url)) << url;
        EXPECT_FALSE(FetchesUrl(url)) << url;
    }
    EXPECT_FALSE(ParseHttpUrl(std::string("http://host/a\0b", 15)));
}

RequestSettings Defaults(const std::string& url, const std::string& host) {
    RequestSettings s;
    s.url = url;
    s.hostname = host;
    return s;
}

TEST(HttpRequest, DefaultRequestBytes) {
    EXPECT_EQ("GET /a.zip HTTP/1.0\r\n"
              "Accept: */*\r\n"
              "User-Agent: Tolvane Download Class\r\n"
              "Host: host\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "\r\n",
              BuildRequest(Defaults("http://host/a.zip", "host")));
}

TEST(HttpRequest, EveryOptionalLineInItsPlace) {
    RequestSettings s = Defaults("http://host:8080/a.zip", "host");
    s.useResume = true;
    s.resumeFrom = 5000000000;
    s.proxyType = 1;
    s.useHttpAuthorization = true;
    s.httpUser = "Aladdin";
    s.httpPass = "open sesame";
    EXPECT_EQ("GET http://host:8080/a.zip HTTP/1.0\r\n"
              "Accept: */*\r\n"
              "User-Agent: Tolvane Download Class\r\n"
              "Host: host\r\n"
              "Range: bytes=5000000000-\r\n"
              "Proxy-Connection: Keep-Alive\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
              "\r\n",
              BuildRequest(s));
}

TEST(HttpRequest, TheHostLineNamesThePortUnlessItIsTheSchemesDefault) {
    struct Case {
        const char* host;
        int32_t port;
        bool secure;
        const char* field;
    };
    for (const Case& c : {Case{"host", 80, false, "host"}, {"host", 8082, false, "host:8082"},
                          {"host", 443, false, "host:443"}, {"host", 443, true, "host"},
                          {"host", 80, true, "host:80"}, {"127.0.0.1", 8443, true, "127.0.0.1:8443"}})
        EXPECT_EQ(c.field, HostField(c.host, c.port, c.secure)) << c.host << " " << c.port << " " << c.secure;
}

TEST(HttpRequest, IfRangeGoesOnlyWithAResumedRequest) {
    RequestSettings s = Defaults("http://host/a.zip", "host");
    s.ifRange = "\"5f3a-249f0\"";
    // Not resuming: the lines stay exactly those of any request.
    EXPECT_EQ(BuildRequest(Defaults("http://host/a.zip", "host")), BuildRequest(s));
    s.useResume = true;
    s.resumeFrom = 1000;
    EXPECT_EQ("GET /a.zip HTTP/1.0\r\n"
              "Accept: */*\r\n"
              "User-Agent: Tolvane Download Class\r\n"
              "Host: host\r\n"
              "Range: bytes=1000-\r\n"
              "If-Range: \"5f3a-249f0\"\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "\r\n",
              BuildRequest(s));
    s.ifRange = "";
    EXPECT_EQ(std::string::npos, BuildRequest(s).find("If-Range"));
}

TEST(HttpRequest, OriginFormOfATarget) {
    struct Case {
        const char* url;
        const char* target;
    };
    for (const Case& c : {Case{"http://host/a.zip", "/a.zip"}, {"http://host:8080/d/a.zip?q=1&r", "/d/a.zip?q=1&r"},
                          {"http://host", "/"}, {"http://host:81", "/"}, {"http://host/", "/"},
                          {"http://host?q", "/?q"}, {"http://host#top", "/"}, {"http://host/a.zip#part?x", "/a.zip"},
                          {"http://host/a?q#f", "/a?q"}, {"HTTPS://Host/A.ZIP", "/A.ZIP"},
                          {"http://host//a//b", "//a//b"}, {"/already/a/path?q", "/already/a/path?q"}, {"", "/"}})
        EXPECT_EQ(c.target, OriginForm(c.url)) << c.url;
}

TEST(HttpRequest, OnlyAnHttpProxyIsGivenTheWholeUrl) {
    struct Case {
        int32_t proxyType;
        const char* line;
    };
    // 0 the server itself; 2 and 3 a SOCKS grant to it; 1 and any other value an HTTP proxy.
    for (const Case& c : {Case{0, "GET /d/a.zip?q HTTP/1.0\r\n"}, {2, "GET /d/a.zip?q HTTP/1.0\r\n"},
                          {3, "GET /d/a.zip?q HTTP/1.0\r\n"}, {1, "GET http://host:8080/d/a.zip?q#f HTTP/1.0\r\n"},
                          {7, "GET http://host:8080/d/a.zip?q#f HTTP/1.0\r\n"}}) {
        RequestSettings s = Defaults("http://host:8080/d/a.zip?q#f", "host");
        s.proxyType = c.proxyType;
        const std::string request = BuildRequest(s);
        EXPECT_EQ(c.line, request.substr(0, request.find('\n') + 1)) << c.proxyType;
        // The lines behind the request line do not depend on its form.
        EXPECT_NE(std::string::npos, request.find("\r\nHost: host\r\n")) << c.proxyType;
    }
}

TEST(HttpRequest, LinesLeftOut) {
    RequestSettings s = Defaults("/a", "host");
    s.allowCache = true;
    s.useHttpAuthorization = true;  // but no user and no password
    s.proxyType = 2;                // SOCKS: no proxy line
    EXPECT_EQ("GET /a HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tolvane Download Class\r\nHost: host\r\n\r\n", BuildRequest(s));
    s.httpPass = "p";
    EXPECT_NE(std::string::npos, BuildRequest(s).find("Authorization: Basic OnA=\r\n"));
}

// The proxy's login goes only to an HTTP proxy that forwards the request (RFC 7235 section
// 4.4), never to the origin server: not directly, not behind a SOCKS grant.
TEST(HttpRequest, TheProxyLoginGoesToAnHttpProxyOnly) {
    // "puser:ppass" in Base64 (RFC 4648 section 4).
    const std::string line = "Proxy-Authorization: Basic cHVzZXI6cHBhc3M=\r\n";
    struct Case {
        int32_t proxyType;
        const char* user;
        bool sent;
    };
    for (const Case& c : {Case{1, "puser", true}, {7, "puser", true}, {1, "", false}, {0, "puser", false},
                          {2, "puser", false}, {3, "puser", false}}) {
        RequestSettings s = Defaults("http://host/a.zip", "host");
        s.proxyType = c.proxyType;
        s.proxyUser = c.user;
        s.proxyPass = "ppass";
        const std::string request = BuildRequest(s);
        EXPECT_EQ(c.sent, request.find(line) != std::string::npos) << c.proxyType << " " << c.user;
        EXPECT_EQ(c.sent, request.find("Proxy-Authorization") != std::string::npos) << c.proxyType << " " << c.user;
        EXPECT_EQ(request.substr(request.size() - 4), "\r\n\r\n");
    }
    // An empty password is still a login; the server's own Authorization is a separate line.
    RequestSettings s = Defaults("http://host/a.zip", "host");
    s.proxyType = 1;
    s.proxyUser = "u";
    s.useHttpAuthorization = true;
    s.httpUser = "w";
    s.httpPass = "x";
    const std::string request = BuildRequest(s);
    EXPECT_NE(request.find("\r\nProxy-Authorization: Basic dTo=\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nAuthorization: Basic dzp4\r\n"), std::string::npos) << request;
}

TEST(HttpRequest, TargetCharactersThatCannotStandOnTheLineAreEncoded) {
    EXPECT_EQ("http://h/a%20b/%C5%BEaba.zip?q=%7F%", RequestTarget("http://h/a b/\xC5\xBE" "aba.zip?q=\x7F%"));
    EXPECT_EQ("http://h/a%09b", RequestTarget("http://h/a\tb"));
    EXPECT_EQ("GET /a%20b HTTP/1.0\r\n", BuildRequest(Defaults("http://h/a b", "h")).substr(0, 21));
}

}  // namespace
}  // namespace orvalis::engine
