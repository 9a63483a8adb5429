// Event handlers may call any member and may destroy the connection: no event may follow
// the end, nothing may touch a destroyed object (run these under the sanitizer build too).
#include <gtest/gtest.h>

#include "engine/data_connection.h"
#include "engine/mdl_data_connection.h"
#include "support/http_server_fixture.h"
#include "support/scripted_peer.h"
#include "support/temp_folder.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;
using P = ScriptedPeer;

// A server that sends body bytes until the client goes away.
PeerScript Endless() {
    // The reply has no Content-Length, so nothing in it marks an end: a test using this script has
    // to stop the download from the client's side.
    return {P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\n\r\n"), P::SendForever(TestBytes(4096, 3))};
}

// The three types put the body in different places: 0 in the file, 1 in the buffer, 2 in the
// StreamBytes event. Stopping must leave each of them in step with the byte count.
TEST(Reentrancy, DisconnectInsideBytesReceived) {
    for (int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        ScriptedPeer peer({Endless()});
        TempFolder folder;
        EventLog log;
        auto c = std::make_unique<DataConnection>(log.Events());
        c->SetDownloadType(type);
        // Without a temporary file the data goes to part.bin itself, which is read back below.
        c->SetUseTempFile(false);
        c->SetFilename(folder.File("part.bin"));
        int calls = 0;
        // A copy of the recording handler, so that the replacement below can still log the event
        // before it acts.
        auto record = c->Events().BytesReceived;
        c->Events().BytesReceived = [&](int64_t count, int32_t id) {
            record(count, id);
            // The equality makes the handler act once. A fourth event would be logged after the
            // failure and break the check on the last entry.
            if (++calls == 3) c->Disconnect();
        };
        c->FetchURLString(peer.Url("/a"));
        RunUntil([&] { return log.ended; });
        RunBriefly(100);
        // A Disconnect during a download is reported as failure 1, and just once even though it
        // was called from inside an event.
        EXPECT_EQ(std::vector<int32_t>{1}, log.failures);
        EXPECT_EQ("Failed 1", log.events.back());
        EXPECT_FALSE(c->IsConnected());
        EXPECT_EQ(0, c->SocketHandle());
        // Compares what was really stored with what was counted: a packet counted but not stored,
        // or stored after the stop, makes the two differ.
        const int64_t stored = type == 0 ? int64_t(folder.Read("part.bin").size())
                               : type == 1 ? c->GetBufferSize()
                                           : log.streamedCount;
        EXPECT_EQ(c->ReceivedBytes(), stored);
    }
}

TEST(Reentrancy, DisconnectInsideStreamBytesAndQuerySent) {
    // The first round stops at the first piece of body, the second already when the request has
    // gone out, before any body was delivered.
    for (bool inStream : {true, false}) {
        ScriptedPeer peer({Endless()});
        EventLog log;
        auto c = std::make_unique<DataConnection>(log.Events());
        c->SetDownloadType(2);
        // The replacement does not call the recording handler, so the replaced event is missing
        // from the log. The end is still seen, since the DownloadFailed handler stays as it was.
        if (inStream)
            c->Events().StreamBytes = [&](int32_t, std::span<const uint8_t>, int32_t) { c->Disconnect(); };
        else
            c->Events().QuerySent = [&](int32_t) { c->Disconnect(); };
        c->FetchURLString(peer.Url("/a"));
        RunUntil([&] { return log.ended; });
        RunBriefly(100);
        EXPECT_EQ(std::vector<int32_t>{1}, log.failures);
        EXPECT_EQ("Failed 1", log.events.back());
    }
}

TEST(Reentrancy, DestroyingTheConnectionDuringADownloadRaisesNothingAndKeepsThePartialFile) {
    ScriptedPeer peer({Endless()});
    TempFolder folder;
    EventLog log;
    auto c = std::make_unique<DataConnection>(log.Events());
    c->SetUseTempFile(false);
    c->SetFilename(folder.File("part.bin"));
    c->FetchURLString(peer.Url("/a"));
    // Waits for five byte reports, so that the destruction falls in the middle of a running
    // transfer with data already in the file.
    RunUntil([&] { return log.byteCounts.size() >= 5; });
    // Both numbers are taken before the reset, as the connection cannot be asked afterwards.
    const int64_t received = c->ReceivedBytes();
    const std::size_t events = log.events.size();
    c.reset();
    RunBriefly(200);
    // The server is still willing to send, so the extra time on the loop gives a stray
    // notification the chance to show up as a new entry.
    EXPECT_EQ(events, log.events.size());
    // Destruction has to leave in the file each byte that had been counted, including any that
    // were still held back from it.
    EXPECT_EQ(received, int64_t(folder.Read("part.bin").size()));
    // This was the one connection alive, so its slot must be free and the shared notification
    // source gone with it.
    EXPECT_EQ(0, engine::mdlDataConnection::LiveConnections());
    EXPECT_FALSE(engine::mdlDataConnection::NotifyWindowExists());
}

TEST(Reentrancy, DestroyingTheConnectionInsideEveryEvent) {
    const std::string body = TestBytes(3000, 4);
    struct Case {
        const char* event;
        std::string reply;
    };
    // Each reply is chosen so that the named event does occur: 200 for the ordinary ones, 404 for
    // DownloadFailed, and 302 for ObjectMoved.
    const Case cases[] = {
        {"Connected", "HTTP/1.0 200 OK\r\n\r\n" + body},
        {"QuerySent", "HTTP/1.0 200 OK\r\n\r\n" + body},
        {"BytesReceived", "HTTP/1.0 200 OK\r\n\r\n" + body},
        {"StreamBytes", "HTTP/1.0 200 OK\r\n\r\n" + body},
        {"Disconnected", "HTTP/1.0 200 OK\r\n\r\n" + body},
        {"DownloadFailed", "HTTP/1.0 404 Not Found\r\n\r\n" + body},
        {"ObjectMoved", "HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\n" + body},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.event);
        ScriptedPeer peer({{P::ReadRequest(), P::Send(k.reply), P::Close()}});
        auto c = std::make_unique<DataConnection>();
        c->SetDownloadType(2);
        // The 302 case is meant to end in ObjectMoved; following the redirect would need a second
        // connection, for which the peer has no script.
        c->SetAutoRedirect(false);
        int calls = 0;
        // The count goes up before the reset, and both variables belong to the test, not to the
        // connection. Nothing that the reset destroys is used after it.
        auto destroy = [&] {
            ++calls;
            c.reset();
        };
        const std::string which = k.event;
        // This refers to the connection's own handlers, so it must not be used once the download
        // runs and a handler may have destroyed the connection.
        auto& e = c->Events();
        if (which == "Connected") e.Connected = [&](int32_t) { destroy(); };
        if (which == "QuerySent") e.QuerySent = [&](int32_t) { destroy(); };
        if (which == "BytesReceived") e.BytesReceived = [&](int64_t, int32_t) { destroy(); };
        if (which == "StreamBytes") e.StreamBytes = [&](int32_t, std::span<const uint8_t>, int32_t) { destroy(); };
        if (which == "Disconnected") e.Disconnected = [&](int32_t) { destroy(); };
        if (which == "DownloadFailed") e.DownloadFailed = [&](int32_t, int32_t) { destroy(); };
        if (which == "ObjectMoved") e.ObjectMoved = [&](const std::string&, int32_t) { destroy(); };
        c->FetchURLString(peer.Url("/a"));
        // Waits on the counter because there is no log here, and the connection may already be
        // gone when the condition is evaluated.
        RunUntil([&] { return calls > 0; });
        RunBriefly(100);
        // A count of 2 would mean that the engine went on to raise an event for a connection that
        // had been destroyed.
        EXPECT_EQ(1, calls);
        EXPECT_EQ(nullptr, c);
        EXPECT_EQ(0, engine::mdlDataConnection::LiveConnections());
    }
}

