// The download engine against the common web servers over every path the suite has:
// nginx, Apache, lighttpd and python3 -m http.server, each reached directly, through squid
// (open, and with a Basic proxy login), tinyproxy, dante (SOCKS5 with a login) and
// microsocks; and for each pair a small file, a 1 MiB file, a resume from the middle, a
// missing file and a folder named without its slash, through the engine itself and through
// orvalis-get. Every byte is compared with the file the server was given. The servers start
// once for the whole table, on first use (peer_set.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/data_connection.h"
#include "engine/partial_download.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "tests/engine/event_log.h"
#include "tests/engine/peers/peer_set.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;

enum class Case {
    SmallFile,
    OneMebibyte,
    ResumeFromHalf,
    NotFoundLeavesNoFile,
    FolderWithoutItsSlash,
    // The same through orvalis-get, the proxy given as --proxy URL.
    GetOneMebibyte,
    GetContinueFromHalf,
    GetNotFoundLeavesNoFile,
};

const char* Name(Case c) {
    switch (c) {
        case Case::SmallFile: return "SmallFile";
        case Case::OneMebibyte: return "OneMebibyte";
        case Case::ResumeFromHalf: return "ResumeFromHalf";
        case Case::NotFoundLeavesNoFile: return "NotFoundLeavesNoFile";
        case Case::FolderWithoutItsSlash: return "FolderWithoutItsSlash";
        case Case::GetOneMebibyte: return "GetOneMebibyte";
        case Case::GetContinueFromHalf: return "GetContinueFromHalf";
        case Case::GetNotFoundLeavesNoFile: return "GetNotFoundLeavesNoFile";
    }
    return "?";
}

void PrintTo(Case c, std::ostream* out) { *out << Name(c); }

using Row = std::tuple<Server, Path, Case>;

class ServerPathCase : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override { peers_ = SharedPeers(); }

    // A connection along the row's path, writing into `name` in the test's folder.
    std::unique_ptr<DataConnection> Connection(EventLog& log, const std::string& name) {
        auto c = std::make_unique<DataConnection>(log.Events());
        c->SetUseTempFile(false);
        c->SetFilename(folder_.File(name));
        // The download manager's packet size.
        c->SetPacketSize(10000);
        std::string why;
        const std::optional<Hop> hop = peers_->HopOf(path_, why);
        if (hop) hop->Apply(*c);
        else ADD_FAILURE() << why;
        return c;
    }
    // Runs orvalis-get with `arguments` and the path's proxy.
    CommandResult Get(std::vector<std::string> arguments) {
        std::string why;
        const std::optional<Hop> hop = peers_->HopOf(path_, why);
        if (!hop) ADD_FAILURE() << why;
        else if (hop->type != 0) arguments.insert(arguments.end(), {"--proxy", hop->Address()});
        arguments.insert(arguments.begin(), ORVALIS_GET);
        return RunCommand(arguments);
    }
    // The first half of the 1 MiB file in `name`, as an interrupted download leaves it;
    // gives the validator and the whole length the server named.
    std::pair<std::string, int64_t> FirstHalf(const std::string& name) {
        const std::string& whole = MebibyteBytes();
        EventLog log;
        auto first = Connection(log, name);
        first->SetMaxDownload(int64_t(whole.size() / 2));
        first->FetchURLString(Url("/one.bin"));
        Run(log);
        EXPECT_EQ("Disconnected", log.events.back()) << peers_->Logs(server_, path_);
        EXPECT_TRUE(SameBytes(whole.substr(0, whole.size() / 2), folder_.Read(name)));
        EXPECT_NE("", first->ReplyValidator()) << "the server named no version of the file";
        EXPECT_EQ(int64_t(whole.size()), first->CompleteLength());
        return {first->ReplyValidator(), first->CompleteLength()};
    }
    std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }
    // Runs the download to its end: Disconnected, or a failure that ends it.
    static void Run(EventLog& log) {
        RunUntil([&] { return log.ended; }, std::chrono::seconds(20));
    }
    // The download ended as a success with the 200 reply and `name` holds exactly `want`.
    void ExpectWhole(const EventLog& log, const DataConnection& c, const std::string& name, const std::string& want) {
        EXPECT_EQ("Disconnected", log.events.back()) << peers_->Logs(server_, path_);
        EXPECT_TRUE(log.failures.empty()) << c.FailureReason();
        EXPECT_EQ(200, c.HTTPReply());
        EXPECT_TRUE(SameBytes(want, folder_.Read(name)));
    }

    Peers* peers_ = nullptr;
    Server server_{};
    Path path_{};
    int port_ = 0;
    TempFolder folder_;
};

