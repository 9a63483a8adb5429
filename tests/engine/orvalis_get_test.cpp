// orvalis-get end to end against nginx: the file, the exit statuses, the temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "engine/partial_download.h"
#include "support/child_process.h"

#include "engine/url_parse.h"
#include "support/http_server_fixture.h"
#include "support/proxy_servers.h"
#include "support/python_file_server.h"
#include "support/scripted_peer.h"
#include "support/suite_server.h"
#include "support/temp_folder.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using P = ScriptedPeer;

// Shared by the runners below: out holds standard output when RunGet filled it and standard error
// when RunGetForErrors did. A status of -1 means that no exit status could be had, so it never
// equals one that a case expects.
struct Result {
    int status;
    std::string out;
};

// Run in `folder` when one is given (where a download without -o goes).
Result RunGet(const std::string& arguments, const std::string& folder = "") {
    // The line is read by a shell, so a caller has to quote arguments holding blanks or characters
    // such as "?" itself. Standard error is dropped, which leaves out with nothing but what the
    // tool prints on standard output.
    std::string command = std::string(ORVALIS_GET) + " " + arguments + " 2>/dev/null";
    // With "&&" a failed cd ends the command with the shell's own non-zero status, and the
    // download does not run in the wrong folder.
    if (!folder.empty()) command = "cd '" + folder + "' && " + command;
    Result r{-1, ""};
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    // Output is read in blocks and appended by count, so zero bytes in a binary body survive.
    // Reading goes on to the end of the pipe before pclose, otherwise a tool with more to write
    // could be cut off.
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    // pclose gives a wait status, not an exit status: the exit code has to be taken out of it, and
    // only when the shell ended by itself.
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The exit status and what went to standard error.
Result RunGetForErrors(const std::string& arguments, const TempFolder& folder) {
    // Each run writes err.txt afresh inside the test's folder and leaves it there, so a test that
    // lists the folder has to leave that name out.
    const std::string command = std::string(ORVALIS_GET) + " " + arguments + " >/dev/null 2>" + folder.File("err.txt");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("err.txt")};
}

Result RunGetIn(const TempFolder& folder, const std::string& arguments) { return RunGet(arguments, folder.Path()); }

// Where a download into `file` is written until it has succeeded.
std::string Part(const std::string& file) {
    // Without a slash rfind gives npos, and npos + 1 wraps round to 0: the folder part is then
    // empty and the name is the whole string. "/t/out.bin" becomes "/t/.out.bin.orvalis-part", and
    // "out.bin" becomes ".out.bin.orvalis-part".
    const std::size_t slash = file.rfind('/');
    return file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".orvalis-part";
}

// Polls `done` until it holds or `timeoutMs` passed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    // The steady clock keeps a change of the system time from stretching or cutting the wait. The
    // condition is tested before the clock on each round, so it is tried at least once, and once
    // more after the last sleep.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int64_t SizeOf(const std::string& path) {
    // The error_code overload turns a missing file into -1 instead of an exception. As -1 is below
    // every real size, a wait for "more than N bytes" simply goes on until the file appears.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// GoogleTest builds a new fixture object for each test, so folder_ is constructed anew each time
// and files that one test leaves are not looked at by the next.
class OrvalisGet : public SuiteServer<HttpServerFixture> {
protected:
    TempFolder folder_;

    // orvalis-get URL -o FILE, killed (SIGKILL, nothing of it runs on) once FILE holds more
    // than `atLeast` bytes. Gives what FILE holds then.
    int64_t DownloadAndKill(const std::string& url, const std::string& file, int64_t atLeast) {
        // RunGet returns only after the tool has ended, so a download that is to be killed midway
        // is started here by pid instead.
        const pid_t pid = StartInSession({ORVALIS_GET, url, "-o", file}, "/dev/null");
        EXPECT_GT(pid, 0);
        // The record beside the part is written just after the first bytes: a first read that
        // already brings `atLeast` bytes (a loaded machine reads the slow server's backlog at
        // once) must not be killed before it, or there is nothing to continue.
        const std::string part = Part(file);
        // The record's name is built from the part's name in the same way as the part's from the
        // file's, which doubles the leading dot: killed.bin has the part .killed.bin.orvalis-part
        // and the record ..killed.bin.orvalis-part.orvalis-partial.
        const std::string record = part.substr(0, part.rfind('/') + 1) + "." + part.substr(part.rfind('/') + 1) +
                                   ".orvalis-partial";
        // EXPECT rather than ASSERT: ASSERT needs a function returning void, and after a timeout
        // the process still has to be killed.
        EXPECT_TRUE(WaitFor([&] { return SizeOf(part) > atLeast && std::filesystem::exists(record); }));
        ::kill(pid, SIGKILL);
        // The size is read after the process is gone, so it can no longer grow and the caller can
        // compute the expected resume offset from it.
        EXPECT_TRUE(WaitFor([&] { return HasExited(pid); }));
        return SizeOf(Part(file));
    }
};

