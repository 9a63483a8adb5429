// What broken or hostile servers send, played by scripted loopback peers, against the
// connection on the main loop: refused replies over resumed files, a part from the wrong
// offset, redirects to other hosts, ports and schemes, bytes beyond the announced length,
// conflicting lengths, header lines ended by LF alone, offsets at the top of the range.
#include <gtest/gtest.h>

#include <limits>

#include "engine/data_connection.h"
#include "support/http_server_fixture.h"
#include "support/scripted_peer.h"
#include "support/temp_folder.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;
using P = ScriptedPeer;

// gtest makes a new fixture for each test, but a loop inside a test shares it. That is why the
// loops put a fresh EventLog into log_ at the start of each round.
class ReplyFaults : public ::testing::Test {
protected:
    // A connection that writes straight to the named file in the test's folder, with no temporary
    // file between, so Read shows exactly what the download did to it.
    std::unique_ptr<DataConnection> ToFile(const std::string& name) {
        auto c = std::make_unique<DataConnection>(log_.Events());
        c->SetUseTempFile(false);
        c->SetFilename(folder_.File(name));
        return c;
    }
    // A connection that collects the body in memory, for tests that look at GetBufferAsString.
    std::unique_ptr<DataConnection> ToBuffer() {
        auto c = std::make_unique<DataConnection>(log_.Events());
        c->SetDownloadType(1);
        return c;
    }
    // Until the download has reported its end: Disconnected, or a failure after which the
    // connection is no longer connected.
    void RunToTheEnd(const DataConnection& c) {
        // A failure alone does not prove the end: a 404 logs Failed 4, then delivers its body and
        // ends with Disconnected. So a failure counts only once the connection is closed.
        RunUntil([&] {
            return !log_.events.empty() && (log_.events.back() == "Disconnected" ||
                                            (log_.events.back().rfind("Failed", 0) == 0 && !c.IsConnected()));
        });
        RunBriefly(100);  // nothing more may follow the end
    }
    TempFolder folder_;
    EventLog log_;
};

TEST_F(ReplyFaults, RefusedReplyLeavesAFileWithEarlierDataAlone) {
    struct Case {
        const char* name;
        bool resume;
        std::string reply;
    };
    // The bodies have text of their own, so a refused reply that was appended to the file or
    // written over it would show in the comparison.
    const Case cases[] = {
        {"404 to a resumed request", true, "HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"},
        {"416 to a resumed request", true, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */6\r\n\r\n<h1>416</h1>"},
        {"503 without a length", true, "HTTP/1.0 503 Busy\r\n\r\ntry later"},
        {"404 over an existing file, not resuming", false, "HTTP/1.0 404 Not Found\r\n\r\nnope"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log_ = EventLog();
        // Written anew for each case, so the file holds the 6 bytes that the resume offset speaks
        // of.
        folder_.Write("f", "abcdef");
        ScriptedPeer peer({{P::ReadRequest(), P::Send(k.reply), P::Close()}});
        auto c = ToFile("f");
        if (k.resume) {
            c->SetResumeFrom(6);
            c->SetUseResume(true);
        }
        c->FetchURLString(peer.Url("/f"));
        RunToTheEnd(*c);
        EXPECT_EQ(std::vector<int32_t>{4}, log_.failures);
        // The refused reply is still read to its end, which is why Disconnected follows the
        // failure.
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_EQ("abcdef", folder_.Read("f"));
    }
    // An empty file that was there stays empty; a file the download made goes again. The
    // events and counts are those of any refused reply.
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "empty file before" : "no file before");
        log_ = EventLog();
        if (existed) folder_.Write("new", "");
        ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 404 Not Found\r\n\r\nnope"), P::Close()}});
        auto c = ToFile("new");
        c->FetchURLString(peer.Url("/new"));
        RunToTheEnd(*c);
        // The failure is raised at the reply header, before the bytes of the body are reported.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 4", "Bytes", "Disconnected"}), log_.events);
        // The four bytes of "nope" are counted although none of them may reach the file.
        EXPECT_EQ(4, c->ReceivedBytes());
        EXPECT_EQ(existed, folder_.Exists("new"));
        // Reading gives an empty string in both rounds. The Exists check before it is what tells
        // an empty file from a missing one.
        EXPECT_EQ("", folder_.Read("new"));
        std::remove(folder_.File("new").c_str());
    }
}

