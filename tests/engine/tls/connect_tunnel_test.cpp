/*
 * Checks both halves of opening a CONNECT tunnel as plain text, without a socket or a proxy.
 * BuildConnectRequest is compared byte for byte with the request expected on the wire.
 * ConnectReplyReader is fed the answer whole or in pieces and says NeedMore until the header is
 * complete, then gives its verdict and the status line.
 */
#include <gtest/gtest.h>

#include "engine/connect_tunnel.h"

namespace orvalis::engine {
namespace {

TEST(ConnectTunnel, RequestInItsHttp10Form) {
    EXPECT_EQ("CONNECT example.org:443 HTTP/1.0\r\n"
              "Host: example.org:443\r\n"
              "User-Agent: Tolvane Download Class\r\n"
              "\r\n",
              BuildConnectRequest("example.org", 443));
}

TEST(ConnectTunnel, TheProxysLoginWhenAUserNameIsSet) {
    EXPECT_EQ("CONNECT example.org:443 HTTP/1.0\r\n"
              "Host: example.org:443\r\n"
              "User-Agent: Tolvane Download Class\r\n"
              "Proxy-Authorization: Basic cHVzZXI6cHBhc3M=\r\n"
              "\r\n",
              BuildConnectRequest("example.org", 443, "puser", "ppass"));
    // The user name decides: a password alone adds no login header.
    EXPECT_EQ(BuildConnectRequest("example.org", 443), BuildConnectRequest("example.org", 443, "", "ppass"));
}

TEST(ConnectTunnel, AnswersWholeAndByteByByte) {
    using V = ConnectReplyReader::Verdict;
    struct Case {
        std::string reply;
        V verdict;
        std::string statusLine;
    };
    // The code must be exactly three digits starting with 2, so 2000 is refused while 204 without
    // a reason text passes. Bare line feeds also end a header. Bytes behind a refusal are allowed,
    // but behind a grant they make the answer malformed. The status line stays empty until the
    // whole header is in.
    const Case cases[] = {
        {"HTTP/1.0 200 Connection established\r\nProxy-agent: x\r\n\r\n", V::Granted, "HTTP/1.0 200 Connection established"},
        {"HTTP/1.1 200 OK\r\n\r\n", V::Granted, "HTTP/1.1 200 OK"},
        {"HTTP/1.1 204\r\n\r\n", V::Granted, "HTTP/1.1 204"},
        {"HTTP/1.0 200 OK\n\n", V::Granted, "HTTP/1.0 200 OK"},
        {"HTTP/1.0 403 Access violation\r\nContent-Length: 5\r\n\r\nnope!", V::Refused, "HTTP/1.0 403 Access violation"},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", V::Refused, "HTTP/1.1 407 Proxy Authentication Required"},
        {"HTTP/1.1 302 Found\r\nLocation: http://x/\r\n\r\n", V::Refused, "HTTP/1.1 302 Found"},
        {"HTTP/1.0 2000 Huh\r\n\r\n", V::Refused, "HTTP/1.0 2000 Huh"},
        {"SSH-2.0-OpenSSH\r\n\r\n", V::Refused, "SSH-2.0-OpenSSH"},
        {"HTTP/1.0 200 OK\r\n\r\n\x16\x03\x01", V::Malformed, "HTTP/1.0 200 OK"},
        {"HTTP/1.0 200 OK\r\n", V::NeedMore, ""},
    };
    for (const Case& c : cases) {
        ConnectReplyReader whole;
        EXPECT_EQ(c.verdict, whole.Feed(c.reply)) << c.reply;
        EXPECT_EQ(c.statusLine, whole.StatusLine()) << c.reply;
        ConnectReplyReader bytes;
        V last = V::NeedMore;
        for (char ch : c.reply) {
            last = bytes.Feed(std::string_view(&ch, 1));
            // Stops at the first verdict, so the body "nope!" behind the 403 is never fed.
            if (last != V::NeedMore) break;
        }
        // Byte by byte the answer is complete before a stray byte behind it arrives.
        const V expected = c.verdict == V::Malformed ? V::Granted : c.verdict;
        EXPECT_EQ(expected, last) << c.reply;
    }
}

TEST(ConnectTunnel, BytesBehindAGrantedAnswerAndEndlessHeadersAreMalformed) {
    ConnectReplyReader reader;
    EXPECT_EQ(ConnectReplyReader::Verdict::Granted, reader.Feed("HTTP/1.0 200 OK\r\n\r\n"));
    // The reader still judges input after it has granted the tunnel.
    EXPECT_EQ(ConnectReplyReader::Verdict::Malformed, reader.Feed("x"));
    ConnectReplyReader endless;
    ConnectReplyReader::Verdict v = ConnectReplyReader::Verdict::NeedMore;
    // The 2000 lines of 22 bytes come to 44000 bytes, so the reader's limit must lie below that.
    // The bound makes a missing limit fail the test rather than hang it.
    for (int i = 0; i < 2000 && v == ConnectReplyReader::Verdict::NeedMore; ++i) v = endless.Feed("X-Filler: 0123456789\r\n");
    EXPECT_EQ(ConnectReplyReader::Verdict::Malformed, v);
}

}  // namespace
}  // namespace orvalis::engine