// The cases share one out.bin and run in order, each over what the one before left. The 1000-byte
// case follows a whole medium.bin, so its comparison would also catch a tail of the older, longer
// content.
TEST_F(OrvalisGet, ExitStatusesAndFiles) {
    const std::string out = folder_.File("out.bin");
    struct Case {
        std::string args;
        int status;
        std::string file;  // expected contents of out.bin, when checked
    };
    const std::string small = server_->FileBytes("small.bin");
    // Packet sizes of 1 and 2000000000 must give the same bytes as a usual one: the size changes
    // how the data is read, not the result. A download stopped by --max-download counts as a
    // success, with status 0.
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
        // An empty expectation means that the contents are not compared, as after the failures and
        // after --no-redirect, where status 0 is all that is asked.
        if (!k.file.empty()) {
            EXPECT_TRUE(SameBytes(k.file, folder_.Read("out.bin")));
        }
    }
}

TEST_F(OrvalisGet, EveryFailureSaysWhyInPlainWords) {
    struct Case {
        std::string args;
        int status;
        // A fragment looked for anywhere in standard error, so the text around it may change
        // without breaking the case.
        std::string says;
    };
    // Exit statuses group the causes: 21 for an address that cannot be fetched, also when a
    // redirect leads to it, 22 for a failed secure connection, 16 for the output file, 14 for a
    // reply that is no use, 15 for no connection and 17 for the proxy.
    const Case cases[] = {
        {"ftp://127.0.0.1/x", 21, "http:// and https:// URLs"},
        // The download manager's tooltip gives the same words for these.
        {"htp://bad/f.zip", 21, orvalis::engine::kUnfetchableUrlReason},
        {"http://127.0.0.1:99999/f.zip", 21, orvalis::engine::kUnfetchableUrlReason},
        {"'plain words'", 21, orvalis::engine::kUnfetchableUrlReason},
        {server_->Url("/to-ftp"), 21, orvalis::engine::kUnfetchableRedirectReason},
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
        // A case that names no output gets --memory. Without it the tool would save under a name
        // taken from the address, in whatever folder the tests run in.
        const Result r = RunGetForErrors(k.args + (k.args.find(" -o ") == std::string::npos ? " --memory" : ""), folder_);
        EXPECT_EQ(k.status, r.status);
        EXPECT_NE(std::string::npos, r.out.find(k.says)) << r.out;
    }
}

