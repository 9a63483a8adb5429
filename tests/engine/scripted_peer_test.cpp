// What a real server does not do on demand, played by a scripted loopback peer: a header
// byte by byte, a close or a reset in the middle of a body, endless redirects, an endless
// header, a status line without a code; and the exact request bytes on the wire.
#include <gtest/gtest.h>

#include "engine/data_connection.h"
#include "support/http_server_fixture.h"
#include "support/scripted_peer.h"
#include "support/temp_folder.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;
using P = ScriptedPeer;

// gtest builds a fresh fixture for each test, so log_ starts empty. The connections report into
// log_, which must outlive them: a test holds its connection in a local variable, destroyed before
// the fixture's members.
class PeerDownload : public ::testing::Test {
protected:
    // Download type 1 keeps the body in memory, where GetBufferAsString reads it back, so these
    // tests need neither a file name nor a folder.
    std::unique_ptr<DataConnection> ToBuffer(int32_t packetSize = 1024) {
        auto c = std::make_unique<DataConnection>(log_.Events());
        c->SetDownloadType(1);
        c->SetPacketSize(packetSize);
        return c;
    }
    // The extra 100 ms give a late or doubled event time to reach the log, where the exact
    // comparisons of the event lists then catch it.
    void RunToTheEnd() {
        RunUntil([&] { return log_.ended; });
        RunBriefly(100);  // nothing more may follow the end
    }
    EventLog log_;
};

// Its 5000 bytes match the Content-Length of 5000 in the scripted headers; change both together.
// Cut to 3000 bytes, it leaves such a reply 2000 short.
const std::string kBody = TestBytes(5000, 9);

TEST_F(PeerDownload, RequestBytesOnTheWire) {
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\n\r\n"), P::Close()}});
    auto c = ToBuffer();
    c->SetUseResume(true);
    c->SetResumeFrom(1000);
    c->SetUseHttpAuthorization(true);
    c->SetHttpUser("user");
    c->SetHttpPass("pass");
    c->FetchURLString("http://127.0.0.1:" + std::to_string(peer.Port()) + "/A b.zip");
    RunToTheEnd();
    // Stops the test here if no request came, because Requests()[0] below would then index an
    // empty list.
    ASSERT_EQ(1u, peer.Requests().size());
    EXPECT_EQ("GET /A%20b.zip HTTP/1.0\r\n"
              "Accept: */*\r\n"
              "User-Agent: Tolvane Download Class\r\n"
              "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n"
              "Range: bytes=1000-\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "Authorization: Basic dXNlcjpwYXNz\r\n"
              "\r\n",
              peer.Requests()[0]);
    // Escaping the space as %20 belongs to the request line alone; URL() still gives the address
    // as it was passed in.
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(peer.Port()) + "/A b.zip", c->URL());
}

TEST_F(PeerDownload, RequestIsSentOnceWhileTheServerTakesItsTime) {
    // The socket stays writable all the while; "can send" must still come only once.
    ScriptedPeer peer({{P::ReadRequest(), P::Pause(300), P::Send("HTTP/1.0 200 OK\r\n\r\nok"), P::Close()}});
    auto c = ToBuffer();
    c->FetchURLString(peer.Url("/slow"));
    RunToTheEnd();
    // A second send would show as a second QuerySent, which is why the whole list is compared and
    // not just its last entry.
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Bytes", "Disconnected"}), log_.events);
    EXPECT_EQ("ok", c->GetBufferAsString());
}

// The pause after "first" holds the first download open, so its file is still in use when the
// second fetch asks for the same one.
TEST_F(PeerDownload, SecondFetchOnTheSameConnectionWhileItsFileIsHeldFailsWithSix) {
    TempFolder folder;
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\n\r\nfirst"), P::Pause(300), P::Close()}});
    auto c = std::make_unique<DataConnection>(log_.Events());
    c->SetUseTempFile(false);
    c->SetFilename(folder.File("f.bin"));
    c->FetchURLString(peer.Url("/a"));
    RunUntil([&] { return !log_.byteCounts.empty(); });
    c->FetchURLString(peer.Url("/b"));
    // No event loop runs between the second fetch and this check, so failure 6 has to be reported
    // from within FetchURLString itself.
    EXPECT_EQ(std::vector<int32_t>{6}, log_.failures);
    // Waits for Disconnected by name, since the failure logged above belongs to the second fetch
    // while the first download is still running. That download must finish untouched and leave its
    // five bytes in the file.
    RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
    EXPECT_EQ("first", folder.Read("f.bin"));
}

