// https downloads against a real nginx with certificates of a test CA made at test time: the
// three destinations byte-exact, resume, the close_notify alert, every kind of certificate
// the engine must refuse, a server that speaks only TLS 1.0, and redirects between http and
// https. The test CA reaches the engine only through CaFile.
#include <gtest/gtest.h>

#include <memory>

#include "engine/data_connection.h"
#include "engine/tls_context.h"
#include "support/suite_server.h"
#include "support/temp_folder.h"
#include "support/tls_server_fixture.h"
#include "tests/engine/event_log.h"

namespace orvalis::testing {
namespace {

using engine::DataConnection;
using Site = TlsServerFixture::Site;

// The connections trust the test CA through Make, so a test that expects a refusal for lack of
// trust has to replace that setting. The folder and the log belong to one test; loops renew the
// log but write to the same out.bin again.
class HttpsDownload : public SuiteServer<TlsServerFixture> {
protected:
    // Type 0 writes to the file, 1 keeps the body in memory and 2 hands it to the events as a
    // stream. The file name is set for all three, though only type 0 is read back from it.
    std::unique_ptr<DataConnection> Make(int32_t downloadType = 0, const std::string& file = "out.bin") {
        auto c = std::make_unique<DataConnection>(log_.Events());
        c->SetDownloadType(downloadType);
        c->SetUseTempFile(false);
        c->SetFilename(folder_.File(file));
        c->SetCaFile(server_->CaFile());
        return c;
    }
    void Run() { RunUntil([&] { return log_.ended; }); }

    TempFolder folder_;
    EventLog log_;
};

TEST_F(HttpsDownload, FileMemoryAndStreamAreByteExact) {
    const std::string want = server_->FileBytes("medium.bin");
    for (int32_t type : {0, 1, 2}) {
        // A TLS record carries up to 16384 bytes. A packet size of 1024 can leave decrypted bytes
        // inside the TLS layer, where the socket no longer shows them as readable, so a reader
        // that waits only for the socket would stall. 1 << 20 is larger than any record, so a read
        // may return less than was asked for.
        for (int32_t packet : {1024, 10000, 1 << 20}) {
            SCOPED_TRACE("DownloadType " + std::to_string(type) + ", PacketSize " + std::to_string(packet));
            log_ = EventLog();
            auto c = Make(type);
            c->SetPacketSize(packet);
            c->FetchURLString(server_->Url(Site::Good, "/medium.bin"));
            Run();
            // The handshake adds no event of its own: the list is the same as for a plain http
            // download.
            EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "Bytes", "Disconnected"}), log_.events);
            const std::string got = type == 0 ? folder_.Read("out.bin") : type == 1 ? c->GetBufferAsString() : log_.streamed;
            EXPECT_TRUE(SameBytes(want, got));
            EXPECT_EQ(200, c->HTTPReply());
            EXPECT_EQ(int64_t(want.size()), c->ReceivedBytes());
            EXPECT_EQ(int64_t(want.size()), c->DownloadLength());
            EXPECT_FALSE(c->IsConnected());
            EXPECT_EQ("", c->FailureReason());
        }
    }
}

TEST_F(HttpsDownload, HostNameIsCheckedAgainstTheCertificatesNames) {
    // "localhost" against the DNS name, 127.0.0.1 against the IP address of the certificate.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        log_ = EventLog();
        auto c = Make();
        c->FetchURLString(server_->Url(Site::Good, "/tiny.txt", host));
        Run();
        EXPECT_EQ("Disconnected", log_.events.back()) << host << ": " << c->FailureReason();
        EXPECT_EQ(server_->FileBytes("tiny.txt"), folder_.Read("out.bin")) << host;
        // A non-empty protocol name shows that the file really came over TLS.
        EXPECT_NE("", c->SecureProtocol());
    }
}