// Each failure names its cause; none falls back to a text that describes another case.
TEST_F(OrvalisGet, EachFailureHasATextOfItsOwn) {
    // The Location header of the reply names this same path, so each redirect followed leads to
    // the next one and only the tool's own limit ends the round.
    const std::string loopPath = "/loop";
    ScriptedPeer loop({{P::ReadRequest(), P::Send("HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n"), P::Close()}});
    // The blank line that ends a header never comes. A filler line is 20 bytes, so the 64 KiB
    // limit is reached after about 3276 of them; without a limit the tool would read on for as
    // long as the peer sends.
    ScriptedPeer endless({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\n"), P::SendForever("X-Filler: aaaaaaaa\r\n")}});
    // These two fail at different points of the status line: this one does not start with HTTP at
    // all, while noCode starts properly but has letters where the status number belongs.
    ScriptedPeer garbage({{P::ReadRequest(), P::Send("not http\r\n\r\nwhatever"), P::Close()}});
    ScriptedPeer noCode({{P::ReadRequest(), P::Send("HTTP/1.0 abc def\r\n\r\nwhatever"), P::Close()}});
    ScriptedPeer letters({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n"), P::Close()}});
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Whole sentences are expected here, unlike the fragments of the test above, so rewording a
    // message in the tool means changing it here too.
    const Case cases[] = {
        {server_->Url("/to-ftp"), 21,
         "Failed (11): The address cannot be downloaded: only http:// and https:// addresses are supported."},
        {loop.Url(loopPath), 14, "The server redirected more than 20 times: the redirects go round in a loop."},
        {endless.Url("/h"), 14, "The reply's header runs past 64 KiB without ending: it is not an HTTP reply."},
        {garbage.Url("/g"), 14, "The reply is not an HTTP reply."},
        {noCode.Url("/g"), 14, "The reply is not an HTTP reply."},
        {letters.Url("/l"), 14, "The reply cannot be used: its Content-Length is not a number: \"abc\"."},
        {server_->Url("/small.bin") + " -o " + folder_.File("no-such-folder/x"), 16, "No such file or directory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        const Result r = RunGetForErrors(k.args + (k.args.find(" -o ") == std::string::npos ? " --memory" : ""), folder_);
        EXPECT_EQ(k.status, r.status);
        EXPECT_NE(std::string::npos, r.out.find(k.says)) << r.out;
        // Neither the catch-all text nor the wording kept for a server's refusal, "The server
        // answered ... instead of the file.", may stand in for these causes, even next to the
        // right message.
        EXPECT_EQ(std::string::npos, r.out.find("Unknown Error!")) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("instead of the file")) << r.out;
    }
}

TEST_F(OrvalisGet, AFileIsLeftAloneUntilAReplyReplacesIt) {
    // Nothing answers: the file the user named keeps what it held.
    folder_.Write("k", "keep me");
    EXPECT_EQ(15, RunGet("http://127.0.0.1:1/x -o " + folder_.File("k")).status);
    EXPECT_EQ("keep me", folder_.Read("k"));
    // A finished file resumed at its end (nginx: 416), and at the top of the offset range.
    const std::string whole = server_->FileBytes("small.bin");
    folder_.Write("done.bin", whole);
    // The first offset is one past the last byte: a file of N bytes ends at N - 1, so nothing is
    // left to send. The second is 2^63 - 1, the largest signed 64-bit value, where adding any
    // length would overflow.
    for (const std::string& from : {std::to_string(whole.size()), std::string("9223372036854775807")}) {
        SCOPED_TRACE(from);
        // The output file here is already complete, and the failed resume must neither truncate it
        // nor add the server's error body to its end.
        EXPECT_EQ(14, RunGet(server_->Url("/small.bin") + " --resume-from " + from + " -o " + folder_.File("done.bin")).status);
        EXPECT_TRUE(SameBytes(whole, folder_.Read("done.bin")));
    }
}

TEST_F(OrvalisGet, IdleTimeoutEndsAStalledDownload) {
    // Four of the promised 100 bytes arrive and then the peer stays silent with the connection
    // open. No end of stream comes to the tool's help, so the idle timeout has to end the
    // download.
    ScriptedPeer peer({{P::ReadRequest(), P::Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nsome"), P::WaitForClose(),
                        P::Close()}});
    const gint64 start = g_get_monotonic_time();
    const Result r = RunGetForErrors(peer.Url("/stall") + " --memory --idle-timeout 1", folder_);
    // The GLib clock counts microseconds, hence the division by 1e6.
    const double seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    EXPECT_EQ(10, r.status);
    EXPECT_NE(std::string::npos, r.out.find("No data arrived for 1 seconds")) << r.out;
    // The bound is far above the one second asked for, to allow for a loaded machine, yet low
    // enough to show that the option took effect.
    EXPECT_LT(seconds, 10.0);
}

TEST_F(OrvalisGet, ResumeCompletesAPartialFile) {
    const std::string whole = server_->FileBytes("small.bin");
    // The file holds exactly as many bytes as the offset given below, so what arrives from byte
    // 5000 on joins it without a gap or an overlap.
    folder_.Write("part.bin", whole.substr(0, 5000));
    EXPECT_EQ(0, RunGet(server_->Url("/small.bin") + " --resume-from 5000 -o " + folder_.File("part.bin")).status);
    EXPECT_TRUE(SameBytes(whole, folder_.Read("part.bin")));
}

// RunGet drops standard error, so the comparison proves that the body alone goes to standard
// output: a message mixed into it would make the bytes differ.
TEST_F(OrvalisGet, MemoryAndStreamWriteToStandardOutput) {
    for (const char* mode : {"--memory", "--stream"}) {
        SCOPED_TRACE(mode);
        const Result r = RunGet(server_->Url("/small.bin") + " " + mode);
        EXPECT_EQ(0, r.status);
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), r.out));
    }
}

// -o FILE with a memory or stream download: FILE gets the body only when the download has
// succeeded; a failed one leaves what FILE held (or no FILE), and no temporary file behind.
// A device such as /dev/null is written directly and stays what it is.
TEST_F(OrvalisGet, MemoryAndStreamReplaceTheOutputFileOnlyOnSuccess) {
    const std::string whole = server_->FileBytes("small.bin");
    struct Case {
        std::string url;
        int status;
    };
    const Case cases[] = {{server_->Url("/small.bin"), 0}, {server_->Url("/missing.zip"), 14}, {"http://127.0.0.1:1/x", 15}};
    for (const char* mode : {"--memory", "--stream"}) {
        for (const Case& k : cases) {
            // Every mode and address is tried both with and without an earlier file, since "left
            // as it was" means kept contents in one case and no file in the other.
            for (const bool existed : {false, true}) {
                SCOPED_TRACE(std::string(mode) + " " + k.url + (existed ? " over an existing file" : ""));
                // The rounds share a name, so the file of the round before has to go first;
                // otherwise the "no file before" rounds would start with one.
                std::remove(folder_.File("out.bin").c_str());
                if (existed) {
                    // The earlier file gets mode 0640 as well, so that a success can be checked
                    // for keeping the permissions when the contents are replaced.
                    folder_.Write("out.bin", "kept as it was");
                    ::chmod(folder_.File("out.bin").c_str(), 0640);
                }
                const Result r = RunGetForErrors(k.url + " " + mode + " -o " + folder_.File("out.bin"), folder_);
                EXPECT_EQ(k.status, r.status) << r.out;
                if (k.status == 0) {
                    EXPECT_TRUE(SameBytes(whole, folder_.Read("out.bin")));
                    struct stat st {};
                    ASSERT_EQ(0, ::stat(folder_.File("out.bin").c_str(), &st));
                    if (existed) {
                        // The mask removes the file type and leaves the permission bits: a regular
                        // file's 0100640 becomes 0640. A new file's mode is not checked, as it
                        // depends on the umask.
                        EXPECT_EQ(0640u, st.st_mode & 07777);
                    }
                } else if (existed) {
                    EXPECT_EQ("kept as it was", folder_.Read("out.bin"));
                } else {
                    EXPECT_FALSE(folder_.Exists("out.bin"));
                }
                // The folder is listed in full instead of asking for known names, so a leftover
                // temporary file is caught whatever it is called. The exception is err.txt, which
                // the runner itself puts there.
                std::vector<std::string> names;
                for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
                    if (entry.path().filename() != "err.txt") names.push_back(entry.path().filename().string());
                // The expected list is built by count: one "out.bin" when the file exists,
                // otherwise an empty list.
                EXPECT_EQ(std::vector<std::string>(folder_.Exists("out.bin") ? 1 : 0, "out.bin"), names);
            }
        }
        SCOPED_TRACE(mode);
        EXPECT_EQ(0, RunGet(server_->Url("/small.bin") + " " + mode + " -o /dev/null").status);
        struct stat st {};
        // Had the tool renamed a temporary file over /dev/null, a regular file would now be in its
        // place and S_ISCHR would be false.
        ASSERT_EQ(0, ::stat("/dev/null", &st));
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// RunGetIn starts the tool inside folder_, because a download without -o goes to the current
// folder and has to meet the user's tiny.txt there.
TEST_F(OrvalisGet, WithoutAnOutputFileItSavesUnderTheAddresssNameNeverOverAFile) {
    const std::string tiny = server_->FileBytes("tiny.txt");
    folder_.Write("tiny.txt", "the user's own");
    struct Case {
        std::string url;
        std::string name;  // printed, and where the file is
    };
    // The order matters: tiny.txt is taken from the start, and each case takes the next free
    // number, so .1, .2 and .3 follow one another. The query and the fragment of the first address
    // are not part of the name.
    const Case cases[] = {
        {server_->Url("/tiny.txt?v=1#top"), "tiny.txt.1"},
        {server_->Url("/tiny.txt"), "tiny.txt.2"},
        // No scheme: http:// is meant.
        {server_->Url("/tiny.txt").substr(7), "tiny.txt.3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        // The single quotes keep the shell from treating the "?" in the address as a file name
        // pattern.
        const Result r = RunGetIn(folder_, "'" + k.url + "'");
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(k.name + "\n", r.out);
        EXPECT_TRUE(SameBytes(tiny, folder_.Read(k.name)));
    }
    EXPECT_EQ("the user's own", folder_.Read("tiny.txt"));
    // The path "/" has no last part to take a name from, so index.html is used.
    const Result root = RunGetIn(folder_, server_->Url("/"));
    EXPECT_EQ("index.html\n", root.out);
}

// -o FILE replaces FILE only with a whole download: a server that stops, an interrupted
// download and a refused reply all leave what FILE held, and the part stays for --continue.
TEST_F(OrvalisGet, AFailedOrInterruptedDownloadLeavesTheFileAsItWas) {
    const std::string body = TestBytes(1000, 57);
    // The reply promises 1000 bytes and the connection closes after 400. Content-Length is what
    // lets the tool tell this from a finished download.
    ScriptedPeer cut({{P::ReadRequest(),
                       P::Send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 1000\r\n\r\n" + body.substr(0, 400)),
                       P::Close()}});
    const std::string notes = folder_.File("notes.txt");
    folder_.Write("notes.txt", "my notes");
    const Result stopped = RunGetForErrors(cut.Url("/notes.txt") + " -o " + notes, folder_);
    EXPECT_EQ(10, stopped.status);
    EXPECT_EQ("my notes", folder_.Read("notes.txt"));
    // The 400 bytes that did arrive are in the part, not in notes.txt.
    EXPECT_EQ(400, SizeOf(Part(notes)));
    EXPECT_NE(std::string::npos, stopped.out.find("The part downloaded so far is kept in " + Part(notes))) << stopped.out;

    // Interrupted (SIGINT) in the middle of a slow download.
    const std::string bytes = TestBytes(160000, 58);
    server_->ServeFile("slowly.bin", bytes, 1700000000);
    // The slow address keeps the download running long enough to be interrupted, and the same
    // output file is used again, with the 400-byte part of the first run still beside it.
    const pid_t pid = StartInSession({ORVALIS_GET, server_->Url("/slow/slowly.bin"), "-o", notes}, "/dev/null");
    ASSERT_GT(pid, 0);
    // The threshold lies well above those 400 bytes, so the older part cannot satisfy the wait:
    // more than 20000 bytes must come from this download.
    EXPECT_TRUE(WaitFor([&] { return SizeOf(Part(notes)) > 20000; }));
    ::kill(pid, SIGINT);
    EXPECT_TRUE(WaitFor([&] { return HasExited(pid); }));
    EXPECT_EQ("my notes", folder_.Read("notes.txt"));
    // And then continued to the end: now the file is replaced, whole.
    EXPECT_EQ(0, RunGet(server_->Url("/slow/slowly.bin") + " --continue -o " + notes).status);
    EXPECT_TRUE(SameBytes(bytes, folder_.Read("notes.txt")));
    // Success uses the part up; one left behind would be taken for an unfinished download.
    EXPECT_FALSE(folder_.Exists(".notes.txt.orvalis-part"));
}

// What is not a regular file is written through, never replaced: a device keeps being the
// device, and a symbolic link stays a link to the file it leads to, which takes the download.
TEST_F(OrvalisGet, ADeviceOrALinkIsWrittenThroughNotReplaced) {
    EXPECT_EQ(0, RunGet(server_->Url("/small.bin") + " -o /dev/null").status);
    struct stat st {};
    // lstat does not follow links, so a symbolic link put in the place of the device would be
    // noticed too.
    ASSERT_EQ(0, ::lstat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // This is the name that Part gives for /dev/null. Writing straight to the device needs no such
    // file, and none may be left in /dev.
    EXPECT_FALSE(std::filesystem::exists("/dev/.null.orvalis-part"));

    folder_.Write("real.bin", "old bytes");
    std::filesystem::create_symlink(folder_.File("real.bin"), folder_.File("link.bin"));
    EXPECT_EQ(0, RunGet(server_->Url("/small.bin") + " -o " + folder_.File("link.bin")).status);
    // Both checks are needed: the link must still be a link, and the new bytes must be in the file
    // it leads to. Renaming a finished part over link.bin would fail both.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.File("link.bin")));
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("real.bin")));
}

// The tool runs inside folder_ so that a file literally named "-", made by mistake, would be found
// there.
TEST_F(OrvalisGet, DashAsTheOutputIsStandardOutput) {
    const Result r = RunGetIn(folder_, server_->Url("/small.bin") + " -o -");
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), r.out));
    EXPECT_FALSE(folder_.Exists("-"));
}

