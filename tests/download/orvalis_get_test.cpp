// orvalis-get end to end against nginx: the file, the exit statuses, the temporary file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "download/url_parse.h"
#include "support/http_server_fixture.h"
#include "support/proxy_servers.h"
#include "support/python_file_server.h"
#include "support/scripted_peer.h"
#include "support/suite_server.h"
#include "support/temp_folder.h"
#include "tests/download/event_log.h"

namespace orvalis::testing {
namespace {

using P = ScriptedPeer;

// Holds standard output from RunGet but standard error from RunGetForErrors. A status of -1 means
// that no exit code was obtained.
struct Result {
    int status;
    std::string out;
};

// The arguments pass through a shell, so a caller must quote whatever the shell would treat
// specially. Output is read to its end before pclose waits, as a child blocked on a full pipe
// would never finish.
Result RunGet(const std::string& arguments) {
    const std::string command = std::string(ORVALIS_GET) + " " + arguments + " 2>/dev/null";
    Result r{-1, ""};
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int raw = ::pclose(p);
    // pclose returns a wait status, not the exit code: on Linux an exit of 14 comes back as 3584
    // (14 * 256) and has to be unpacked.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The exit status and what went to standard error.
Result RunGetForErrors(const std::string& arguments, const TempFolder& folder) {
    // Each call overwrites err.txt in the given folder, so the text returned belongs to the latest
    // run alone.
    const std::string command = std::string(ORVALIS_GET) + " " + arguments + " >/dev/null 2>" + folder.File("err.txt");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("err.txt")};
}

// GoogleTest builds a new fixture object for each test, so folder_ is not shared between tests.
// Rows within one test do share it, and files left by one row are there for the next.
class OrvalisGet : public SuiteServer<HttpServerFixture> {
protected:
    TempFolder folder_;
};

// Pins the exit codes scripts can rely on: 0 done, 2 bad command line, 14 a refusing reply, 15
// nothing answers, 16 the output cannot be written, 21 a URL it does not fetch. The rows run in
// order over the same out.bin.
TEST_F(OrvalisGet, ExitStatusesAndFiles) {
    const std::string out = folder_.File("out.bin");
    struct Case {
        std::string args;
        int status;
        // Empty means that only the status is checked, as in the --no-redirect row, which ends
        // with 0 but claims nothing about the file.
        std::string file;  // expected contents of out.bin, when checked
    };
    const std::string small = server_->FileBytes("small.bin");
    const Case cases[] = {
        {server_->Url("/medium.bin") + " --packet-size 10000 -o " + out, 0, server_->FileBytes("medium.bin")},
        {server_->Url("/small.bin") + " -o " + out + " --max-download 1000", 0, small.substr(0, 1000)},
        {server_->Url("/medium.bin") + " --packet-size 2000000000 -o " + out, 0, server_->FileBytes("medium.bin")},
        {server_->Url("/small.bin") + " --packet-size 1 -o " + out, 0, small},
        {server_->Url("/redirect302") + " -o " + out, 0, small},
        {server_->Url("/private/small.bin") + " -o " + out + " --user '" + HttpServerFixture::kUser + ":" +
             HttpServerFixture::kPassword + "'", 0, small},
        {server_->Url("/missing") + " -o " + out, 14, ""},
        {server_->Url("/redirect302") + " --no-redirect -o " + out, 0, ""},
        {"ftp://127.0.0.1/x -o " + out, 21, ""},
        {"http://127.0.0.1:1/x -o " + out, 15, ""},
        {server_->Url("/small.bin") + " -o /nonexistent-folder/x", 16, ""},
        {"--bogus", 2, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        EXPECT_EQ(k.status, RunGet(k.args).status);
        if (!k.file.empty()) {
            EXPECT_TRUE(SameBytes(k.file, folder_.Read("out.bin")));
        }
    }
}

// Each row pairs a status with a fragment that must occur somewhere in standard error, so wording
// around the fragment may change freely. It adds 17 for an unreachable proxy and 22 for a failed
// TLS handshake to the codes above.
TEST_F(OrvalisGet, EveryFailureSaysWhyInPlainWords) {
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Port 99999 is past the highest port, 65535, so that URL is refused as unfetchable instead of
    // being tried. /dev/full opens normally but fails each write with "no space left", which gives
    // the disk-full case without filling a disk.
    const Case cases[] = {
        {"ftp://127.0.0.1/x", 21, "http:// and https:// URLs"},
        // The download manager's tooltip gives the same words for these.
        {"htp://bad/f.zip", 21, orvalis::download::kUnfetchableUrlReason},
        {"http://127.0.0.1:99999/f.zip", 21, orvalis::download::kUnfetchableUrlReason},
        {"'plain words'", 21, orvalis::download::kUnfetchableUrlReason},
        // The https address names this plain server's port: the TLS handshake fails there, and
        // nothing of the request goes out in the clear.
        {server_->Url("/dir/https"), 22, "No secure connection to 127.0.0.1"},
        {server_->Url("/small.bin") + " -o /dev/full", 16, "The disk is full"},
        {server_->Url("/small.bin") + " -o /nonexistent-folder/x", 16, "No such file or directory"},
        {server_->Url("/missing"), 14, "HTTP 404"},
        {"http://127.0.0.1:1/x", 15, "Nothing answers at 127.0.0.1:1"},
        {"http://127.0.0.1:1/x --proxy socks5://127.0.0.1:1", 17, "proxy at 127.0.0.1:1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        // Rows without an output file get --memory, since the tool would otherwise make a
        // temporary file; the standard output goes to /dev/null anyway.
        const Result r = RunGetForErrors(k.args + (k.args.find(" -o ") == std::string::npos ? " --memory" : ""), folder_);
        EXPECT_EQ(k.status, r.status);
        EXPECT_NE(std::string::npos, r.out.find(k.says)) << r.out;
    }
}

TEST_F(OrvalisGet, AFileIsLeftAloneUntilAReplyReplacesIt) {
    // Nothing answers: the file the user named keeps what it held.
    folder_.Write("k", "keep me");
    // Opening the output for writing before a reply came would already have emptied the file.
    EXPECT_EQ(15, RunGet("http://127.0.0.1:1/x -o " + folder_.File("k")).status);
    EXPECT_EQ("keep me", folder_.Read("k"));
    // A finished file resumed at its end (nginx: 416), and at the top of the offset range.
    const std::string whole = server_->FileBytes("small.bin");
    folder_.Write("done.bin", whole);
    // The second offset is the largest signed 64-bit value, where adding even 1 would overflow.
    // done.bin is written once, before the loop, so the second round starts from what the first
    // one left.
    for (const std::string& from : {std::to_string(whole.size()), std::string("9223372036854775807")}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(14, RunGet(server_->Url("/small.bin") + " --resume-from " + from + " -o " + folder_.File("done.bin")).status);
        EXPECT_TRUE(SameBytes(whole, folder_.Read("done.bin")));
    }
}

// The peer promises 100 bytes, sends the 4 of "some" and then keeps the connection open, so
// neither a complete body nor a close can end the transfer; only the idle limit can.
TEST_F(OrvalisGet, IdleTimeoutEndsAStalledDownload) {
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nsome"), P::WaitForClose(),
                        P::Close()}});
    const gint64 start = g_get_monotonic_time();
    const Result r = RunGetForErrors(peer.Url("/stall") + " --memory --idle-timeout 1", folder_);
    // The monotonic clock counts microseconds and ignores changes to the wall clock. The 10 second
    // bound leaves a slow machine ample room over the 1 second limit.
    const double seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    EXPECT_EQ(10, r.status);
    EXPECT_NE(std::string::npos, r.out.find("No data arrived for 1 seconds")) << r.out;
    EXPECT_LT(seconds, 10.0);
}

// The offset equals the length of the part on disk. The bytes match only if the rest is added
// behind the first 5000; starting the file afresh or repeating the beginning would both show.
TEST_F(OrvalisGet, ResumeCompletesAPartialFile) {
    const std::string whole = server_->FileBytes("small.bin");
    folder_.Write("part.bin", whole.substr(0, 5000));
    EXPECT_EQ(0, RunGet(server_->Url("/small.bin") + " --resume-from 5000 -o " + folder_.File("part.bin")).status);
    EXPECT_TRUE(SameBytes(whole, folder_.Read("part.bin")));
}

// Standard output has to carry the body and nothing else, as a status line or file name mixed in
// would break the comparison.
TEST_F(OrvalisGet, MemoryAndStreamWriteToStandardOutput) {
    for (const char* mode : {"--memory", "--stream"}) {
        SCOPED_TRACE(mode);
        const Result r = RunGet(server_->Url("/small.bin") + " " + mode);
        EXPECT_EQ(0, r.status);
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), r.out));
    }
}

