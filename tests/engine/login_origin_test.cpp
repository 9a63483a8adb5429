// The Basic login goes only to the scheme, host and port it was given for: a redirect to
// another host or port goes without it, and a 401 there is the usual refused reply with its
// reason. Real servers on 127.0.0.1 and 127.0.0.2 record what each request carried; the
// downloads run through the engine and through orvalis-get --user.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/data_connection.h"
#include "engine/failure_codes.h"
#include "support/loopback_http_server.h"
#include "support/temp_folder.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

const std::string kLogin = "Basic " + engine::DataConnection::ToBase64("user:secret");
const std::string kBody = "the file behind the login\n";

HttpResource RedirectTo(const std::string& url) { return {"text/plain", "moved", 302, "Location: " + url + "\r\n", ""}; }
HttpResource FileBehindLogin() { return {"application/octet-stream", kBody, 200, "", kLogin}; }
HttpResource OpenFile() { return {"application/octet-stream", kBody, 200, "", ""}; }

// Where the first server's /start sends the download.
enum class Target { SameServer, OtherHost, OtherPort };

struct Case {
    const char* name;
    Target target;
    bool loginFollows;  // the redirected request carries the login
};

const Case kCases[] = {
    {"same scheme, host and port", Target::SameServer, true},
    {"another host (127.0.0.2)", Target::OtherHost, false},
    {"another port of the same host", Target::OtherPort, false},
};

// The first server, and the one the redirect names, each asking for the login at /file.
struct Servers {
    LoopbackHttpServer first{"127.0.0.1"};
    LoopbackHttpServer otherHost{"127.0.0.2"};
    LoopbackHttpServer otherPort{"127.0.0.1"};

    LoopbackHttpServer& Named(Target t) {
        return t == Target::OtherHost ? otherHost : t == Target::OtherPort ? otherPort : first;
    }
    explicit Servers(Target t) {
        for (LoopbackHttpServer* s : {&first, &otherHost, &otherPort}) s->Serve("/file", FileBehindLogin());
        first.Serve("/start", RedirectTo(Named(t).Url("/file")));
    }
};

TEST(LoginOrigin, TheEngineSendsTheLoginOnlyWhereItWasGiven) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Servers servers(c.target);
        EventLog log;
        engine::DataConnection conn(log.Events());
        conn.SetDownloadType(1);
        conn.SetHttpUser("user");
        conn.SetHttpPass("secret");
        conn.SetUseHttpAuthorization(true);
        conn.FetchURLString(servers.first.Url("/start"));
        ASSERT_TRUE(RunUntil([&] { return log.ended; }));

        EXPECT_EQ(servers.first.FieldSent("/start", "authorization"), std::vector<std::string>{kLogin});
        const std::vector<std::string> sent = servers.Named(c.target).FieldSent("/file", "authorization");
        ASSERT_EQ(sent.size(), 1u) << "the redirect was followed once";
        EXPECT_EQ(sent[0], c.loginFollows ? kLogin : "");
        if (c.loginFollows) {
            EXPECT_EQ(conn.HTTPReply(), 200);
            EXPECT_EQ(conn.GetBufferAsString(), kBody);
            EXPECT_TRUE(log.failures.empty());
        } else {
            // The server there wants a login it was not given: a refused reply, saying so.
            EXPECT_EQ(conn.HTTPReply(), 401);
            EXPECT_EQ(log.failures, std::vector<int32_t>{engine::kBadReply});
            EXPECT_EQ(conn.FailureReason(), "HTTP 401 Unauthorized");
        }
    }
}

TEST(LoginOrigin, AnOpenFileElsewhereArrivesWithoutTheLogin) {
    Servers servers(Target::OtherHost);
    servers.otherHost.Serve("/file", OpenFile());
    EventLog log;
    engine::DataConnection conn(log.Events());
    conn.SetDownloadType(1);
    conn.SetHttpUser("user");
    conn.SetHttpPass("secret");
    conn.SetUseHttpAuthorization(true);
    conn.FetchURLString(servers.first.Url("/start"));
    ASSERT_TRUE(RunUntil([&] { return log.ended; }));
    EXPECT_EQ(servers.otherHost.FieldSent("/file", "authorization"), std::vector<std::string>{""});
    EXPECT_TRUE(log.failures.empty());
    EXPECT_EQ(conn.GetBufferAsString(), kBody);
    // A new download the owner starts there is given the login again.
    log.ended = false;
    conn.FetchURLString(servers.otherHost.Url("/file"));
    ASSERT_TRUE(RunUntil([&] { return log.ended; }));
    EXPECT_EQ(servers.otherHost.FieldSent("/file", "authorization"), (std::vector<std::string>{"", kLogin}));
}

struct GetRun {
    int status;
    std::string err;
};

GetRun RunGet(const std::string& arguments, const TempFolder& folder) {
    const std::string command =
        std::string(ORVALIS_GET) + " " + arguments + " >/dev/null 2>" + folder.File("err.txt");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("err.txt")};
}

TEST(LoginOrigin, OrvalisGetUserSendsTheLoginOnlyWhereItWasGiven) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Servers servers(c.target);
        TempFolder folder;
        const GetRun r = RunGet("--user user:secret -o " + folder.File("out.bin") + " " + servers.first.Url("/start"), folder);
        EXPECT_EQ(servers.first.FieldSent("/start", "authorization"), std::vector<std::string>{kLogin});
        EXPECT_EQ(servers.Named(c.target).FieldSent("/file", "authorization"),
                  std::vector<std::string>{c.loginFollows ? kLogin : ""});
        if (c.loginFollows) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(folder.Read("out.bin"), kBody);
        } else {
            EXPECT_EQ(r.status, 10 + engine::kBadReply) << r.err;
            EXPECT_NE(r.err.find("HTTP 401 Unauthorized"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("login is not sent"), std::string::npos) << r.err;
            EXPECT_FALSE(folder.Exists("out.bin"));
        }
    }
}

}  // namespace
}  // namespace orvalis::testing