TEST_F(OrvalisGet, ALoginInTheAddressIsUsedAsUser) {
    // The password holds a blank and a "!": escaped in the address as a browser would.
    const std::string url = server_->Url("/private/small.bin");
    const std::string withLogin = "http://" + std::string(HttpServerFixture::kUser) + ":se%20cret%2142@" + url.substr(7);
    const Result r = RunGetForErrors("'" + withLogin + "' -o " + folder_.File("got.bin"), folder_);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("got.bin")));
    // Without it the server refuses.
    EXPECT_EQ(14, RunGet(url + " --memory").status);
}

TEST_F(OrvalisGet, AnHttpProxyTakesItsLoginInTheProxyAddress) {
    ProxyServers proxies;
    const int port = proxies.Start(ProxyServer::TinyproxyAuth);
    // A port of 0 means that the proxy did not start. Going on would only give misleading
    // connection errors, so the test stops here and shows the proxy's log.
    ASSERT_NE(0, port) << proxies.Log(ProxyServer::TinyproxyAuth);
    const std::string proxy = "http://" + std::string(ProxyServers::kProxyUser) + ":" + ProxyServers::kProxyPass +
                              "@127.0.0.1:" + std::to_string(port);
    const Result r = RunGetForErrors(server_->Url("/small.bin") + " --proxy " + proxy + " -o " + folder_.File("p.bin"), folder_);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("p.bin")));
    EXPECT_EQ(std::string::npos, r.out.find(ProxyServers::kProxyPass)) << "the password is never printed";
    // The same proxy without a login answers 407, Proxy Authentication Required. The proxy was
    // reached and did reply, so the status is 14, as for other refusals, and not 17 as for a proxy
    // that does not answer.
    const Result refused = RunGetForErrors(server_->Url("/small.bin") + " --memory --proxy http://127.0.0.1:" +
                                               std::to_string(port), folder_);
    EXPECT_EQ(14, refused.status);
    EXPECT_NE(std::string::npos, refused.out.find("407")) << refused.out;
}