// The first line of standard output is the file's name. On success the tool leaves the file in
// place for its caller, so the test removes it itself.
TEST_F(OrvalisGet, WithoutAnOutputFileItNamesTheTemporaryFile) {
    const Result r = RunGet(server_->Url("/tiny.txt"));
    EXPECT_EQ(0, r.status);
    ASSERT_FALSE(r.out.empty());
    const std::string name = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(".tmp", name.substr(name.size() - 4));
    EXPECT_TRUE(SameBytes(server_->FileBytes("tiny.txt"), ReadFile(name)));
    std::remove(name.c_str());
}

TEST_F(OrvalisGet, ARefusedReplyLeavesNoErrorPageUnderTheName) {
    PythonFileServer python;
    struct Case {
        std::string url;
        std::string status;
    };
    // The message repeats the server's own reason phrase: for the same 404, nginx says "Not Found"
    // and Python "File not found".
    const Case cases[] = {
        {server_->Url("/missing.zip"), "HTTP 404 Not Found"},
        {server_->Url("/broken.zip"), "HTTP 500 Internal Server Error"},
        {python.Url("/missing.zip"), "HTTP 404 File not found"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        // A file of that name that was there before keeps its bytes; one the download made goes.
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(existed ? "over an existing file" : "no file before");
            // The round with an existing file leaves got.zip behind, so without this the next
            // URL's "no file before" round would start with one.
            std::remove(folder_.File("got.zip").c_str());
            if (existed) folder_.Write("got.zip", "kept as it was");
            const Result r = RunGetForErrors(k.url + " -o " + folder_.File("got.zip"), folder_);
            EXPECT_EQ(14, r.status);
            EXPECT_NE(std::string::npos, r.out.find("The server answered " + k.status + " instead of the file.")) << r.out;
            EXPECT_EQ(existed, folder_.Exists("got.zip"));
            if (existed) {
                EXPECT_EQ("kept as it was", folder_.Read("got.zip"));
            }
        }
        // Without -o the temporary file it named goes too.
        const Result r = RunGet(k.url);
        EXPECT_EQ(14, r.status);
        const std::string name = r.out.substr(0, r.out.find('\n'));
        // Without a name the check below would prove nothing, because access also fails on an
        // empty path.
        ASSERT_FALSE(name.empty());
        EXPECT_NE(0, ::access(name.c_str(), F_OK)) << name;
    }
}