TEST_P(ServerPathCase, Downloads) {
    Case kase;
    std::tie(server_, path_, kase) = GetParam();
    if (path_ == Path::DanteSocks5Login && !ProxyServers::CanRun(ProxyServer::DanteAuth))
        GTEST_SKIP() << "dante's login needs root and a private mount namespace (unshare --mount)";
    std::string why;
    port_ = peers_->ServerPort(server_, why);
    ASSERT_NE(0, port_) << why;

    EventLog log;
    switch (kase) {
        case Case::SmallFile:
        case Case::OneMebibyte: {
            const bool small = kase == Case::SmallFile;
            const std::string name = small ? "small.bin" : "one.bin";
            auto c = Connection(log, name);
            c->FetchURLString(Url("/" + name));
            Run(log);
            ExpectWhole(log, *c, name, small ? SmallBytes() : MebibyteBytes());
            EXPECT_EQ(int64_t((small ? SmallBytes() : MebibyteBytes()).size()), c->ReceivedBytes());
            break;
        }
        case Case::ResumeFromHalf: {
            // The first download stops half-way, as an interrupted one does; the second asks
            // for the rest of the version the first saw (If-Range).
            const std::string& whole = MebibyteBytes();
            const int64_t half = int64_t(whole.size() / 2);
            const std::string name = "one.bin";
            const auto [validator, length] = FirstHalf(name);
            if (HasFailure()) break;

            EventLog rest;
            auto second = Connection(rest, name);
            second->SetUseResume(true);
            second->SetResumeFrom(half);
            second->SetResumeValidator(validator);
            second->SetResumeLength(length);
            second->FetchURLString(Url("/one.bin"));
            Run(rest);
            EXPECT_EQ("Disconnected", rest.events.back()) << peers_->Logs(server_, path_);
            EXPECT_TRUE(rest.failures.empty()) << second->FailureReason();
            EXPECT_TRUE(SameBytes(whole, folder_.Read(name)));
            EXPECT_EQ(int64_t(whole.size()), second->ReceivedBytes());
            if (!SendsTheRest(server_, path_)) {
                // The whole file again, written from the start.
                EXPECT_EQ(200, second->HTTPReply());
                EXPECT_EQ(int64_t(whole.size()), second->RealReceivedBytes());
            } else {
                EXPECT_EQ(206, second->HTTPReply());
                EXPECT_EQ(int64_t(whole.size()) - half, second->RealReceivedBytes());
            }
            break;
        }
        case Case::NotFoundLeavesNoFile: {
            auto c = Connection(log, "missing.bin");
            c->FetchURLString(Url("/missing.bin"));
            RunUntil([&] { return !log.events.empty() && log.events.back() == "Disconnected"; },
                     std::chrono::seconds(20));
            EXPECT_EQ(std::vector<int32_t>{4}, log.failures) << peers_->Logs(server_, path_);
            EXPECT_EQ(404, c->HTTPReply());
            EXPECT_EQ(0u, c->FailureReason().rfind("HTTP 404 ", 0)) << c->FailureReason();
            EXPECT_TRUE(std::filesystem::is_empty(folder_.Path())) << "the error page, or a record of it, was left";
            break;
        }
        case Case::FolderWithoutItsSlash: {
            // The server sends /sub to /sub/ (Apache and nginx by an absolute address built
            // from the Host line: it must name this port), whose index page is the file.
            const std::string name = "sub.html";
            auto c = Connection(log, name);
            c->FetchURLString(Url("/sub"));
            Run(log);
            ExpectWhole(log, *c, name, IndexBytes());
            EXPECT_EQ(2, std::count(log.events.begin(), log.events.end(), "QuerySent")) << "no redirect was followed";
            EXPECT_EQ(Url("/sub/"), c->URL());
            break;
        }
        case Case::GetOneMebibyte: {
            const CommandResult r = Get({Url("/one.bin"), "-o", folder_.File("one.bin")});
            EXPECT_EQ(0, r.exitStatus) << r.err << peers_->Logs(server_, path_);
            EXPECT_TRUE(SameBytes(MebibyteBytes(), folder_.Read("one.bin")));
            EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder_.Path()), {}))
                << "a part or a record was left beside the file";
            break;
        }
        case Case::GetContinueFromHalf: {
            // A download the download manager left half-done in the file, with its record.
            const std::string file = folder_.File("one.bin");
            const auto [validator, length] = FirstHalf("one.bin");
            ASSERT_TRUE(engine::RememberPartialDownload(file, Url("/one.bin"), validator, length));
            const CommandResult r = Get({Url("/one.bin"), "-o", file, "--continue"});
            EXPECT_EQ(0, r.exitStatus) << r.err << peers_->Logs(server_, path_);
            EXPECT_TRUE(SameBytes(MebibyteBytes(), folder_.Read("one.bin")));
            EXPECT_NE(std::string::npos, r.err.find("Resuming at 524288 of 1048576 bytes")) << r.err;
            if (SendsTheRest(server_, path_)) {
                EXPECT_NE(std::string::npos, r.err.find("HTTP 206")) << r.err;
            } else {
                // The same version again, whole: the file did not change, the server sends
                // no parts.
                EXPECT_NE(std::string::npos, r.err.find("HTTP 200")) << r.err;
                EXPECT_EQ(std::string::npos, r.err.find("changed")) << r.err;
                EXPECT_NE(std::string::npos, r.err.find("does not send the rest")) << r.err;
            }
            EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder_.Path()), {}))
                << "a part or a record was left beside the file";
            break;
        }
        case Case::GetNotFoundLeavesNoFile: {
            const CommandResult r = Get({Url("/missing.bin"), "-o", folder_.File("missing.bin")});
            EXPECT_EQ(14, r.exitStatus) << r.err << peers_->Logs(server_, path_);
            EXPECT_NE(std::string::npos, r.err.find("HTTP 404")) << r.err;
            EXPECT_TRUE(std::filesystem::is_empty(folder_.Path())) << "the error page, or a part of it, was left";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ServerPathCase,
    ::testing::Combine(::testing::Values(Server::Nginx, Server::Apache2, Server::Lighttpd, Server::PythonHttpServer),
                       ::testing::Values(Path::Direct, Path::Squid, Path::SquidLogin, Path::Tinyproxy,
                                         Path::DanteSocks5Login, Path::Microsocks),
                       ::testing::Values(Case::SmallFile, Case::OneMebibyte, Case::ResumeFromHalf,
                                         Case::NotFoundLeavesNoFile, Case::FolderWithoutItsSlash,
                                         Case::GetOneMebibyte, Case::GetContinueFromHalf,
                                         Case::GetNotFoundLeavesNoFile)),
    [](const ::testing::TestParamInfo<Row>& info) {
        return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param)) + "_" +
               Name(std::get<2>(info.param));
    });