TEST_F(OrvalisGet, HelpGivesALineForEveryOption) {
    const Result r = RunGet("--help");
    EXPECT_EQ(0, r.status);
    // Each option is looked for as a line's start, two blanks, the option and one more blank. A
    // mention in the middle of another line does not count, nor does a longer option that begins
    // with the same letters.
    for (const char* option : {"-o FILE", "--continue", "--resume-from N", "--max-download N", "--no-redirect",
                               "--user USER:PASS", "--packet-size N", "--memory", "--stream", "--cacert FILE",
                               "--idle-timeout SECONDS", "--proxy URL", "--help", "--version"})
        EXPECT_NE(std::string::npos, r.out.find("\n  " + std::string(option) + " ")) << option;
}

TEST_F(OrvalisGet, ARefusedReplyLeavesNoErrorPageUnderTheName) {
    // The second server words its 404 differently, "File not found" instead of "Not Found", which
    // shows that the message repeats the reply's own reason and not a fixed table.
    PythonFileServer python;
    struct Case {
        std::string url;
        std::string status;
    };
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
            // The pass before may have left got.zip, and the "no file before" pass needs it gone.
            std::remove(folder_.File("got.zip").c_str());
            if (existed) folder_.Write("got.zip", "kept as it was");
            const Result r = RunGetForErrors(k.url + " -o " + folder_.File("got.zip"), folder_);
            EXPECT_EQ(14, r.status);
            EXPECT_NE(std::string::npos, r.out.find("The server answered " + k.status + " instead of the file.")) << r.out;
            // The file is there afterwards exactly when it was there before: the refusal neither
            // creates nor removes it.
            EXPECT_EQ(existed, folder_.Exists("got.zip"));
            if (existed) {
                EXPECT_EQ("kept as it was", folder_.Read("got.zip"));
            }
        }
        // Without -o nothing is left under the name it chose.
        const Result r = RunGetIn(folder_, k.url);
        EXPECT_EQ(14, r.status);
        // The chosen name is printed on the first line even though the download fails, and that is
        // how the test learns which files to look for.
        const std::string name = r.out.substr(0, r.out.find('\n'));
        // With an empty name the two checks below would ask about no real file and so prove
        // nothing.
        ASSERT_FALSE(name.empty());
        EXPECT_FALSE(folder_.Exists(name)) << name;
        EXPECT_FALSE(folder_.Exists("." + name + ".orvalis-part")) << name;
    }
}