TEST_F(HttpsDownload, ResumeOverTlsContinuesTheFileWith206) {
    const std::string want = server_->FileBytes("small.bin");
    // Only the first 1000 bytes are in place, so a resumed body written at the wrong offset, or a
    // whole body appended, would fail the comparison at the end.
    folder_.Write("out.bin", want.substr(0, 1000));
    auto c = Make();
    c->SetUseResume(true);
    c->SetResumeFrom(1000);
    c->FetchURLString(server_->Url(Site::Good, "/small.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_EQ(206, c->HTTPReply());
    // The length is that of the whole file, while RealReceivedBytes below counts only what came
    // over this connection.
    EXPECT_EQ(int64_t(want.size()), c->DownloadLength());
    EXPECT_EQ(int64_t(want.size()) - 1000, c->RealReceivedBytes());
    EXPECT_TRUE(SameBytes(want, folder_.Read("out.bin")));
}

TEST_F(HttpsDownload, BodyEndedByCloseNotifyWithoutLengthIsComplete) {
    auto c = Make();
    c->FetchURLString(server_->Url(Site::Good, "/nolen/small.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    // -1 stands for a length the server did not give. With no length to compare, the close_notify
    // alert is what tells a finished body from a connection cut short.
    EXPECT_EQ(-1, c->DownloadLength());
    EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("out.bin")));
}

TEST_F(HttpsDownload, MaxDownloadStopsATlsStreamAsASuccess) {
    auto c = Make();
    c->SetMaxDownload(5000);
    c->FetchURLString(server_->Url(Site::Good, "/medium.bin"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    // Exactly 5000 bytes may reach the file, even if the last read or TLS record held more.
    EXPECT_TRUE(SameBytes(server_->FileBytes("medium.bin").substr(0, 5000), folder_.Read("out.bin")));
}

TEST_F(HttpsDownload, DisconnectDuringTheBodyIsFailureOne) {
    auto c = Make();
    c->SetPacketSize(1000);
    DataConnection* raw = c.get();
    // Replaces the log's own handler, so it has to record the count itself. The count is the
    // running total, and the handler calls Disconnect from inside the engine's callback, which the
    // engine must survive in the middle of its read.
    c->Events().BytesReceived = [&](int64_t count, int32_t) {
        log_.byteCounts.push_back(count);
        if (count >= 3000) raw->Disconnect();
    };
    c->FetchURLString(server_->Url(Site::Good, "/medium.bin"));
    Run();
    EXPECT_EQ(std::vector<int32_t>{1}, log_.failures);
    // The handle is 0 once the socket has been given up.
    EXPECT_EQ(0, c->SocketHandle());
}

TEST_F(HttpsDownload, DisconnectDuringTheHandshakeIsFailureOneNotTwelve) {
    auto c = Make();
    DataConnection* raw = c.get();
    // Connected is reported when the connection stands but before TLS is agreed, so disconnecting
    // here interrupts the handshake. The handler replaces the log's own and therefore adds the
    // entry itself.
    c->Events().Connected = [&](int32_t) {
        log_.events.push_back("Connected");
        raw->Disconnect();
    };
    c->FetchURLString(server_->Url(Site::Good, "/small.bin"));
    // Runs for a fixed time instead of stopping at the end event, so that a Failed 12 following
    // the Failed 1 would still be seen.
    RunBriefly(300);
    EXPECT_EQ((std::vector<std::string>{"Connected", "Failed 1"}), log_.events);
    // The caller ended this one, so there is no TLS error to explain.
    EXPECT_EQ("", c->FailureReason());
}

TEST_F(HttpsDownload, OneConnectionFetchesHttpsThenHttpThenHttpsAgain) {
    auto c = Make();
    for (Site site : {Site::Good, Site::Plain, Site::Good}) {
        // Clears only the flag Run waits for; left set, it would make Run return before the next
        // download had finished.
        log_.ended = false;
        c->FetchURLString(server_->Url(site, "/small.bin"));
        Run();
        EXPECT_EQ("Disconnected", log_.events.back());
        // The plain fetch in the middle must clear the protocol name left by the https fetch
        // before it, and the third must set it again.
        EXPECT_EQ(site == Site::Good, !c->SecureProtocol().empty());
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("out.bin")));
    }
}

TEST_F(HttpsDownload, RedirectsBetweenHttpAndHttpsAreFollowed) {
    struct Case {
        Site from;
        const char* path;
        Site to;
    };
    for (const Case& k : {Case{Site::Plain, "/to-https", Site::Good}, Case{Site::Good, "/to-http", Site::Plain},
                          Case{Site::Good, "/redirect302", Site::Good}}) {
        SCOPED_TRACE(k.path);
        log_ = EventLog();
        auto c = Make();
        c->FetchURLString(server_->Url(k.from, k.path));
        Run();
        // A redirect opens a second connection and sends a second query, but Connected is reported
        // once and the redirect's own body not at all.
        EXPECT_EQ((std::vector<std::string>{"Connected", "QuerySent", "QuerySent", "Bytes", "Disconnected"}), log_.events);
        EXPECT_EQ(server_->Url(k.to, "/small.bin"), c->URL());
        // The protocol name describes the last connection: /to-http starts over TLS and must still
        // end with an empty name.
        EXPECT_EQ(k.to == Site::Good, !c->SecureProtocol().empty());
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("out.bin")));
    }
}