TEST_F(ReplyFaults, PartialReplyFromAnotherOffsetWritesNothing) {
    // With a resume offset of 6, the first reply starts at 0 instead, and the second is a 206 that
    // does not say where it starts.
    const std::string wrong[] = {
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/10\r\nContent-Length: 10\r\n\r\n0123456789",
        "HTTP/1.1 206 Partial Content\r\nContent-Length: 4\r\n\r\nghij",
    };
    for (const std::string& reply : wrong) {
        SCOPED_TRACE(reply);
        log_ = EventLog();
        folder_.Write("f", "abcdef");
        // The server keeps the connection open, so the client has to be the one that closes it.
        ScriptedPeer peer({{P::ReadRequest(), P::Send(reply), P::WaitForClose()}});
        auto c = ToFile("f");
        c->SetResumeFrom(6);
        c->SetUseResume(true);
        c->FetchURLString(peer.Url("/f"));
        RunToTheEnd(*c);
        // Unlike a 404, a part from the wrong place ends the download at the header: no Bytes and
        // no Disconnected follow the failure.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 4"}), log_.events);
        EXPECT_EQ("abcdef", folder_.Read("f"));
        EXPECT_FALSE(c->IsConnected());
    }
    // The part that does start at the offset continues the file.
    log_ = EventLog();
    folder_.Write("f", "abcdef");
    ScriptedPeer peer({{P::ReadRequest(),
                        P::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 6-9/10\r\nContent-Length: 4\r\n\r\nghij"),
                        P::Close()}});
    auto c = ToFile("f");
    c->SetResumeFrom(6);
    c->SetUseResume(true);
    c->FetchURLString(peer.Url("/f"));
    RunToTheEnd(*c);
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_EQ("abcdefghij", folder_.Read("f"));
    // The length is that of the whole file, the 6 bytes already there and the 4 of this part.
    EXPECT_EQ(10, c->DownloadLength());
}

TEST_F(ReplyFaults, RedirectReachesTheHostAndPortItNames) {
    const std::string body = TestBytes(3000, 5);
    ScriptedPeer target({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n" + body), P::Close()}});
    const std::string elsewhere = "http://localhost:" + std::to_string(target.Port()) + "/there.bin";
    // The redirect has a body of its own, which must not end up in the buffer ahead of the real
    // one.
    ScriptedPeer first({{P::ReadRequest(), P::Send("HTTP/1.0 302 Found\r\nLocation: " + elsewhere + "\r\n\r\nwrong"),
                         P::Close()}});
    auto c = ToBuffer();
    c->FetchURLString(first.Url("/here.bin"));
    RunToTheEnd(*c);
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "QuerySent", "Bytes", "Disconnected"}), log_.events);
    EXPECT_TRUE(SameBytes(body, c->GetBufferAsString()));
    ASSERT_EQ(1u, first.Requests().size());
    ASSERT_EQ(1u, target.Requests().size());
    const std::string request = target.Requests()[0];
    // rfind with position 0 can match at the start of the string alone, so this checks that the
    // request begins with the line.
    EXPECT_EQ(0u, request.rfind("GET /there.bin HTTP/1.0\r\n", 0)) << request;
    // The Host line names the port, as it is not http's default (RFC 7230 section 5.4).
    EXPECT_NE(std::string::npos, request.find("\r\nHost: localhost:" + std::to_string(target.Port()) + "\r\n")) << request;
    // After the redirect the connection describes the place it ended up at, not the one it was
    // first given.
    EXPECT_EQ(elsewhere, c->URL());
    EXPECT_EQ("localhost", c->Hostname());
    EXPECT_EQ(target.Port(), c->Port());
}