TEST_F(OrvalisGet, APythonFileServerGivesTheFileDirectlyAndThroughSocks) {
    PythonFileServer python;
    ProxyServers proxies;
    const std::string bytes = TestBytes(400000, 43);
    // The blank in the name has to be escaped as %20 in the address, and the query and fragment
    // added there must not keep the server from finding the file.
    python.WriteFile("a file.zip", bytes);
    const std::string url = python.Url("/a%20file.zip?v=2#section");
    struct Case {
        const char* name;
        std::optional<ProxyServer> proxy;
        const char* scheme;
    };
    // Every route must give the same bytes. With socks5h the host name is handed to the proxy to
    // resolve, while the direct case has no proxy and so leaves the scheme unused.
    for (const Case& c : {Case{"direct", std::nullopt, ""}, Case{"microsocks", ProxyServer::Microsocks, "socks5"},
                          Case{"dante SOCKS4", ProxyServer::Dante, "socks4"},
                          Case{"dante SOCKS5, remote DNS", ProxyServer::Dante, "socks5h"}}) {
        SCOPED_TRACE(c.name);
        std::string proxy;
        if (c.proxy) {
            const int port = proxies.Start(*c.proxy);
            ASSERT_NE(0, port) << proxies.Log(*c.proxy);
            proxy = std::string(" --proxy ") + c.scheme + "://127.0.0.1:" + std::to_string(port);
        }
        // Without this a failed download could pass on the file that the route before it left.
        std::remove(folder_.File("got.zip").c_str());
        const Result r = RunGetForErrors("'" + url + "' -o " + folder_.File("got.zip") + proxy, folder_);
        EXPECT_EQ(0, r.status) << r.out << python.Log();
        EXPECT_TRUE(SameBytes(bytes, folder_.Read("got.zip")));
    }
}

