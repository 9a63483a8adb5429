// A connection's settings, defaults, status, failure texts and the failures raised before
// anything reaches the network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "engine/data_connection.h"
#include "support/temp_folder.h"
#include "support/unanswered_listener.h"
#include "tests/engine/event_log.h"

namespace orvalis::engine {
namespace {

using testing::EventLog;
using testing::RunUntil;

TEST(ConnectionState, Defaults) {
    DataConnection c;
    EXPECT_EQ(0, c.DownloadType());
    EXPECT_EQ("", c.Filename());
    EXPECT_TRUE(c.UseTempFile());
    EXPECT_EQ(0, c.ProxyType());
    EXPECT_EQ("localhost", c.ProxyHostname());
    EXPECT_EQ(80, c.ProxyPort());
    EXPECT_EQ("", c.Hostname());
    EXPECT_EQ(80, c.Port());
    EXPECT_EQ("", c.URL());
    EXPECT_FALSE(c.UseHttpAuthorization());
    EXPECT_EQ(1024, c.PacketSize());
    EXPECT_EQ(0, c.ID());
    EXPECT_FALSE(c.AllowCache());
    EXPECT_FALSE(c.ProxyUseRemoteDNS());
    EXPECT_EQ(0, c.ProxyAuthentication());
    EXPECT_EQ(-1, c.MaxDownload());
    EXPECT_FALSE(c.UseResume());
    EXPECT_EQ(0, c.ResumeFrom());
    EXPECT_TRUE(c.AutoRedirect());
    EXPECT_EQ(-1, c.DownloadLength());
    EXPECT_EQ(0, c.HTTPReply());
    EXPECT_EQ(0, c.SocketHandle());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(0, c.GetBufferSize());
    EXPECT_EQ("", c.GetBufferAsString());
    std::vector<uint8_t> untouched{7, 7};
    EXPECT_EQ(0, c.GetBuffer(untouched));
    EXPECT_EQ((std::vector<uint8_t>{7, 7}), untouched);
}

TEST(ConnectionState, SetterRules) {
    DataConnection c;
    c.SetPacketSize(0);
    c.SetPacketSize(-5);
    EXPECT_EQ(1024, c.PacketSize());
    c.SetPacketSize(10000);
    EXPECT_EQ(10000, c.PacketSize());
    c.SetResumeFrom(-5);
    EXPECT_EQ(0, c.ResumeFrom());
    c.SetResumeFrom(3000000000);
    EXPECT_EQ(3000000000, c.ResumeFrom());
}

TEST(ConnectionState, FailureTexts) {
    const std::pair<int32_t, const char*> texts[] = {
        {0, "The connection with the proxy or host has been closed, before downloading the entire file."},
        {1, "The download has been aborted by the user."},
        {2, "Unable to create a necessary window."},
        {3, "Unable to send data to the host or proxy"},
        {4, "The server didn't reply with a 200 or 206 reply code."},
        {5, "Unable to connect to the host."},
        {6, "Unable to create the file, specified in the Filename property."},
        {7, "Unable to connect to the proxy or unable to send data to it."},
        {8, "The connection request has failed or the proxy server has rejected it."},
        {9, "The selected authentication method was not accepted by the proxy."},
        {10, "The user/password combination was not accepted by the proxy."},
        {11, "The address cannot be downloaded: only http:// and https:// addresses are supported."},
        {-1, "Unknown Error!"},
        {12, "Secure connection failed"},
        {13, "Unknown Error!"},
    };
    for (const auto& [why, text] : texts) EXPECT_EQ(text, DataConnection::FailureToString(why)) << why;
}

TEST(ConnectionState, RefusedUrlChangesNothingAndStartsNothing) {
    EventLog log;
    DataConnection c(log.Events());
    c.SetID(7);
    int32_t seenId = -1;
    c.Events().DownloadFailed = [&](int32_t why, int32_t id) {
        log.failures.push_back(why);
        seenId = id;
    };
    for (const char* url : {"http://host:/a", "http://host:0/a", "http://host:x/a", "http:///a", "https:///a",
                            "ftp://host/a", "host/a", "http://host:70000/a", "http://h/a\r\nEvil: 1"}) {
        c.FetchURLString(url);
    }
    EXPECT_EQ(std::vector<int32_t>(9, 11), log.failures);
    EXPECT_EQ(7, seenId);
    EXPECT_EQ("", c.URL());
    EXPECT_EQ("", c.Hostname());
    EXPECT_EQ(80, c.Port());
    EXPECT_EQ(0, c.SocketHandle());
    EXPECT_EQ("", c.Filename());
}

TEST(ConnectionState, DisconnectWhenNotConnectedRaisesNothing) {
    EventLog log;
    DataConnection c(log.Events());
    c.Disconnect();
    EXPECT_TRUE(log.events.empty());
}

TEST(ConnectionState, UnreachableHostOrProxy) {
    // A port of 127.0.0.1 nobody listens on refuses at once.
    const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
        ::close(fd);
        return ntohs(a.sin_port);
    }();
    testing::TempFolder folder;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/a";
    struct Case {
        int32_t proxyType;
        const char* host;
        int32_t why;
    };
    for (const Case& k : {Case{0, "127.0.0.1", 5}, Case{1, "127.0.0.1", 7}, Case{3, "127.0.0.1", 7},
                          Case{0, "255.255.255.255", 5}, Case{1, "255.255.255.255", 7}}) {
        EventLog log;
        DataConnection c(log.Events());
        c.SetUseTempFile(false);
        c.SetFilename(folder.File("x.bin"));
        folder.Write("x.bin", "old contents");
        c.SetProxyType(k.proxyType);
        c.SetProxyHostname(k.host);
        c.SetProxyPort(port);
        if (k.proxyType == 0)
            c.FetchURLString("http://" + std::string(k.host) + ":" + std::to_string(port) + "/a");
        else
            c.FetchURLString(url);
        EXPECT_TRUE(log.events.empty()) << "the connect is a step on the loop, not a wait inside the call";
        RunUntil([&] { return !log.events.empty(); });
        EXPECT_EQ(std::vector<std::string>{"Failed " + std::to_string(k.why)}, log.events) << k.host << " " << k.proxyType;
        EXPECT_EQ(-1, c.SocketHandle());
        // No reply came, so nothing of the file was touched.
        EXPECT_EQ("old contents", folder.Read("x.bin"));
    }
}

TEST(ConnectionState, TemporaryFileIsMadeWhenTheDownloadStarts) {
    EventLog log;
    DataConnection c(log.Events());
    c.FetchURLString("http://127.0.0.1:1/a");  // nobody listens on port 1
    const std::string name = c.Filename();
    ASSERT_FALSE(name.empty());
    const std::string base = name.substr(name.rfind('/') + 1);
    EXPECT_EQ(12u, base.size());
    EXPECT_EQ(".tmp", base.substr(8));
    for (char ch : base.substr(0, 8)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << base;
    EXPECT_EQ(0, ::access(name.c_str(), F_OK)) << "made when the download starts";
    RunUntil([&] { return !log.events.empty(); });
    EXPECT_EQ(std::vector<std::string>{"Failed 5"}, log.events);
    // The download never got a reply: its temporary file is not left behind.
    EXPECT_NE(0, ::access(name.c_str(), F_OK));
}

// A download started while the last one still connects takes over from it: the last one's
// temporary file goes (nothing came into it), the new one is there under Filename.
TEST(ConnectionState, ANewDownloadLetsTheTemporaryFileOfTheLastOneGo) {
    EventLog log;
    DataConnection c(log.Events());
    c.FetchURLString("http://127.0.0.1:1/a");  // nobody listens on port 1
    const std::string first = c.Filename();
    c.FetchURLString("http://127.0.0.1:1/b");
    const std::string second = c.Filename();
    ASSERT_NE(first, second);
    EXPECT_NE(0, ::access(first.c_str(), F_OK)) << "the last download's file is left behind";
    EXPECT_EQ(0, ::access(second.c_str(), F_OK)) << "the new download's file is gone";
    RunUntil([&] { return !log.events.empty(); });
    EXPECT_EQ(std::vector<std::string>{"Failed 5"}, log.events);
    EXPECT_NE(0, ::access(second.c_str(), F_OK));
}

TEST(ConnectionState, UnopenableFileFailsWithSixBeforeAnyConnect) {
    EventLog log;
    DataConnection c(log.Events());
    c.SetUseTempFile(false);
    c.SetFilename("/nonexistent-folder/x.bin");
    c.FetchURLString("http://127.0.0.1:1/a");
    EXPECT_EQ(std::vector<std::string>{"Failed 6"}, log.events);
    EXPECT_EQ(0, c.SocketHandle());
}

}  // namespace
}  // namespace orvalis::engine

