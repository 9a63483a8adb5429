// The download engine against the common web servers over every path the suite has:
// nginx, Apache, lighttpd and python3 -m http.server, each reached directly, through squid
// (open, and with a Basic proxy login), tinyproxy, dante (SOCKS5 with a login) and
// microsocks; and for each pair a small file, a 1 MiB file, a resume from the middle, a
// missing file and a folder named without its slash, through the engine itself and through
// orvalis-get. Every byte is compared with the file the server was given. The servers start once for the whole table, on first use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "download/data_connection.h"
#include "download/mdl_data_connection.h"
#include "download/partial_download.h"
#include "support/apache_server.h"
#include "support/http_server_fixture.h"
#include "support/lighttpd_server.h"
#include "support/loopback_service.h"
#include "support/proxy_servers.h"
#include "support/python_file_server.h"
#include "support/run_command.h"
#include "support/squid_proxy.h"
#include "support/temp_folder.h"
#include "tests/download/event_log.h"

namespace orvalis::testing {
namespace {

using download::DataConnection;

enum class Server { Nginx, Apache2, Lighttpd, PythonHttpServer };
enum class Path { Direct, Squid, SquidLogin, Tinyproxy, DanteSocks5Login, Microsocks };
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

const char* Name(Server s) {
    switch (s) {
        case Server::Nginx: return "nginx";
        case Server::Apache2: return "Apache2";
        case Server::Lighttpd: return "lighttpd";
        case Server::PythonHttpServer: return "PythonHttpServer";
    }
    return "?";
}

const char* Name(Path p) {
    switch (p) {
        case Path::Direct: return "Direct";
        case Path::Squid: return "Squid";
        case Path::SquidLogin: return "SquidLogin";
        case Path::Tinyproxy: return "Tinyproxy";
        case Path::DanteSocks5Login: return "DanteSocks5Login";
        case Path::Microsocks: return "Microsocks";
    }
    return "?";
}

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

void PrintTo(Server s, std::ostream* out) { *out << Name(s); }
void PrintTo(Path p, std::ostream* out) { *out << Name(p); }
void PrintTo(Case c, std::ostream* out) { *out << Name(c); }

// What every server serves, byte for byte.
const std::string& SmallBytes() {
    static const std::string bytes = TestBytes(23456, 71);
    return bytes;
}
const std::string& MebibyteBytes() {
    static const std::string bytes = TestBytes(1 << 20, 72);
    return bytes;
}
const std::string& IndexBytes() {
    static const std::string bytes = "<!DOCTYPE html>\n<title>sub</title>\n<p>The folder's index page.</p>\n" +
                                     std::string(3000, 'x') + "\n";
    return bytes;
}

void WriteSite(const std::string& root) {
    WriteServedFile(root, "small.bin", SmallBytes());
    WriteServedFile(root, "one.bin", MebibyteBytes());
    WriteServedFile(root, "sub/index.html", IndexBytes());
}

// A path's proxy as the connection's settings take it.
struct Hop {
    int32_t type = 0;  // ProxyType: 0 none, 1 HTTP, 3 SOCKS5
    int port = 0;
    std::string user;
    std::string pass;
    int32_t authentication = 0;

    void Apply(DataConnection& c) const {
        if (type == 0) return;
        c.SetProxyType(type);
        c.SetProxyHostname("127.0.0.1");
        c.SetProxyPort(port);
        c.SetProxyUsername(user);
        c.SetProxyPassword(pass);
        c.SetProxyAuthentication(authentication);
    }
    // The same as orvalis-get's --proxy address, the login %-escaped ("sq%20pass%3A42").
    std::string Address() const {
        const std::string login = user.empty() ? "" : Escaped(user) + ":" + Escaped(pass) + "@";
        return std::string(type == 1 ? "http" : "socks5") + "://" + login + "127.0.0.1:" + std::to_string(port);
    }
    static std::string Escaped(const std::string& text) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char ch : text) {
            if (std::isalnum(ch)) {
                out += static_cast<char>(ch);
            } else {
                out += '%';
                out += kHex[ch >> 4];
                out += kHex[ch & 15];
            }
        }
        return out;
    }
};

// The servers and proxies of the table, each started when a case first needs it and kept
// for the rest; a start that failed is not tried again, and its reason fails the cases that
// need it.
class Peers {
public:
    // The server's port, or 0 with the reason in `why`.
    int ServerPort(Server s, std::string& why) {
        switch (s) {
            case Server::Nginx: {
                if (!nginxWritten_) {
                    WriteSite(proxies_.OriginRoot());
                    nginxWritten_ = true;
                }
                const int port = proxies_.StartOrigin();
                if (port == 0) why = "nginx did not start:\n" + proxies_.OriginLog();
                return port;
            }
            case Server::Apache2: {
                ApacheServer* a = Start(apache_, why);
                return a ? a->Port() : 0;
            }
            case Server::Lighttpd: {
                LighttpdServer* l = Start(lighttpd_, why);
                return l ? l->Port() : 0;
            }
            case Server::PythonHttpServer: {
                PythonFileServer* p = Start(python_, why);
                return p ? p->Port() : 0;
            }
        }
        return 0;
    }

