// Downloads from a real nginx on 127.0.0.1: to a file, the buffer and as a stream; refused
// statuses, redirects followed and not, resume, Basic authorization, no Content-Length,
// MaxDownload, a resource beyond 2 GiB, two connections at once.
#include <gtest/gtest.h>

#include <memory>

#include "engine/data_connection.h"
#include "support/http_server_fixture.h"
#include "support/suite_server.h"
#include "support/temp_folder.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;

// The connections are locals of the tests and are destroyed before the fixture's members, so log_
// outlives the handlers that point into it.
class NginxDownload : public SuiteServer<HttpServerFixture> {
protected:
    // A connection writing into `name` in the test folder.
    std::unique_ptr<DataConnection> ToFile(const std::string& name) {
        // The handlers hold the address of log_, not a copy of it. Assigning a new EventLog to
        // log_ later empties the record in place, and handlers made earlier go on writing to it.
        auto c = std::make_unique<DataConnection>(log_.Events());
        // A connection writes to a temporary file unless this is turned off, as
        // TemporaryFileByDefault shows.
        c->SetUseTempFile(false);
        c->SetFilename(folder_.File(name));
        return c;
    }
    // Ends at Disconnected or at a failure other than 4, because after a 4 the body is still read
    // and Disconnected follows. If the time runs out, the test is marked as failed but goes on
    // with its checks.
    void Run() { RunUntil([&] { return log_.ended; }); }

    TempFolder folder_;
    EventLog log_;
};

TEST_F(NginxDownload, PlainDownloadToFileRaisesTheEventsInOrder) {
    auto c = ToFile("small.bin");
    c->FetchURLString(server_->Url("/small.bin"));
    Run();
    // EventLog folds neighbouring byte reports into one "Bytes", so the sequence does not depend
    // on how many pieces the body arrived in.
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Bytes", "Disconnected"}), log_.events);
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("small.bin")));
    EXPECT_EQ(200, c->HTTPReply());
    EXPECT_EQ(int64_t(HttpServerFixture::kSmallSize), c->DownloadLength());
    EXPECT_EQ(int64_t(HttpServerFixture::kSmallSize), c->ReceivedBytes());
    // Each report carries the total so far rather than the size of a piece, so the last one equals
    // the whole length.
    EXPECT_EQ(int64_t(HttpServerFixture::kSmallSize), log_.byteCounts.back());
    EXPECT_FALSE(c->IsConnected());
    EXPECT_EQ(-1, c->SocketHandle());
}

TEST_F(NginxDownload, LargerFileWithTheDownloadManagersPacketSize) {
    auto c = ToFile("medium.bin");
    c->SetPacketSize(10000);
    c->FetchURLString(server_->Url("/medium.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_TRUE(SameBytes(server_->FileBytes("medium.bin"), folder_.Read("medium.bin")));
    // Every report must be higher than the one before, so none may come without new bytes. The
    // loop starts at 1 to have a predecessor to compare with.
    for (std::size_t i = 1; i < log_.byteCounts.size(); ++i) ASSERT_LT(log_.byteCounts[i - 1], log_.byteCounts[i]);
}

TEST_F(NginxDownload, TemporaryFileByDefault) {
    auto c = std::make_unique<DataConnection>(log_.Events());
    c->FetchURLString(server_->Url("/tiny.txt"));
    Run();
    // The name is chosen by the connection, so it has to be asked for. The file is still there
    // after Disconnected, and removing it is left to the test.
    const std::string name = c->Filename();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_TRUE(SameBytes(server_->FileBytes("tiny.txt"), ReadFile(name)));
    std::remove(name.c_str());
}

TEST_F(NginxDownload, DownloadToTheMemoryBuffer) {
    auto c = std::make_unique<DataConnection>(log_.Events());
    // Type 1 collects the body in memory, type 2 hands it to StreamBytes, and type 3, used further
    // down, only counts it.
    c->SetDownloadType(1);
    c->FetchURLString(server_->Url("/small.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_EQ(int64_t(HttpServerFixture::kSmallSize), c->GetBufferSize());
    std::vector<uint8_t> bytes;
    EXPECT_EQ(int64_t(HttpServerFixture::kSmallSize), c->GetBuffer(bytes));
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), std::string(bytes.begin(), bytes.end())));
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), c->GetBufferAsString()));  // the buffer keeps its data
}

