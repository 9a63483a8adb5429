// orvalis-get end to end against nginx: the file, the exit statuses, the temporary file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/http_server_fixture.h"
#include "support/temp_folder.h"
#include "tests/download/event_log.h"

namespace orvalis::testing {
namespace {

struct Result {
    int status;
    std::string out;
};

Result RunGet(const std::string& arguments) {
    const std::string command = std::string(ORVALIS_GET) + " " + arguments + " 2>/dev/null";
    Result r{-1, ""};
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

class OrvalisGet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new HttpServerFixture(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static HttpServerFixture* server_;
    TempFolder folder_;
};
HttpServerFixture* OrvalisGet::server_ = nullptr;

TEST_F(OrvalisGet, ExitStatusesAndFiles) {
    const std::string out = folder_.File("out.bin");
    struct Case {
        std::string args;
        int status;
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

TEST_F(OrvalisGet, ResumeCompletesAPartialFile) {
    const std::string whole = server_->FileBytes("small.bin");
    folder_.Write("part.bin", whole.substr(0, 5000));
    EXPECT_EQ(0, RunGet(server_->Url("/small.bin") + " --resume-from 5000 -o " + folder_.File("part.bin")).status);
    EXPECT_TRUE(SameBytes(whole, folder_.Read("part.bin")));
}

TEST_F(OrvalisGet, MemoryAndStreamWriteToStandardOutput) {
    for (const char* mode : {"--memory", "--stream"}) {
        SCOPED_TRACE(mode);
        const Result r = RunGet(server_->Url("/small.bin") + " " + mode);
        EXPECT_EQ(0, r.status);
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), r.out));
    }
}

TEST_F(OrvalisGet, WithoutAnOutputFileItNamesTheTemporaryFile) {
    const Result r = RunGet(server_->Url("/tiny.txt"));
    EXPECT_EQ(0, r.status);
    ASSERT_FALSE(r.out.empty());
    const std::string name = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(".tmp", name.substr(name.size() - 4));
    EXPECT_TRUE(SameBytes(server_->FileBytes("tiny.txt"), ReadFile(name)));
    std::remove(name.c_str());
}

}  // namespace
}  // namespace orvalis::testing