// The login goes to the scheme, host and port it was given for; a redirect between http and
// https changes the scheme (and the port), so the next request goes without it: never in
// clear text after https.
TEST_F(HttpsDownload, ALoginDoesNotFollowARedirectToAnotherSchemeOrPort) {
    const std::string login = "Basic " + DataConnection::ToBase64("user:secret");
    struct Case {
        Site from;
        const char* path;
        Site to;
        bool loginFollows;
    };
    for (const Case& k : {Case{Site::Good, "/to-http", Site::Plain, false}, Case{Site::Plain, "/to-https", Site::Good, false},
                          Case{Site::Good, "/redirect302", Site::Good, true}}) {
        SCOPED_TRACE(k.path);
        log_ = EventLog();
        auto c = Make();
        c->SetHttpUser("user");
        c->SetHttpPass("secret");
        c->SetUseHttpAuthorization(true);
        c->FetchURLString(server_->Url(k.from, k.path));
        Run();
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("out.bin")));
        // Shows that the login did go out with the first request; without this, the empty value
        // expected below could simply mean that no login was ever sent.
        EXPECT_EQ(login, server_->LoginSent(k.from, k.path));
        // Only /redirect302 stays on the same site, so only there may the second request carry the
        // login.
        EXPECT_EQ(k.loginFollows ? login : "", server_->LoginSent(k.to, "/small.bin"));
    }
}

// The trust store is read once for the process, whatever the number of connections, and a
// second connection to the same server resumes the session of an earlier one: a second
// download, and the second connection of a redirect on the same server.
TEST_F(HttpsDownload, OneContextForTheProcessAndSessionsResumedOnTheSameServer) {
    // Earlier tests in the same process may already have built the context, so the test looks at
    // the difference, which is 0 or 1.
    const int contextsBefore = engine::tls_context::ContextsBuilt();
    const std::vector<std::string> paths = {"/small.bin", "/small.bin", "/redirect302", "/small.bin"};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        log_ = EventLog();
        // Each round uses a new DataConnection, so a session can only be resumed if it is kept
        // outside the connection object.
        auto c = Make();
        c->FetchURLString(server_->Url(Site::Good, paths[i]));
        Run();
        EXPECT_EQ("Disconnected", log_.events.back());
        EXPECT_TRUE(SameBytes(server_->FileBytes("small.bin"), folder_.Read("out.bin")));
        // Every download after the first follows an earlier one to this server (the
        // redirect's second connection follows its first), so its last handshake resumed.
        if (i > 0) {
            EXPECT_TRUE(c->SecureResumed());
        }
    }
    EXPECT_LE(engine::tls_context::ContextsBuilt() - contextsBefore, 1);
}

struct BadServer {
    const char* name;
    Site site;
    const char* host;
    // Matched as a substring. The texts are OpenSSL's own messages, so a change of their wording
    // there breaks these cases.
    const char* reason;  // part of FailureReason
};