TEST_F(NginxDownload, DownloadAsAStream) {
    auto c = std::make_unique<DataConnection>(log_.Events());
    c->SetDownloadType(2);
    c->FetchURLString(server_->Url("/small.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), log_.streamed));
    // The pieces handed to StreamBytes must add up to the final total, so no byte is counted
    // without being delivered, or the reverse.
    EXPECT_EQ(log_.streamedCount, log_.byteCounts.back());
}

TEST_F(NginxDownload, NotFoundFailsWithFourReadsTheBodyAndThenEnds) {
    // A file download: the error page is read and counted, but not kept under the name.
    auto c = ToFile("missing.html");
    c->FetchURLString(server_->Url("/missing"));
    // Waits for Disconnected itself, since the failure comes before the body. Any other failure
    // would not end this wait and would show up as a timeout.
    RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 4", "Bytes", "Disconnected"}), log_.events);
    EXPECT_EQ(404, c->HTTPReply());
    EXPECT_EQ("HTTP 404 Not Found", c->FailureReason());
    EXPECT_GT(c->ReceivedBytes(), 0);
    EXPECT_FALSE(folder_.Exists("missing.html"));
    // Memory and stream owners get the error page as before.
    for (int32_t type : {1, 2}) {
        SCOPED_TRACE(type);
        log_ = EventLog();
        auto m = ToFile("unused");
        m->SetDownloadType(type);
        m->FetchURLString(server_->Url("/missing"));
        RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 4", "Bytes", "Disconnected"}), log_.events);
        // The page is found where the type puts it: in the connection's buffer for 1, in the log's
        // joined stream for 2.
        const std::string page = type == 1 ? m->GetBufferAsString() : log_.streamed;
        EXPECT_NE(std::string::npos, page.find("404 Not Found"));
        // ReceivedBytes counts the bytes of an error page just like those of the resource.
        EXPECT_EQ(static_cast<int64_t>(page.size()), m->ReceivedBytes());
    }
}

TEST_F(NginxDownload, RedirectsAreFollowedWithoutASecondConnected) {
    for (const char* path : {"/redirect302", "/redirect301"}) {
        SCOPED_TRACE(path);
        log_ = EventLog();
        auto c = ToFile("redirected.bin");
        c->Events() = log_.Events();
        c->FetchURLString(server_->Url(path));
        Run();
        // Two requests go out, one for the redirect and one for its target, but Connected is
        // raised once for the whole download. The body of the 302 or 301 is not reported,
        // otherwise a "Bytes" would stand between the two.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "QuerySent", "Bytes", "Disconnected"}), log_.events);
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("redirected.bin")));
        EXPECT_EQ(200, c->HTTPReply());
    }
}

TEST_F(NginxDownload, RedirectNotFollowedRaisesObjectMoved) {
    auto c = ToFile("moved.html");
    // With redirects left to the owner, a 302 is no failure: the target is reported through
    // ObjectMoved and the download ends with Disconnected.
    c->SetAutoRedirect(false);
    c->FetchURLString(server_->Url("/redirect302"));
    Run();
    ASSERT_EQ(1u, log_.moved.size());
    EXPECT_EQ(server_->Url("/small.bin"), log_.moved[0]);
    EXPECT_EQ(302, c->HTTPReply());
    EXPECT_EQ("Disconnected", log_.events.back());
    // URL() still names the address that was asked for; it changes only when a redirect is
    // followed, as the redirect tests below show.
    EXPECT_EQ(server_->Url("/redirect302"), c->URL());
}

TEST_F(NginxDownload, EndlessRedirectEndsInFailureFour) {
    auto c = ToFile("loop.html");
    c->FetchURLString(server_->Url("/loop"));
    RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
    // One failure for the whole chain, not one per hop. HTTPReply then still holds the 302 of the
    // last reply.
    EXPECT_EQ(std::vector<int32_t>{4}, log_.failures);
    EXPECT_EQ(302, c->HTTPReply());
}

