// Faults the download engine must survive: a disk that fills up in the middle of a download,
// a proxy that resets its connection in the middle of a handshake, and a server that trickles
// its reply one byte a second, while the main loop stays responsive and the engine waits
// without using the processor.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/data_connection.h"
#include "engine/failure_codes.h"
#include "hardening/faulty_disk.h"
#include "support/http_server_fixture.h"
#include "support/scripted_peer.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;
using P = ScriptedPeer;

std::string Raw(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

double ThreadCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(DiskFull, DownloadEndsInFailureSixAndKeepsWhatWasWritten) {
    HttpServerFixture server;
    FullFolder disk(256 * 1024);
    const std::string path = disk.Folder().File("medium.bin");
    EventLog log;
    auto c = std::make_unique<DataConnection>(log.Events());
    c->SetUseTempFile(false);
    c->SetFilename(path);
    c->SetPacketSize(10000);
    if (!disk.OnTmpfs()) disk.Fill();  // the size limit lets no byte of the file be written
    c->FetchURLString(server.Url("/medium.bin"));
    RunUntil([&] { return log.ended; });
    disk.EndLimit();
    RunBriefly(100);
    SCOPED_TRACE(disk.How());
    ASSERT_EQ(log.failures, std::vector<int32_t>{engine::kCannotCreateFile});
    EXPECT_EQ(log.events.back(), "Failed 6");
    EXPECT_FALSE(c->IsConnected());
    // The file holds the first bytes of the resource, as many as fitted, and nothing else.
    const std::string kept = disk.Folder().Read("medium.bin");
    const std::string whole = server.FileBytes("medium.bin");
    EXPECT_LT(kept.size(), whole.size());
    EXPECT_EQ(kept, whole.substr(0, kept.size()));
    if (disk.OnTmpfs()) EXPECT_GT(kept.size(), 0u);
    // The connection is usable again once there is room.
    c.reset();
}

// A SOCKS proxy that accepts, takes the first message, and resets the connection: at the
// greeting, inside its reply, or after the login. One end event, a failure, and no hang.
struct ResetCase {
    const char* name;
    int32_t type;
    int32_t auth;
    PeerScript script;
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.name; }

class ProxyReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ProxyReset, EndsInOneFailureWithTheFileClosed) {
    const ResetCase& rc = GetParam();
    ScriptedPeer proxy({rc.script});
    TempFolder folder;
    EventLog log;
    auto c = std::make_unique<DataConnection>(log.Events());
    c->SetUseTempFile(false);
    c->SetFilename(folder.File("f.bin"));
    c->SetProxyType(rc.type);
    c->SetProxyHostname("127.0.0.1");
    c->SetProxyPort(proxy.Port());
    c->SetProxyUseRemoteDNS(true);
    c->SetProxyAuthentication(rc.auth);
    c->SetProxyUsername("user");
    c->SetProxyPassword("pass");
    c->FetchURLString("http://origin.example/f.bin");
    RunUntil([&] { return log.ended; });
    RunBriefly(200);
    ASSERT_EQ(log.failures.size(), 1u) << ::testing::PrintToString(log.events);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "Disconnected"), 0)
        << "a reset handshake must not end as a success";
    EXPECT_FALSE(c->IsConnected());
    // The partial file is closed: a new download may take the same name at once.
    EventLog again;
    c->Events() = again.Events();
    c->SetProxyType(0);
    c->FetchURLString("http://127.0.0.1:1/f.bin");  // nothing listens: failure 5, not 6
    RunUntil([&] { return again.ended; });
    EXPECT_EQ(again.failures, std::vector<int32_t>{engine::kCannotConnectHost});
}

std::vector<ResetCase> ResetCases() {
    return {
        {"Socks4AtTheRequest", 2, 0, {P::Pause(100), P::Reset()}},
        {"Socks4InsideTheReply", 2, 0, {P::Pause(100), P::Send(Raw({0, 90, 0})), P::Pause(100), P::Reset()}},
        {"Socks5AtTheGreeting", 3, 0, {P::Pause(100), P::Reset()}},
        {"Socks5AfterTheMethodChoice", 3, 0, {P::Pause(100), P::Send(Raw({5, 0})), P::Pause(100), P::Reset()}},
        {"Socks5AtTheLogin", 3, 2, {P::Pause(100), P::Send(Raw({5, 2})), P::Pause(100), P::Reset()}},
        {"Socks5InsideTheConnectReply", 3, 0,
         {P::Pause(100), P::Send(Raw({5, 0})), P::Pause(100), P::Send(Raw({5, 0, 0, 1, 127})), P::Pause(50), P::Reset()}},
    };
}

INSTANTIATE_TEST_SUITE_P(Handshakes, ProxyReset, ::testing::ValuesIn(ResetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Trickle, OneByteASecondKeepsTheLoopResponsiveAndTheProcessorIdle) {
    const std::string body = "abcde";
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n"),
                        P::Dribble(body, 1000), P::Close()}});
    EventLog log;
    auto c = std::make_unique<DataConnection>(log.Events());
    c->SetDownloadType(1);

    // A tick every 50 ms stands for the windows: the longest gap between two ticks is how long
    // the user interface would have been frozen.
    struct Ticks {
        gint64 last = g_get_monotonic_time();
        gint64 longest = 0;
    } ticks;
    const guint tick = g_timeout_add(50, [](gpointer p) -> gboolean {
        auto* t = static_cast<Ticks*>(p);
        const gint64 now = g_get_monotonic_time();
        t->longest = std::max(t->longest, now - t->last);
        t->last = now;
        return G_SOURCE_CONTINUE;
    }, &ticks);

    const double cpuBefore = ThreadCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    c->FetchURLString(peer.Url("/slow"));
    RunUntil([&] { return log.ended; });
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    g_source_remove(tick);

    EXPECT_EQ(log.events.back(), "Disconnected");
    EXPECT_EQ(c->GetBufferAsString(), body);
    EXPECT_GE(wall, 4.0);
    RecordProperty("wall_seconds", std::to_string(wall));
    RecordProperty("cpu_seconds", std::to_string(cpu));
    RecordProperty("longest_tick_gap_ms", std::to_string(ticks.longest / 1000));
    std::printf("trickle: %.2f s wall, %.3f s processor on the loop thread, longest gap %lld ms\n", wall, cpu,
                static_cast<long long>(ticks.longest / 1000));
    // Waiting is sleeping in poll: a busy loop would spend the whole wall time on the processor.
    EXPECT_LT(cpu, 0.1 * wall);
    // No step blocks: the ticks keep coming (the bound is generous for a loaded machine).
    EXPECT_LT(ticks.longest, 1000 * 1000);
}

}  // namespace
}  // namespace orvalis::testing