namespace orvalis::engine {
namespace {

TEST(ConnectionState, HostThatDoesNotAnswerFailsWithFiveInsteadOfHanging) {
    testing::UnansweredListener host;
    ASSERT_TRUE(host.Listening());
    EventLog log;
    DataConnection c(log.Events());
    c.SetDownloadType(1);
    // The loop keeps running all the while: a 50 ms timer (a window's clock, say) keeps ticking.
    int ticks = 0;
    const guint timer = g_timeout_add(50, [](gpointer n) -> gboolean {
        ++*static_cast<int*>(n);
        return G_SOURCE_CONTINUE;
    }, &ticks);
    const gint64 start = g_get_monotonic_time();
    c.FetchURLString("http://127.0.0.1:" + std::to_string(host.Port()) + "/a");
    EXPECT_LT(g_get_monotonic_time() - start, 1000000) << "FetchURLString waited for the connect";
    EXPECT_TRUE(log.events.empty());
    RunUntil([&] { return !log.events.empty(); }, std::chrono::seconds(30));
    const double waited = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    g_source_remove(timer);
    EXPECT_EQ(std::vector<std::string>{"Failed 5"}, log.events);
    EXPECT_GT(ticks, static_cast<int>(waited * 20 * 0.25)) << "the loop was held for part of " << waited << " s";
}

TEST(ConnectionState, DisconnectWhileConnectingEndsTheDownloadAsAborted) {
    // The same unanswered connect, stopped by the user before it times out.
    testing::UnansweredListener host;
    ASSERT_TRUE(host.Listening());
    EventLog log;
    DataConnection c(log.Events());
    c.FetchURLString("http://127.0.0.1:" + std::to_string(host.Port()) + "/a");
    const std::string temporary = c.Filename();
    testing::RunBriefly(300);
    c.Disconnect();
    EXPECT_EQ(std::vector<std::string>{"Failed 1"}, log.events);
    testing::RunBriefly(200);
    EXPECT_EQ(std::vector<std::string>{"Failed 1"}, log.events) << "nothing may follow the end";
    EXPECT_FALSE(c.IsConnected());
    EXPECT_NE(0, ::access(temporary.c_str(), F_OK));
}

TEST(ConnectionState, NamesAreLookedUpOnTheLoop) {
    // "localhost" goes through the resolver: the answer (a refused connect on port 1) comes
    // from the loop, never from inside the call.
    EventLog log;
    DataConnection c(log.Events());
    c.SetDownloadType(1);
    c.FetchURLString("http://localhost:1/a");
    EXPECT_TRUE(log.events.empty());
    RunUntil([&] { return !log.events.empty(); });
    EXPECT_EQ(std::vector<std::string>{"Failed 5"}, log.events);
}

}  // namespace
}  // namespace orvalis::engine