TEST_F(NginxDownload, ResumeWritesTheRestBehindWhatTheFileHolds) {
    const std::string whole = server_->FileBytes("small.bin");
    // The file starts out with the true first 1000 bytes, so the comparison at the end fails if
    // the rest lands at any other offset.
    folder_.Write("resumed.bin", whole.substr(0, 1000));
    auto c = ToFile("resumed.bin");
    c->SetUseResume(true);
    c->SetResumeFrom(1000);
    c->FetchURLString(server_->Url("/small.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_EQ(206, c->HTTPReply());
    // After a resume the length and ReceivedBytes speak of the whole resource, including the 1000
    // bytes already there. Only RealReceivedBytes counts what this download brought, the size less
    // 1000.
    EXPECT_EQ(int64_t(whole.size()), c->DownloadLength());
    EXPECT_EQ(int64_t(whole.size()), c->ReceivedBytes());
    EXPECT_EQ(int64_t(whole.size() - 1000), c->RealReceivedBytes());
    EXPECT_TRUE(SameBytes(whole, folder_.Read("resumed.bin")));
}

TEST_F(NginxDownload, ResumeIntoAFileShorterThanTheOffsetFailsInsteadOfWritingAtZero) {
    folder_.Write("short.bin", "abc");
    auto c = ToFile("short.bin");
    c->SetUseResume(true);
    c->SetResumeFrom(1000);
    c->FetchURLString(server_->Url("/small.bin"));
    Run();
    // Three bytes cannot be continued at offset 1000, so the download ends with 6 and the file is
    // left as it was. EventLog treats 6 as final, which is why Run() returns without a
    // Disconnected.
    EXPECT_EQ(std::vector<int32_t>{6}, log_.failures);
    EXPECT_EQ("abc", folder_.Read("short.bin"));
    EXPECT_FALSE(c->IsConnected());
}

TEST_F(NginxDownload, RangeNotSatisfiableLeavesAFinishedFileWhole) {
    // Resuming a file that is complete already: nginx answers 416 with an error page, which
    // must not land on the file's first bytes.
    const std::string whole = server_->FileBytes("small.bin");
    folder_.Write("done.bin", whole);
    auto c = ToFile("done.bin");
    c->SetUseResume(true);
    // The offset equals the size, one past the last byte, so there is no byte left that the server
    // could send.
    c->SetResumeFrom(static_cast<int64_t>(whole.size()));
    c->FetchURLString(server_->Url("/small.bin"));
    RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
    EXPECT_EQ(416, c->HTTPReply());
    EXPECT_EQ(std::vector<int32_t>{4}, log_.failures);
    EXPECT_TRUE(SameBytes(whole, folder_.Read("done.bin")));
}

TEST_F(NginxDownload, RedirectToAnotherServerFetchesFromThatServer) {
    // Has to live until the download is over, because the second request goes to it.
    HttpServerFixture other;  // a second nginx, on its own port, reached as "localhost"
    auto c = ToFile("there.bin");
    c->FetchURLString(server_->Url("/to/" + std::to_string(other.Port()) + "/medium.bin"));
    Run();
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "QuerySent", "Bytes", "Disconnected"}), log_.events);
    EXPECT_TRUE(SameBytes(other.FileBytes("medium.bin"), folder_.Read("there.bin")));
    // After a followed redirect, URL, host and port describe the server the file came from, not
    // the one first asked.
    EXPECT_EQ("http://localhost:" + std::to_string(other.Port()) + "/medium.bin", c->URL());
    EXPECT_EQ("localhost", c->Hostname());
    EXPECT_EQ(other.Port(), c->Port());
}

TEST_F(NginxDownload, RelativeRedirectAndOneToHttps) {
    auto c = ToFile("relative.bin");
    c->FetchURLString(server_->Url("/dir/relative"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("relative.bin")));
    EXPECT_EQ(server_->Url("/small.bin"), c->URL());

    // The same connection is used again, so the record has to be emptied before the second
    // download or the events of both would run together.
    log_ = EventLog();
    c->Events() = log_.Events();
    c->SetFilename(folder_.File("https.bin"));
    c->FetchURLString(server_->Url("/dir/https"));
    RunUntil([&] { return !log_.failures.empty(); });
    // Gives a late event the chance to arrive. A second QuerySent after the failure would break
    // the exact sequence expected below.
    RunBriefly(100);
    // The Location names https on this plain server's port: TLS is asked for there and fails;
    // the request is never sent in the clear.
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Failed 12"}), log_.events);
    EXPECT_FALSE(c->IsConnected());
}

TEST_F(NginxDownload, BasicAuthorization) {
    auto c = ToFile("private.bin");
    c->SetUseHttpAuthorization(true);
    c->SetHttpUser(HttpServerFixture::kUser);
    c->SetHttpPass(HttpServerFixture::kPassword);
    c->FetchURLString(server_->Url("/private/small.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_TRUE(log_.failures.empty());
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("private.bin")));

    log_ = EventLog();
    c->Events() = log_.Events();
    // Only the password changes; user name and authorization stay set on the connection, so the
    // 401 comes from the password alone.
    c->SetHttpPass("wrong");
    c->FetchURLString(server_->Url("/private/small.bin"));
    RunUntil([&] { return !log_.events.empty() && log_.events.back() == "Disconnected"; });
    EXPECT_EQ(401, c->HTTPReply());
    EXPECT_EQ(std::vector<int32_t>{4}, log_.failures);
}