TEST(Reentrancy, ANewDownloadStartedInsideDisconnected) {
    const std::string body = TestBytes(3000, 5);
    PeerScript once = {P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n" + body), P::Close()};
    // The same script twice: the peer closes after each reply, so each download takes a connection
    // of its own.
    ScriptedPeer peer({once, once});
    EventLog log;
    auto c = std::make_unique<DataConnection>(log.Events());
    c->SetDownloadType(1);
    int ends = 0;
    // Replaces the recording handler and so adds the log entry itself. It adds it before starting
    // the next download, which keeps the first end ahead of the second Connected.
    c->Events().Disconnected = [&](int32_t) {
        log.events.push_back("Disconnected");
        // Only the first end starts another download; without this test each end would start one
        // more.
        if (++ends == 1) c->FetchURLString(peer.Url("/again"));
    };
    c->FetchURLString(peer.Url("/a"));
    // The wait counts ends, since the first one is not the end of the test.
    RunUntil([&] { return ends == 2; });
    RunBriefly(100);
    EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Bytes", "Disconnected", "Connected", "QuerySent", "Bytes",
                                        "Disconnected"}),
              log.events);
    // The buffer holds the 3000 bytes of the second body, not 6000: starting a download from
    // inside Disconnected must still begin with an empty buffer.
    EXPECT_TRUE(SameBytes(body, c->GetBufferAsString()));
}