TEST_F(PeerDownload, HeaderSplitOverManyReads) {
    const std::string header = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n";
    struct Case {
        const char* name;
        PeerScript script;
        int32_t packet;
    };
    // The header has 41 bytes. The first case holds back only its final line feed, which then
    // arrives in one piece with the body. The second uses a packet size of 1, and the third cuts
    // between the end of the length line and the blank line, so the end of the header has to be
    // recognised across reads.
    const Case cases[] = {
        // The header trickles in; its last byte comes with the first body bytes.
        {"dribbled", {P::ReadRequest(), P::Dribble(header.substr(0, header.size() - 1)),
                      P::Send(header.substr(header.size() - 1) + kBody), P::Close()}, 1024},
        {"one byte per read", {P::ReadRequest(), P::Send(header + kBody), P::Close()}, 1},
        {"blank line split", {P::ReadRequest(), P::Send(header.substr(0, header.size() - 2)), P::Pause(50),
                              P::Send("\r\n" + kBody), P::Close()}, 1024},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without a new log, the ended flag of the previous case would let RunToTheEnd stop
        // waiting at once.
        log_ = EventLog();
        ScriptedPeer peer({k.script});
        auto c = ToBuffer(k.packet);
        c->FetchURLString(peer.Url("/x"));
        RunToTheEnd();
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_EQ(200, c->HTTPReply());
        EXPECT_EQ(5000, c->DownloadLength());
        // One header byte counted as body, or one body byte lost with the header, would break this
        // comparison.
        EXPECT_TRUE(SameBytes(kBody, c->GetBufferAsString()));
    }
}

// With a length, the body is complete only when all its bytes have come; without one, an orderly
// close ends it but a reset does not. A connection that ends before a full HTTP header has arrived
// is failure 0.
TEST_F(PeerDownload, EndsOfADownload) {
    const std::string known = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n";
    const std::string unknown = "HTTP/1.0 200 OK\r\n\r\n";
    struct Case {
        const char* name;
        PeerScript script;
        std::vector<std::string> events;
        int64_t received;
    };
    // The 50 ms pause before a reset lets the engine read the 3000 bytes first, as a reset can
    // discard data still waiting in the receiver's socket. "Bytes" stands once in the list even
    // for 3000 bytes at packet size 1000, so the list shows the order of events, not the number of
    // reads.
    const Case cases[] = {
        {"close in the middle of a known length",
         {P::ReadRequest(), P::Send(known + kBody.substr(0, 3000)), P::Pause(50), P::Close()},
         {"Connected", "QuerySent", "Bytes", "Failed 0"}, 3000},
        {"reset in the middle of a known length",
         {P::ReadRequest(), P::Send(known + kBody.substr(0, 3000)), P::Pause(50), P::Reset()},
         {"Connected", "QuerySent", "Bytes", "Failed 0"}, 3000},
        {"reset without a length is no success either",
         {P::ReadRequest(), P::Send(unknown + kBody.substr(0, 3000)), P::Pause(50), P::Reset()},
         {"Connected", "QuerySent", "Bytes", "Failed 0"}, 3000},
        {"close without a length",
         {P::ReadRequest(), P::Send(unknown + kBody.substr(0, 3000)), P::Close()},
         {"Connected", "QuerySent", "Bytes", "Disconnected"}, 3000},
        // No reply is no success: nothing says the resource was there at all.
        {"close before any reply",
         {P::ReadRequest(), P::Close()},
         {"Connected", "QuerySent", "Failed 0"}, 0},
        {"close after part of a header",
         {P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Le"), P::Close()},
         {"Connected", "QuerySent", "Failed 0"}, 0},
        {"close after garbage",
         {P::ReadRequest(), P::Send("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n"), P::Close()},
         {"Connected", "QuerySent", "Failed 0"}, 0},
        {"reset before any reply",
         {P::ReadRequest(), P::Reset()},
         {"Connected", "QuerySent", "Failed 0"}, 0},
        {"status line without a code",
         {P::ReadRequest(), P::Send("HTTP/1.0 200\r\n\r\n" + kBody), P::Close()},
         {"Connected", "QuerySent", "Failed 4", "Bytes", "Disconnected"}, 5000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log_ = EventLog();
        ScriptedPeer peer({k.script});
        auto c = ToBuffer(1000);
        c->FetchURLString(peer.Url("/x"));
        // The status line without a code logs Failed 4 and then still delivers its body, so
        // waiting for the first failure would stop too early. Only these two entries close a case.
        RunUntil([&] { return !log_.events.empty() && (log_.events.back() == "Disconnected" || log_.events.back() == "Failed 0"); });
        RunBriefly(100);
        EXPECT_EQ(k.events, log_.events);
        // Bytes that arrived before a failure stay counted: the cut downloads report 3000, not 0.
        EXPECT_EQ(k.received, c->ReceivedBytes());
        EXPECT_FALSE(c->IsConnected());
    }
}

// The single script answers every connection with the same redirect, so only the engine's own
// limit can end the chain.
TEST_F(PeerDownload, EndlessRedirectIsBounded) {
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\nmoved"), P::Close()}});
    auto c = ToBuffer();
    c->FetchURLString(peer.Url("/start"));
    RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
    EXPECT_EQ(std::vector<int32_t>{4}, log_.failures);
    // The first request plus 20 followed redirects make 21 connections. The 21st reply is not
    // followed: it gives failure 4 once, its body "moved" is delivered like any other, and URL()
    // stays at the last address requested.
    EXPECT_EQ(21, peer.Connections());
    EXPECT_EQ("moved", c->GetBufferAsString());
    EXPECT_EQ(peer.Url("/again"), c->URL());
}

TEST_F(PeerDownload, RedirectedConnectionClosedBeforeItsReplyIsAFailure) {
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\n"), P::Close()},
                       {P::ReadRequest(), P::Close()}});
    auto c = ToBuffer();
    c->FetchURLString(peer.Url("/a"));
    RunToTheEnd();
    // Each of the two connections sends its query, but Connected is reported only for the first.
    // The 302 already received does not count as a reply for the second.
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "QuerySent", "Failed 0"}), log_.events);
}