TEST_F(ReplyFaults, RelativeLocationsAreResolvedAgainstTheRequest) {
    struct Case {
        const char* location;
        const char* path;
    };
    // The base is /dir/start. "final" replaces the last segment; "../small.bin" also drops dir; in
    // the last one "." disappears, "b/.." cancels out and the query is kept.
    for (const Case& k : {Case{"final", "/dir/final"}, Case{"../small.bin", "/small.bin"},
                          Case{"/a/./b/../c?x=1", "/a/c?x=1"}}) {
        SCOPED_TRACE(k.location);
        log_ = EventLog();
        // Two scripts, one for each connection, because the peer closes after the redirect.
        ScriptedPeer peer({{P::ReadRequest(), P::Send(std::string("HTTP/1.0 301 Moved\r\nLocation: ") + k.location + "\r\n\r\n"),
                            P::Close()},
                           {P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"), P::Close()}});
        auto c = ToBuffer();
        c->FetchURLString(peer.Url("/dir/start"));
        RunToTheEnd(*c);
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_EQ("ok", c->GetBufferAsString());
        ASSERT_EQ(2u, peer.Requests().size());
        EXPECT_EQ(0u, peer.Requests()[1].rfind(std::string("GET ") + k.path + " HTTP/1.0\r\n", 0)) << peer.Requests()[1];
    }
}

TEST_F(ReplyFaults, LocationOfASchemeThatCannotBeFetchedSendsNothing) {
    // The %d takes the port of the peer that must not be reached, so an attempt to connect would
    // be seen there.
    for (const char* location : {"ftps://127.0.0.1:%d/x", "ftp://127.0.0.1:%d/x"}) {
        SCOPED_TRACE(location);
        log_ = EventLog();
        ScriptedPeer peer({{P::ReadRequest(), P::WaitForClose()}});  // the place it must not reach
        char where[128];
        std::snprintf(where, sizeof where, location, peer.Port());
        ScriptedPeer first({{P::ReadRequest(), P::Send(std::string("HTTP/1.0 302 Found\r\nLocation: ") + where + "\r\n\r\n"),
                             P::WaitForClose()}});
        auto c = ToBuffer();
        c->FetchURLString(first.Url("/a"));
        RunToTheEnd(*c);
        // There is a single QuerySent: the redirect is turned down with code 11 before a second
        // request goes out.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 11"}), log_.events);
        RunBriefly(100);
        // The extra time on the loop just before this gives a late connection the chance to arrive
        // and be counted.
        EXPECT_EQ(0, peer.Connections());
        EXPECT_EQ(1u, first.Requests().size());
    }
}

TEST_F(ReplyFaults, BytesBeyondTheAnnouncedLengthAreNotWritten) {
    // 10 bytes announced, 20 MiB sent, and the server does not close: the download ends when
    // the tenth byte is in.
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n"),
                        P::SendForever(std::string(1 << 20, 'x'))}});
    auto c = ToFile("ten");
    // With packets far larger than the 10 bytes announced, one read can bring the last wanted byte
    // and many unwanted ones, so the cut has to be made within the packet.
    c->SetPacketSize(10000);
    c->FetchURLString(peer.Url("/ten"));
    RunToTheEnd(*c);
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Bytes", "Disconnected"}), log_.events);
    EXPECT_EQ(std::string(10, 'x'), folder_.Read("ten"));
    // The surplus is left out of the count as well as out of the file.
    EXPECT_EQ(10, c->ReceivedBytes());
}

TEST_F(ReplyFaults, ConflictingLengthsAreRefusedWithNothingWritten) {
    // The body matches the first of the two lengths, so taking either one without comparing them
    // would write to the file.
    ScriptedPeer peer({{P::ReadRequest(),
                        P::Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n0123456789"),
                        P::WaitForClose()}});
    // Existing content shows that the refusal comes before the file is emptied or written.
    folder_.Write("f", "keep");
    auto c = ToFile("f");
    c->FetchURLString(peer.Url("/f"));
    RunToTheEnd(*c);
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 4"}), log_.events);
    EXPECT_EQ("keep", folder_.Read("f"));
}

TEST_F(ReplyFaults, ALengthThatIsNotAPlainNumberIsRefusedWithNothingWritten) {
    // Reading just the leading digits would turn "10abc" into 10, "1 000" into 1 and "999.6" into
    // 999, so the whole value has to be checked.
    for (const char* length : {"abc", "10abc", "1 000", "999.6"}) {
        SCOPED_TRACE(length);
        log_ = EventLog();
        ScriptedPeer peer({{P::ReadRequest(),
                            P::Send(std::string("HTTP/1.0 200 OK\r\nContent-Length: ") + length + "\r\n\r\n0123456789"),
                            P::WaitForClose()}});
        folder_.Write("f", "keep");
        auto c = ToFile("f");
        c->FetchURLString(peer.Url("/f"));
        RunToTheEnd(*c);
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 4"}), log_.events);
        EXPECT_EQ("keep", folder_.Read("f"));
        // The reason quotes the value as the server sent it, so the exact text is part of what
        // this test fixes.
        EXPECT_EQ(std::string("The reply cannot be used: its Content-Length is not a number: \"") + length + "\".",
                  c->FailureReason());
    }
}

// A resumed file never grows past the resource: the part ends at its Content-Range's last
// byte, whether the server gives no length or a longer one, and sends more behind it.
TEST_F(ReplyFaults, APartEndsAtTheLastByteOfItsRange) {
    // The file starts with the first 500 bytes, and the range 500-999 brings the other 500. The
    // server then sends 500 times 'x', which the length of 1000 in the second case would cover.
    const std::string resource = TestBytes(1000, 9);
    for (const char* length : {"", "Content-Length: 1000\r\n"}) {
        SCOPED_TRACE(length);
        log_ = EventLog();
        ScriptedPeer peer({{P::ReadRequest(),
                            P::Send(std::string("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 500-999/1000\r\n") +
                                    length + "\r\n" + resource.substr(500) + std::string(500, 'x')),
                            P::WaitForClose()}});
        folder_.Write("f", resource.substr(0, 500));
        auto c = ToFile("f");
        c->SetResumeFrom(500);
        c->SetUseResume(true);
        c->FetchURLString(peer.Url("/f"));
        RunToTheEnd(*c);
        // The server does not close, so the download has to end by itself at byte 999.
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_TRUE(SameBytes(resource, folder_.Read("f")));
        // The count includes the offset: 500 bytes kept and 500 received.
        EXPECT_EQ(1000, c->ReceivedBytes());
    }
}