// The login port is no open port: without the login squid answers 407, with a wrong one too,
// and the download fails with the proxy's own reason, leaving no file.
TEST(SquidLoginPort, RefusesADownloadWithoutItsLogin) {
    std::string why;
    Peers* peers = SharedPeers();
    const int origin = peers->ServerPort(Server::Nginx, why);
    ASSERT_NE(0, origin) << why;
    SquidProxy* squid = peers->Squid(why);
    ASSERT_NE(nullptr, squid) << why;
    for (const char* password : {"", "wrong"}) {
        SCOPED_TRACE(std::string("password \"") + password + "\"");
        TempFolder folder;
        EventLog log;
        DataConnection c(log.Events());
        c.SetUseTempFile(false);
        c.SetFilename(folder.File("small.bin"));
        c.SetProxyType(1);
        c.SetProxyHostname("127.0.0.1");
        c.SetProxyPort(squid->LoginPort());
        if (*password) {
            c.SetProxyUsername(SquidProxy::kUser);
            c.SetProxyPassword(password);
        }
        c.FetchURLString("http://127.0.0.1:" + std::to_string(origin) + "/small.bin");
        RunUntil([&] { return !log.events.empty() && log.events.back() == "Disconnected"; }, std::chrono::seconds(20));
        EXPECT_EQ(407, c.HTTPReply()) << squid->Log();
        EXPECT_EQ(std::vector<int32_t>{4}, log.failures);
        EXPECT_NE(std::string::npos, c.FailureReason().find("the proxy")) << c.FailureReason();
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
}

}  // namespace
}  // namespace orvalis::testing