// The value holds a lone carriage return, which would end up inside the next request line if it
// were followed. The reply counts as failure 4 instead, and the single connection shows that no
// second request went out.
TEST_F(PeerDownload, LocationWithALineBreakIsNotFollowed) {
    ScriptedPeer peer({{P::ReadRequest(), P::Send(std::string("HTTP/1.0 302 Found\r\nLocation: /b\rX: 1\r\n\r\n")), P::Close()}});
    auto c = ToBuffer();
    c->FetchURLString(peer.Url("/a"));
    RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
    EXPECT_EQ(std::vector<int32_t>{4}, log_.failures);
    EXPECT_EQ(1, peer.Connections());
}

// The script has no close and no blank line, so the engine itself must give up on the header and
// drop the connection.
TEST_F(PeerDownload, EndlessHeaderEndsInFailureFour) {
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\n"), P::SendForever("X-Filler: aaaaaaaaaaaaaaaa\r\n")}});
    auto c = ToBuffer();
    c->FetchURLString(peer.Url("/a"));
    RunUntil([&] { return !log_.failures.empty(); });
    RunBriefly(100);
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 4"}), log_.events);
    EXPECT_FALSE(c->IsConnected());
}

// The numbers exceed 32 bits, so a narrower type anywhere on the way would show. The total of
// 8000000000 comes from Content-Range, and received bytes count from the resume offset: 3000000000
// + 3. Only 3 of the 5000000000 announced bytes arrive, hence failure 0 at the close.
TEST_F(PeerDownload, LengthsBeyondTwoGibibytes) {
    ScriptedPeer peer({{P::ReadRequest(),
                        P::Send("HTTP/1.0 206 Partial\r\nContent-Range: bytes 3000000000-7999999999/8000000000\r\n"
                                "Content-Length: 5000000000\r\n\r\nabc"),
                        P::Close()}});
    auto c = ToBuffer();
    c->SetUseResume(true);
    c->SetResumeFrom(3000000000);
    c->FetchURLString(peer.Url("/a"));
    RunToTheEnd();
    EXPECT_EQ(8000000000, c->DownloadLength());
    EXPECT_EQ(3000000003, c->ReceivedBytes());
    EXPECT_EQ(3, c->RealReceivedBytes());
    EXPECT_EQ(3000000003, log_.byteCounts.back());
    EXPECT_EQ(std::vector<int32_t>{0}, log_.failures);
}

TEST_F(PeerDownload, OkReplyToAResumedRequestReplacesTheWholeFile) {
    TempFolder folder;
    // The old file is twice as long as the new body, so overwriting without truncating would leave
    // 5000 bytes of 'o' behind it.
    folder.Write("f.bin", std::string(10000, 'o'));
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + kBody), P::Close()}});
    auto c = std::make_unique<DataConnection>(log_.Events());
    c->SetUseTempFile(false);
    c->SetFilename(folder.File("f.bin"));
    c->SetUseResume(true);
    c->SetResumeFrom(1000);
    c->FetchURLString(peer.Url("/a"));
    RunToTheEnd();
    EXPECT_EQ("Disconnected", log_.events.back());
    // The 200 reply means the server ignored the range, so the engine drops resume and writes from
    // the start instead of at offset 1000.
    EXPECT_FALSE(c->UseResume());
    EXPECT_EQ(5000, c->DownloadLength());
    EXPECT_TRUE(SameBytes(kBody, folder.Read("f.bin")));
}

TEST_F(PeerDownload, FailedWriteEndsTheDownloadWithAFailure) {
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\n\r\n" + kBody), P::Close()}});
    auto c = std::make_unique<DataConnection>(log_.Events());
    c->SetUseTempFile(false);
    // On Linux this device can be opened, but writing to it fails for lack of space, so the error
    // comes with the body and not when the file is opened.
    c->SetFilename("/dev/full");
    c->FetchURLString(peer.Url("/a"));
    RunToTheEnd();
    // No Bytes entry appears: data that could not be written is not reported as received.
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 6"}), log_.events);
    EXPECT_FALSE(c->IsConnected());
}

}  // namespace
}  // namespace orvalis::testing