// 303, 307 and 308 are followed like 301 and 302, with GET.
TEST_F(ReplyFaults, SeeOtherAndTheTemporaryAndPermanentRedirectsAreFollowed) {
    const std::string body = TestBytes(2000, 3);
    for (const char* status : {"303 See Other", "307 Temporary Redirect", "308 Permanent Redirect"}) {
        SCOPED_TRACE(status);
        log_ = EventLog();
        ScriptedPeer target({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 2000\r\n\r\n" + body),
                              P::Close()}});
        // The redirect comes with a short body on a connection the server holds open, so the
        // client must move on without waiting for a close.
        ScriptedPeer first({{P::ReadRequest(),
                             P::Send(std::string("HTTP/1.1 ") + status + "\r\nLocation: " + target.Url("/there") +
                                     "\r\nContent-Length: 5\r\n\r\nmoved"),
                             P::WaitForClose()}});
        auto c = ToBuffer();
        c->FetchURLString(first.Url("/here"));
        RunToTheEnd(*c);
        // Neither a failure nor the bytes of "moved" are reported, just the second request and the
        // real body.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "QuerySent", "Bytes", "Disconnected"}), log_.events);
        EXPECT_TRUE(SameBytes(body, c->GetBufferAsString()));
        ASSERT_EQ(1u, target.Requests().size());
        EXPECT_EQ(0u, target.Requests()[0].rfind("GET /there HTTP/1.0\r\n", 0)) << target.Requests()[0];
    }
}

TEST_F(ReplyFaults, HeaderLinesEndedByLfAlone) {
    // With packets of 1 byte the two LFs that end the header arrive in separate reads, so the end
    // must be found across packets as well as within one.
    for (int packet : {1024, 1}) {
        SCOPED_TRACE(packet);
        log_ = EventLog();
        // The server waits for the client to close, so the download can end only if the length was
        // read from a line ended by LF.
        ScriptedPeer peer({{P::ReadRequest(), P::Dribble("HTTP/1.0 200 OK\nContent-Length: 5\nX-A: b\n\nhello"),
                            P::WaitForClose()}});
        auto c = ToBuffer();
        c->SetPacketSize(packet);
        c->FetchURLString(peer.Url("/lf"));
        RunToTheEnd(*c);
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_EQ(200, c->HTTPReply());
        EXPECT_EQ(5, c->DownloadLength());
        // A header end found one byte too early or too late would show here as a stray LF or a
        // missing h.
        EXPECT_EQ("hello", c->GetBufferAsString());
    }
}

TEST_F(ReplyFaults, OffsetAtTheTopOfTheRangeStaysDefined) {
    // The largest int64_t, 9223372036854775807. Adding 1 to it, as in working out a length from
    // the last byte's offset, would overflow, which is undefined for signed integers.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The range holds a single byte, first and last offset being equal, and the * gives no total
    // size.
    ScriptedPeer peer({{P::ReadRequest(),
                        P::Send("HTTP/1.1 206 Partial\r\nContent-Range: bytes 9223372036854775807-9223372036854775807/*\r\n"
                                "Content-Length: 1\r\n\r\nz"),
                        P::Close()}});
    auto c = ToBuffer();
    c->SetResumeFrom(kMax);
    c->SetUseResume(true);
    c->FetchURLString(peer.Url("/top"));
    RunToTheEnd(*c);
    ASSERT_EQ(1u, peer.Requests().size());
    // The offset must be sent with all its digits and an open end.
    EXPECT_NE(std::string::npos, peer.Requests()[0].find("Range: bytes=9223372036854775807-\r\n"));
    EXPECT_EQ("Disconnected", log_.events.back());
    // Offset plus one byte does not fit the type, so length and count are both expected to stay at
    // the maximum.
    EXPECT_EQ(kMax, c->DownloadLength());
    EXPECT_EQ(kMax, c->ReceivedBytes());
    // The byte itself is still delivered, although the count cannot show it.
    EXPECT_EQ("z", c->GetBufferAsString());
}

}  // namespace
}  // namespace orvalis::testing