TEST_F(OrvalisGet, ContinueAfterTheProcessWasKilledFetchesOnlyTheRest) {
    const std::string bytes = TestBytes(160000, 51);
    server_->ServeFile("killed.bin", bytes, 1700000000);
    const std::string url = server_->Url("/slow/killed.bin");
    const std::string file = folder_.File("killed.bin");
    const int64_t kept = DownloadAndKill(url, file, 40000);
    // The kill must have come before the last byte; with a complete part there would be no rest to
    // ask for and the checks below would mean nothing.
    ASSERT_LT(kept, static_cast<int64_t>(bytes.size()));
    // The part and its record lie beside the file, which is not there until it is whole.
    EXPECT_TRUE(folder_.Exists(".killed.bin.orvalis-part"));
    EXPECT_TRUE(folder_.Exists("..killed.bin.orvalis-part.orvalis-partial"));
    EXPECT_FALSE(folder_.Exists("killed.bin"));
    const Result r = RunGetForErrors(url + " --continue -o " + file, folder_);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Resuming at " + std::to_string(kept) + " of 160000 bytes")) << r.out;
    EXPECT_TRUE(SameBytes(bytes, folder_.Read("killed.bin")));
    // Records are looked for under both names, the one belonging to the file itself and the one
    // belonging to its part.
    EXPECT_FALSE(folder_.Exists(".killed.bin.orvalis-partial")) << "a whole file leaves no record";
    EXPECT_FALSE(folder_.Exists(".killed.bin.orvalis-part"));
    EXPECT_FALSE(folder_.Exists("..killed.bin.orvalis-part.orvalis-partial"));
    // The second request asked for the rest only, carrying nginx's ETag, and got just that.
    ASSERT_TRUE(WaitFor([&] { return server_->RangeLogLines("/slow/killed.bin").size() == 2; }));
    // Index 0 is the download that was killed, index 1 the continued one.
    const std::string second = server_->RangeLogLines("/slow/killed.bin")[1];
    // (nginx writes the quotes of the tag as \x22.)
    EXPECT_EQ(0u, second.find("/slow/killed.bin 206 " + std::to_string(160000 - kept) + " \"bytes=" +
                              std::to_string(kept) + "-\" \"\\x22")) << second;
    // The size in the tag is hexadecimal: 160000 is 0x27100.
    EXPECT_NE(std::string::npos, second.find("-27100\\x22\"")) << second;  // nginx's tag ends in the size
}

TEST_F(OrvalisGet, AFileChangedOnTheServerComesBackWhole) {
    // Both versions have the same length, so the size cannot give the change away; the ETag has
    // to.
    const std::string first = TestBytes(160000, 52);
    const std::string second = TestBytes(160000, 53);
    server_->ServeFile("changed.bin", first, 1700000000);
    const std::string url = server_->Url("/slow/changed.bin");
    const std::string file = folder_.File("changed.bin");
    DownloadAndKill(url, file, 40000);
    server_->ServeFile("changed.bin", second, 1700000100);  // same size, a new ETag
    const Result r = RunGetForErrors(url + " --continue -o " + file, folder_);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("The file changed on the server")) << r.out;
    EXPECT_TRUE(SameBytes(second, folder_.Read("changed.bin")));
    // The server may write its log line a moment after the client has finished, so the test waits
    // for the line instead of reading the log at once.
    ASSERT_TRUE(WaitFor([&] { return server_->RangeLogLines("/slow/changed.bin").size() == 2; }));
    // The second request did ask for a range, but its If-Range tag no longer matched, so the
    // server sent all 160000 bytes with status 200. One request is enough; no third one is needed.
    EXPECT_EQ(0u, server_->RangeLogLines("/slow/changed.bin")[1].find("/slow/changed.bin 200 160000 \"bytes="))
        << server_->RangeLogLines("/slow/changed.bin")[1];
}

TEST_F(OrvalisGet, WithoutAValidatorOnlyTheSameLengthIsContinued) {
    // A record that knows no validator and a length the server's file no longer has: the part
    // nginx offers is not taken, and the whole file is asked for again.
    const std::string bytes = TestBytes(50000, 54);
    server_->ServeFile("relength.bin", bytes, 1700000000);
    const std::string url = server_->Url("/relength.bin");
    const std::string file = folder_.File("relength.bin");
    // Here the incomplete bytes lie under the file's own name, with a record made for that name,
    // instead of in a part file beside it. --continue has to accept this form as well.
    folder_.Write("relength.bin", bytes.substr(0, 20000));
    // The record says 60000 bytes in all while the server's file has 50000, so the two cannot be
    // the same file, even though the first 20000 bytes happen to agree.
    ASSERT_TRUE(engine::RememberPartialDownload(file, url, "", 60000));
    EXPECT_EQ(0, RunGet(url + " --continue -o " + file).status);
    EXPECT_TRUE(SameBytes(bytes, folder_.Read("relength.bin")));
    ASSERT_TRUE(WaitFor([&] { return server_->RangeLogLines("/relength.bin").size() == 2; }));
    const auto lines = server_->RangeLogLines("/relength.bin");
    // The first request asked for the rest and was answered with 206; that reply reveals the other
    // length. The second has "-" for its range, meaning none was sent, and brings all 50000 bytes.
    EXPECT_EQ(0u, lines[0].find("/relength.bin 206 ")) << lines[0];
    EXPECT_EQ(0u, lines[1].find("/relength.bin 200 50000 \"-\"")) << lines[1];
    // The same length is continued.
    folder_.Write("relength.bin", bytes.substr(0, 20000));
    ASSERT_TRUE(engine::RememberPartialDownload(file, url, "", 50000));
    EXPECT_EQ(0, RunGet(url + " --continue -o " + file).status);
    EXPECT_TRUE(SameBytes(bytes, folder_.Read("relength.bin")));
    ASSERT_TRUE(WaitFor([&] { return server_->RangeLogLines("/relength.bin").size() == 3; }));
    // The log still holds the two earlier lines, so this request is at index 2. It brings 50000 -
    // 20000 = 30000 bytes, and the last "-" shows that no If-Range went with it, there being no
    // validator to send.
    EXPECT_EQ(0u, server_->RangeLogLines("/relength.bin")[2].find("/relength.bin 206 30000 \"bytes=20000-\" \"-\""));
}