TEST(Reentrancy, DisconnectDuringCloseProcessingRaisesOneEvent) {
    // The close comes with data still waiting: close processing reads it, and a handler
    // that disconnects while it does must not bring a second end event.
    const std::string body = TestBytes(20000, 6);
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 20000\r\n\r\n" + body), P::Close()}});
    EventLog log;
    auto c = std::make_unique<DataConnection>(log.Events());
    c->SetDownloadType(1);
    // At 100 bytes a packet the body takes about 200 reports, so plenty is still unread when the
    // server closes.
    c->SetPacketSize(100);
    auto record = c->Events().BytesReceived;
    c->Events().BytesReceived = [&](int64_t count, int32_t id) {
        record(count, id);
        // Acts at half of the body. The condition stays true for later reports, so should any
        // arrive, Disconnect would be called again, and there must still be one end event.
        if (count >= 10000) c->Disconnect();
    };
    c->FetchURLString(peer.Url("/a"));
    RunUntil([&] { return log.ended; });
    RunBriefly(100);
    // Counts both kinds of end, a Disconnected and a failure with any code, so a pair made of one
    // of each is caught too.
    const auto ends = std::count_if(log.events.begin(), log.events.end(),
                                    [](const std::string& e) { return e == "Disconnected" || e.rfind("Failed", 0) == 0; });
    EXPECT_EQ(1, ends);
    EXPECT_EQ("Failed 1", log.events.back());
}

TEST(Reentrancy, HandlerChangesMidReceiveLeaveTheFileHoldingExactlyWhatWasDelivered) {
    // One receive takes many packets; a handler that changes the download between two of
    // them must find the file holding the delivered bytes and no others, whichever way the
    // receive went to the file.
    const std::string body = TestBytes(400000, 7);
    enum class Change { Disconnect, LowerMaxDownload, SwitchToBuffer, Destroy };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {{"Disconnect", Change::Disconnect},
                          {"MaxDownload lowered", Change::LowerMaxDownload},
                          {"DownloadType 1", Change::SwitchToBuffer},
                          {"destroyed", Change::Destroy}};
    // In the receive that carries the reply header, and well behind it.
    for (int64_t at : {5000, 300000}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(at));
            ScriptedPeer peer({{P::ReadRequest(),
                                P::Send("HTTP/1.0 200 OK\r\nContent-Length: 400000\r\n\r\n" + body), P::Close()}});
            TempFolder folder;
            EventLog log;
            auto c = std::make_unique<DataConnection>(log.Events());
            c->SetUseTempFile(false);
            c->SetFilename(folder.File("part.bin"));
            // Small packets against a body of 400000 bytes put many reports into one receive,
            // which gives the handler a place between two of them.
            c->SetPacketSize(1000);
            int64_t changedAt = -1;  // the count when the handler acted
            auto record = c->Events().BytesReceived;
            c->Events().BytesReceived = [&](int64_t count, int32_t id) {
                record(count, id);
                // Acts on the first report that reaches the threshold and then just records, so
                // the change is made once.
                if (changedAt >= 0 || count < at) return;
                changedAt = count;
                switch (k.change) {
                    case Change::Disconnect: c->Disconnect(); break;
                    // The limit ends inside a packet. With a change at 5000 it is 6500, which
                    // takes one full packet of 1000 and then half of the next.
                    case Change::LowerMaxDownload: c->SetMaxDownload(count + 1500); break;
                    case Change::SwitchToBuffer: c->SetDownloadType(1); break;
                    // The connection goes away while its own handler is running. What the handler
                    // uses belongs to the test, and it does nothing more after the reset.
                    case Change::Destroy: c.reset(); break;
                }
            };
            c->FetchURLString(peer.Url("/a"));
            // A destroyed connection reports no end, so the empty pointer has to end the wait in
            // that case.
            RunUntil([&] { return log.ended || !c; });
            RunBriefly(100);
            // Makes sure the handler did act. With changedAt still at -1 the comparisons below
            // would have no meaning.
            ASSERT_GE(changedAt, at);
            const std::string kept = folder.Read("part.bin");
            switch (k.change) {
                // The connection still exists here, so its own count says how much the file must
                // hold.
                case Change::Disconnect:
                    EXPECT_EQ("Failed 1", log.events.back());
                    EXPECT_TRUE(SameBytes(body.substr(0, static_cast<std::size_t>(c->ReceivedBytes())), kept));
                    break;
                // Reaching the limit counts as a success, and the file is cut at the exact byte: a
                // change at 5000 leaves 6500 bytes.
                case Change::LowerMaxDownload:
                    EXPECT_EQ("Disconnected", log.events.back());
                    EXPECT_EQ(changedAt + 1500, c->ReceivedBytes());
                    EXPECT_TRUE(SameBytes(body.substr(0, static_cast<std::size_t>(changedAt + 1500)), kept));
                    break;
                // The body is split at the moment of the change, with no byte lost or stored
                // twice: a change at 5000 leaves 5000 bytes in the file and the other 395000 in
                // the buffer.
                case Change::SwitchToBuffer:
                    EXPECT_EQ("Disconnected", log.events.back());
                    EXPECT_TRUE(SameBytes(body.substr(0, static_cast<std::size_t>(changedAt)), kept));
                    EXPECT_TRUE(SameBytes(body.substr(static_cast<std::size_t>(changedAt)), c->GetBufferAsString()));
                    break;
                // No count can be asked for any more, so the last one the handler saw is the
                // measure.
                case Change::Destroy:
                    EXPECT_EQ(nullptr, c);
                    EXPECT_TRUE(SameBytes(body.substr(0, static_cast<std::size_t>(changedAt)), kept));
                    break;
            }
        }
    }
}