TEST_F(HttpsDownload, EveryCertificateTheEngineMustRefuseIsFailureTwelve) {
    // The WrongHost site appears twice because an address and a name are checked against different
    // entries of the certificate and give different messages.
    const BadServer cases[] = {
        {"untrusted CA", Site::Untrusted, "127.0.0.1", "unable to get local issuer certificate"},
        {"expired", Site::Expired, "127.0.0.1", "certificate has expired"},
        {"wrong IP address", Site::WrongHost, "127.0.0.1", "IP address mismatch"},
        {"wrong host name", Site::WrongHost, "localhost", "hostname mismatch"},
        {"trusted only through the test CA", Site::Good, "127.0.0.1", "unable to get local issuer certificate"},
    };
    for (const BadServer& bad : cases) {
        SCOPED_TRACE(bad.name);
        log_ = EventLog();
        folder_.Write("out.bin", "kept");
        auto c = Make();
        c->SetUseResume(true);  // a file that holds data keeps it whole
        // 4 is the length of "kept", so anything written from a refused server would show up
        // behind it.
        c->SetResumeFrom(4);
        if (bad.site == Site::Good) c->SetCaFile("");  // the system's store alone
        c->FetchURLString(server_->Url(bad.site, "/small.bin", bad.host));
        Run();
        // There is no QuerySent: the certificate is judged before the request goes out, so a
        // refused server never sees the path or a login.
        EXPECT_EQ((std::vector<std::string>{"Connected", "Failed 12"}), log_.events);
        EXPECT_NE(std::string::npos, c->FailureReason().find(bad.reason)) << c->FailureReason();
        EXPECT_EQ("Secure connection failed", DataConnection::FailureToString(12));
        EXPECT_EQ("kept", folder_.Read("out.bin"));
        EXPECT_FALSE(c->IsConnected());
        EXPECT_EQ(0, c->HTTPReply());
        EXPECT_EQ(0, c->ReceivedBytes());
    }
}

TEST_F(HttpsDownload, ServerOfferingOnlyTls10IsRefused) {
    const int port = server_->StartTls10Server();
    // Port 0 means the server did not start; going on would test a refused connection instead of a
    // refused protocol.
    ASSERT_NE(0, port) << server_->Log();
    folder_.Write("out.bin", "kept");
    auto c = Make();
    c->SetUseResume(true);
    c->SetResumeFrom(4);
    c->FetchURLString("https://127.0.0.1:" + std::to_string(port) + "/small.bin");
    Run();
    EXPECT_EQ((std::vector<std::string>{"Connected", "Failed 12"}), log_.events);
    // The reason must name the protocol version, otherwise a certificate error would pass this
    // test as well.
    EXPECT_NE(std::string::npos, c->FailureReason().find("protocol version")) << c->FailureReason();
    EXPECT_EQ("kept", folder_.Read("out.bin"));
}

// The server itself is the good one, so the trust file alone can cause the failure. The engine
// must not carry on quietly with the system's store, and the reason has to name the file it could
// not read.
TEST_F(HttpsDownload, ExtraTrustFileThatCannotBeReadIsFailureTwelve) {
    auto c = Make();
    c->SetCaFile(folder_.File("no-such-ca.pem"));
    c->FetchURLString(server_->Url(Site::Good, "/tiny.txt"));
    Run();
    EXPECT_EQ(std::vector<int32_t>{12}, log_.failures);
    EXPECT_NE(std::string::npos, c->FailureReason().find("no-such-ca.pem")) << c->FailureReason();
}

TEST_F(HttpsDownload, PlainHttpToTheTlsPortIsNotTakenForTls) {
    // An http URL never starts TLS: the server's complaint arrives as a plain reply.
    auto c = Make();
    c->FetchURLString(server_->Url(Site::Plain, "/tiny.txt"));
    Run();
    EXPECT_EQ("Disconnected", log_.events.back());
    EXPECT_EQ(server_->FileBytes("tiny.txt"), folder_.Read("out.bin"));
    EXPECT_EQ("", c->SecureProtocol());
}

}  // namespace
}  // namespace orvalis::testing
