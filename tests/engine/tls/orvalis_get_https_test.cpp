// orvalis-get over https: --cacert, exit status 22 with the reason printed for a certificate
// it must refuse, no way to switch the checks off, and the warning when a redirect leaves
// https for http.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "engine/data_connection.h"
#include "support/suite_server.h"
#include "support/temp_folder.h"
#include "support/tls_server_fixture.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using Site = TlsServerFixture::Site;

struct Result {
    int status;
    std::string err;  // standard error
};

Result RunGet(const std::string& arguments, const TempFolder& folder) {
    const std::string command = std::string(ORVALIS_GET) + " " + arguments + " 2>" + folder.File("err.txt") + " >/dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("err.txt")};
}

class OrvalisGetHttps : public SuiteServer<TlsServerFixture> {
protected:
    std::string Out() const { return " -o " + folder_.File("out.bin"); }
    std::string CaCert() const { return " --cacert " + server_->CaFile(); }

    TempFolder folder_;
};

TEST_F(OrvalisGetHttps, TrustedThroughCacertTheFileArrivesWhole) {
    const Result r = RunGet(server_->Url(Site::Good, "/medium.bin") + " --packet-size 10000" + Out() + CaCert(), folder_);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(SameBytes(server_->FileBytes("medium.bin"), folder_.Read("out.bin")));
}

TEST_F(OrvalisGetHttps, RefusedCertificatesExitWith22AndSayWhy) {
    struct Case {
        std::string url;
        std::string args;
        const char* reason;
    };
    const Case cases[] = {
        {server_->Url(Site::Good, "/tiny.txt"), "", "unable to get local issuer certificate"},
        {server_->Url(Site::Expired, "/tiny.txt"), CaCert(), "certificate has expired"},
        {server_->Url(Site::WrongHost, "/tiny.txt", "localhost"), CaCert(), "hostname mismatch"},
        {server_->Url(Site::Untrusted, "/tiny.txt"), CaCert(), "unable to get local issuer certificate"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        const Result r = RunGet(k.url + Out() + k.args, folder_);
        EXPECT_EQ(22, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("Failed (12): Secure connection failed")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(std::string("certificate not accepted: ") + k.reason)) << r.err;
    }
}

TEST_F(OrvalisGetHttps, LeavingHttpsForHttpIsFollowedWithAWarning) {
    const Result down = RunGet(server_->Url(Site::Good, "/to-http") + Out() + CaCert(), folder_);
    EXPECT_EQ(0, down.status) << down.err;
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("out.bin")));
    EXPECT_NE(std::string::npos, down.err.find("Warning: redirected from https to http")) << down.err;
    const Result up = RunGet(server_->Url(Site::Plain, "/to-https") + Out() + CaCert(), folder_);
    EXPECT_EQ(0, up.status) << up.err;
    EXPECT_EQ(std::string::npos, up.err.find("Warning")) << up.err;
    EXPECT_NE(std::string::npos, up.err.find("over TLSv1.")) << up.err;
}

TEST_F(OrvalisGetHttps, TheUserLoginIsNotSentInClearTextAfterARedirectToHttp) {
    const std::string login = "Basic " + engine::DataConnection::ToBase64("user:secret");
    const Result r = RunGet("--user user:secret " + server_->Url(Site::Good, "/to-http") + Out() + CaCert(), folder_);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("out.bin")));
    EXPECT_EQ(login, server_->LoginSent(Site::Good, "/to-http"));
    EXPECT_EQ("", server_->LoginSent(Site::Plain, "/small.bin"));
    EXPECT_NE(std::string::npos, r.err.find("Note: the login is not sent to http://127.0.0.1:")) << r.err;
}

TEST_F(OrvalisGetHttps, ThereIsNoOptionToSkipTheChecks) {
    for (const char* option : {"--insecure", "-k"}) {
        const Result r = RunGet(server_->Url(Site::Expired, "/tiny.txt") + " " + option + Out(), folder_);
        EXPECT_EQ(2, r.status) << option;
    }
}

TEST_F(OrvalisGetHttps, UnreadableCacertFileIsAFailedSecureConnection) {
    const Result r = RunGet(server_->Url(Site::Good, "/tiny.txt") + Out() + " --cacert " + folder_.File("none.pem"), folder_);
    EXPECT_EQ(22, r.status);
    EXPECT_NE(std::string::npos, r.err.find("none.pem cannot be read")) << r.err;
}

}  // namespace
}  // namespace orvalis::testing