    // The proxy of the path (type 0 for none); nothing, with the reason in `why`, when it is
    // not there.
    std::optional<Hop> HopOf(Path p, std::string& why) {
        switch (p) {
            case Path::Direct:
                return Hop{};
            case Path::Squid:
            case Path::SquidLogin: {
                SquidProxy* s = Start(squid_, why);
                if (!s) return std::nullopt;
                if (p == Path::Squid) return Hop{1, s->OpenPort()};
                return Hop{1, s->LoginPort(), SquidProxy::kUser, SquidProxy::kPassword};
            }
            case Path::Tinyproxy:
                return ProxyHop(ProxyServer::Tinyproxy, Hop{1}, why);
            case Path::DanteSocks5Login:
                return ProxyHop(ProxyServer::DanteAuth,
                                Hop{3, 0, ProxyServers::kSocksUser, ProxyServers::kSocksPass, 2}, why);
            case Path::Microsocks:
                return ProxyHop(ProxyServer::Microsocks, Hop{3}, why);
        }
        return std::nullopt;
    }

    // What the server and the proxy printed, for a failing case.
    std::string Logs(Server s, Path p) const {
        std::string text = std::string("--- ") + Name(s) + ":\n";
        switch (s) {
            case Server::Nginx: text += proxies_.OriginLog(); break;
            case Server::Apache2: text += apache_ ? apache_->Log() + apache_->AccessLog() : ""; break;
            case Server::Lighttpd: text += lighttpd_ ? lighttpd_->Log() : ""; break;
            case Server::PythonHttpServer: text += python_ ? python_->Log() : ""; break;
        }
        text += std::string("--- ") + Name(p) + ":\n";
        switch (p) {
            case Path::Direct: break;
            case Path::Squid:
            case Path::SquidLogin: text += squid_ ? squid_->Log() + squid_->AccessLog() : ""; break;
            case Path::Tinyproxy: text += proxies_.Log(ProxyServer::Tinyproxy); break;
            case Path::DanteSocks5Login: text += proxies_.Log(ProxyServer::DanteAuth); break;
            case Path::Microsocks: text += proxies_.Log(ProxyServer::Microsocks); break;
        }
        return text;
    }

    SquidProxy* Squid(std::string& why) { return Start(squid_, why); }

private:
    template <class T>
    T* Start(std::unique_ptr<T>& slot, std::string& why) {
        if (!slot && !failures_.count(&slot)) {
            try {
                slot = std::make_unique<T>();
                if constexpr (std::is_same_v<T, PythonFileServer> || std::is_same_v<T, ApacheServer> ||
                              std::is_same_v<T, LighttpdServer>)
                    WriteSite(slot->DocumentRoot());
            } catch (const std::exception& e) {
                failures_[&slot] = e.what();
            }
        }
        if (!slot) why = failures_[&slot];
        return slot.get();
    }

    std::optional<Hop> ProxyHop(ProxyServer which, Hop hop, std::string& why) {
        hop.port = proxies_.Start(which);
        if (hop.port != 0) return hop;
        why = std::string(ProxyServers::Name(which)) + " did not start:\n" + proxies_.Log(which);
        return std::nullopt;
    }

    ProxyServers proxies_;  // nginx, tinyproxy, dante, microsocks
    bool nginxWritten_ = false;
    std::unique_ptr<ApacheServer> apache_;
    std::unique_ptr<LighttpdServer> lighttpd_;
    std::unique_ptr<PythonFileServer> python_;
    std::unique_ptr<SquidProxy> squid_;
    std::map<const void*, std::string> failures_;
};

// One set of peers for the whole executable, stopped after its last test.
Peers* SharedPeers() {
    static Peers* peers = nullptr;
    if (!peers) {
        download::mdlDataConnection::StartWinsock();
        peers = new Peers();
    }
    return peers;
}

class StopPeers : public ::testing::Environment {
public:
    void TearDown() override { delete SharedPeers(); }
};
[[maybe_unused]] const ::testing::Environment* const kStopPeers = ::testing::AddGlobalTestEnvironment(new StopPeers);

// Whether a resumed request gets only the rest of the file. python's http.server knows no
// ranges; lighttpd serves ranges to HTTP/1.1 requests only, so it sends an HTTP/1.0 client
// the whole file, except through squid, which asks it in HTTP/1.1 and passes the part on.
bool SendsTheRest(Server s, Path p) {
    if (s == Server::PythonHttpServer) return false;
    if (s == Server::Lighttpd) return p == Path::Squid || p == Path::SquidLogin;
    return true;
}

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
            ASSERT_TRUE(download::RememberPartialDownload(file, Url("/one.bin"), validator, length));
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