TEST_F(OrvalisGet, ContinueAfterTheServerClosedMidBody) {
    const std::string body = TestBytes(1000, 55);
    // One script for each connection: the first breaks off after 400 of 1000 bytes, the second
    // serves the rest. Both ends of a Content-Range count, so 400-999 is 600 bytes, matching the
    // Content-Length.
    ScriptedPeer peer({{P::ReadRequest(),
                        P::Send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 1000\r\n\r\n" + body.substr(0, 400)),
                        P::Close()},
                       {P::ReadRequest(),
                        P::Send("HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\nContent-Range: bytes 400-999/1000\r\n"
                                "Content-Length: 600\r\n\r\n" + body.substr(400)),
                        P::Close()}});
    const std::string file = folder_.File("cut.bin");
    EXPECT_EQ(10, RunGet(peer.Url("/cut.bin") + " -o " + file).status);
    EXPECT_EQ(400, SizeOf(Part(file)));
    // SizeOf gives -1 for a missing file: nothing may appear under the final name while the
    // download is incomplete.
    EXPECT_EQ(-1, SizeOf(file));
    EXPECT_EQ(0, RunGet(peer.Url("/cut.bin") + " --continue -o " + file).status);
    EXPECT_EQ(body, folder_.Read("cut.bin"));
    const auto requests = peer.Requests();
    ASSERT_EQ(2u, requests.size());
    // A fresh download carries no Range header. The continued one must start at byte 400, the size
    // of the part, and send the first reply's ETag, quotes included, as If-Range.
    EXPECT_EQ(std::string::npos, requests[0].find("Range")) << requests[0];
    EXPECT_NE(std::string::npos, requests[1].find("\r\nRange: bytes=400-\r\nIf-Range: \"v1\"\r\n")) << requests[1];
}

TEST_F(OrvalisGet, AServerWithoutRangesGivesTheWholeFile) {
    PythonFileServer python;
    const std::string bytes = TestBytes(120000, 56);
    python.WriteFile("norange.bin", bytes);
    const std::string url = python.Url("/norange.bin");
    const std::string file = folder_.File("norange.bin");
    // The server ignores the Range header and sends everything with status 200. The 70000 bytes
    // already here must be dropped: added in front of the reply they would make a file of 190000
    // bytes instead of 120000.
    folder_.Write("norange.bin", bytes.substr(0, 70000));
    ASSERT_TRUE(engine::RememberPartialDownload(file, url, "", 120000));
    const Result r = RunGetForErrors(url + " --continue -o " + file, folder_);
    EXPECT_EQ(0, r.status) << r.out << python.Log();
    EXPECT_TRUE(SameBytes(bytes, folder_.Read("norange.bin")));
    // The record goes once the file is whole; otherwise a later --continue would take the finished
    // file for a partial one.
    EXPECT_FALSE(folder_.Exists(".norange.bin.orvalis-partial"));
}

TEST_F(OrvalisGet, ContinueLeavesAFileItCannotContinueAsItIs) {
    // This file has no record beside it, so nothing says that its bytes came from this address.
    // Adding to it or starting over would destroy what the user has, hence the refusal with status
    // 2, the same as for an unknown option.
    folder_.Write("own.bin", "the user's own");
    const Result r = RunGetForErrors(server_->Url("/small.bin") + " --continue -o " + folder_.File("own.bin"), folder_);
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.out.find("holds no partial download")) << r.out;
    EXPECT_EQ("the user's own", folder_.Read("own.bin"));
    // A missing file is simply downloaded.
    EXPECT_EQ(0, RunGet(server_->Url("/small.bin") + " --continue -o " + folder_.File("new.bin")).status);
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("new.bin")));
}

}  // namespace
}  // namespace orvalis::testing