// A handler that stops the download hears nothing more of it, even where the same read brings
// more: the BytesReceived behind a StreamBytes, the body behind a refused or moved reply's
// header, the end behind the last body bytes.
TEST(Reentrancy, DisconnectInsideAnEventStopsWhatTheSameReadWouldBringNext) {
    const std::string body = TestBytes(3000, 6);
    struct Case {
        const char* stopIn;
        int32_t downloadType;
        std::string reply;
        std::vector<int32_t> failures;
    };
    // The 404 reply is a failure of its own, so that case lists 4 and then the 1 from Disconnect.
    // The 302 is not a failure, which leaves the 1 alone.
    const Case cases[] = {
        {"StreamBytes", 2, "HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n" + body, {1}},
        {"DownloadFailed", 1, "HTTP/1.0 404 Not Found\r\nContent-Length: 3000\r\n\r\n" + body, {4, 1}},
        {"ObjectMoved", 1, "HTTP/1.0 302 Found\r\nLocation: /b\r\nContent-Length: 3000\r\n\r\n" + body, {1}},
        {"BytesReceived", 1, "HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n" + body, {1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stopIn);
        ScriptedPeer peer({{P::ReadRequest(), P::Send(k.reply), P::Close()}});
        EventLog log;
        auto c = std::make_unique<DataConnection>(log.Events());
        c->SetDownloadType(k.downloadType);
        c->SetAutoRedirect(false);
        c->SetPacketSize(10000);  // the header and the whole body come in one read
        const std::string which = k.stopIn;
        auto& e = c->Events();
        int64_t countAtStop = -1;
        // Notes the byte count and puts a marker in the log before disconnecting, so the marker
        // must be followed directly by the failure. The -1 start value lets a second call return
        // without doing anything.
        const auto stop = [&] {
            if (countAtStop >= 0) return;
            countAtStop = c->ReceivedBytes();
            log.events.push_back("stop");
            c->Disconnect();
        };
        // A second set of recording handlers for the same log. Each replacement below calls its
        // counterpart here first, so the log stays complete.
        auto record = log.Events();
        if (which == "StreamBytes")
            e.StreamBytes = [&](int32_t n, std::span<const uint8_t> b, int32_t id) {
                record.StreamBytes(n, b, id);
                stop();
            };
        if (which == "DownloadFailed")
            e.DownloadFailed = [&](int32_t why, int32_t id) {
                record.DownloadFailed(why, id);
                // Disconnect reports its failure 1 through this same handler, so only the server's
                // refusal, code 4, may trigger the stop.
                if (why == 4) stop();
            };
        if (which == "ObjectMoved")
            e.ObjectMoved = [&](const std::string& url, int32_t id) {
                record.ObjectMoved(url, id);
                stop();
            };
        if (which == "BytesReceived")
            e.BytesReceived = [&](int64_t count, int32_t id) {
                record.BytesReceived(count, id);
                stop();
            };
        c->FetchURLString(peer.Url("/a"));
        RunUntil([&] { return log.ended; });
        RunBriefly(100);
        EXPECT_EQ(k.failures, log.failures);
        EXPECT_EQ("Failed 1", log.events.back());
        ASSERT_GE(log.events.size(), 2u);
        EXPECT_EQ("stop", log.events[log.events.size() - 2]) << "an event followed the handler that stopped";
        // Bytes from the same read that arrive behind the stop must not be counted either.
        EXPECT_EQ(countAtStop, c->ReceivedBytes());
        // For type 1 the buffer holds exactly what had been counted at the stop. A streamed
        // download leaves the buffer empty.
        EXPECT_EQ(k.downloadType == 1 ? countAtStop : 0, c->GetBufferSize());
    }
}

}  // namespace
}  // namespace orvalis::testing