// The URL carries an escaped blank, a query and a fragment, yet must deliver the file stored as "a
// file.zip", with the same bytes on every route.
TEST_F(OrvalisGet, APythonFileServerGivesTheFileDirectlyAndThroughSocks) {
    PythonFileServer python;
    ProxyServers proxies;
    const std::string bytes = TestBytes(400000, 43);
    python.WriteFile("a file.zip", bytes);
    const std::string url = python.Url("/a%20file.zip?v=2#section");
    struct Case {
        const char* name;
        std::optional<ProxyServer> proxy;
        const char* scheme;
    };
    // A row without a proxy goes direct and never uses its scheme. The two Dante rows differ in
    // the scheme passed to --proxy.
    for (const Case& c : {Case{"direct", std::nullopt, ""}, Case{"microsocks", ProxyServer::Microsocks, "socks5"},
                          Case{"dante SOCKS4", ProxyServer::Dante, "socks4"},
                          Case{"dante SOCKS5, remote DNS", ProxyServer::Dante, "socks5h"}}) {
        SCOPED_TRACE(c.name);
        std::string proxy;
        if (c.proxy) {
            const int port = proxies.Start(*c.proxy);
            // Port 0 means that the proxy did not start; the test stops there and shows the
            // proxy's log.
            ASSERT_NE(0, port) << proxies.Log(*c.proxy);
            proxy = std::string(" --proxy ") + c.scheme + "://127.0.0.1:" + std::to_string(port);
        }
        // A copy left by the previous route would otherwise let a failed download pass the byte
        // comparison.
        std::remove(folder_.File("got.zip").c_str());
        const Result r = RunGetForErrors("'" + url + "' -o " + folder_.File("got.zip") + proxy, folder_);
        EXPECT_EQ(0, r.status) << r.out << python.Log();
        EXPECT_TRUE(SameBytes(bytes, folder_.Read("got.zip")));
    }
}

}  // namespace
}  // namespace orvalis::testing