TEST_F(NginxDownload, BodyWithoutContentLengthEndsWithDisconnected) {
    auto c = ToFile("nolen.bin");
    c->FetchURLString(server_->Url("/nolen/small.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    // The length remains -1 even after the whole body has arrived, so an owner has to test for it
    // before working out progress.
    EXPECT_EQ(-1, c->DownloadLength());
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("nolen.bin")));
}

TEST_F(NginxDownload, MaxDownloadCutsTheFileAndEndsAsASuccess) {
    // The smallest limit asks for no bytes at all. 1000 is no multiple of the packet size of 600:
    // whole packets would stop at 600 or overshoot to 1200, so the last one has to be cut.
    for (int64_t limit : {int64_t{0}, int64_t{1000}, int64_t{100000}}) {
        SCOPED_TRACE(limit);
        log_ = EventLog();
        auto c = ToFile("cut.bin");
        c->Events() = log_.Events();
        c->SetMaxDownload(limit);
        c->SetPacketSize(600);
        c->FetchURLString(server_->Url("/small.bin"));
        Run();
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin").substr(0, static_cast<std::size_t>(limit)), folder_.Read("cut.bin")));
        EXPECT_EQ(limit, c->ReceivedBytes());
        // With a limit of 0 no count is reported, so there is no last one to look at, yet the
        // download still ends with Disconnected.
        if (limit == 0) {
            EXPECT_TRUE(log_.byteCounts.empty());
        } else {
            EXPECT_EQ(limit, log_.byteCounts.back());
        }
    }
}

TEST_F(NginxDownload, ResourceBeyondTwoGibibytesIsCountedTruly) {
    auto c = std::make_unique<DataConnection>(log_.Events());
    c->SetDownloadType(3);  // counted, stored nowhere
    // 262144 bytes per packet keep the number of reads and reports down for a resource of this
    // size.
    c->SetPacketSize(1 << 18);
    c->FetchURLString(server_->Url("/huge.bin"));
    // The usual 60 seconds may be too short for this much data, so the limit is raised to four
    // minutes.
    RunUntil([&] { return log_.ended; }, std::chrono::seconds(240));
    EXPECT_EQ("Disconnected", log_.events.back());
    // The count must pass 2147483647, the largest signed 32-bit value, without wrapping round in
    // any of the three places.
    EXPECT_EQ(HttpServerFixture::kHugeSize, c->DownloadLength());
    EXPECT_EQ(HttpServerFixture::kHugeSize, c->ReceivedBytes());
    EXPECT_EQ(HttpServerFixture::kHugeSize, log_.byteCounts.back());
}

TEST_F(NginxDownload, TwoConnectionsAtOnceShareTheModule) {
    // Each connection has its own record, so an event delivered to the wrong one would show. It is
    // declared before the connection that writes to it and so outlives it.
    EventLog other;
    auto a = ToFile("a.bin");
    auto b = std::make_unique<DataConnection>(other.Events());
    b->SetUseTempFile(false);
    b->SetFilename(folder_.File("b.bin"));
    // Small packets split both downloads into many steps, so the one main loop has to alternate
    // between them.
    a->SetPacketSize(1000);
    b->SetPacketSize(1000);
    a->FetchURLString(server_->Url("/medium.bin"));
    b->FetchURLString(server_->Url("/small.bin"));
    // Waits for both, as either may finish first.
    RunUntil([&] { return log_.ended && other.ended; });
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_EQ("Disconnected", other.events.back());
    EXPECT_TRUE(SameBytes(server_->FileBytes("medium.bin"), folder_.Read("a.bin")));
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("b.bin")));
}

TEST_F(NginxDownload, SecondFetchOfAFileARunningDownloadHoldsFailsWithSix) {
    auto a = ToFile("held.bin");
    // Keeps the first download going in many small steps, so that it is far from finished when the
    // second one asks for the same file.
    a->SetPacketSize(100);
    a->FetchURLString(server_->Url("/medium.bin"));
    EventLog other;
    auto b = std::make_unique<DataConnection>(other.Events());
    b->SetUseTempFile(false);
    b->SetFilename(folder_.File("held.bin"));
    b->FetchURLString(server_->Url("/small.bin"));
    // Checked before the main loop has run again: failure 6 is raised inside FetchURLString
    // itself. The first download therefore holds the file from its own call on, not only from its
    // first byte.
    EXPECT_EQ(std::vector<int32_t>{6}, other.failures);
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    // The refused attempt must neither empty nor remove the file, which the first download goes on
    // to complete.
    EXPECT_TRUE(SameBytes(server_->FileBytes("medium.bin"), folder_.Read("held.bin")));
}

}  // namespace
}  // namespace orvalis::testing
