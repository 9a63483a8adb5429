// The main window with the real WebKitGTK control, against pages served on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/webkit_browser.h"
#include "shell/internet_e.h"
#include "support/gtk_environment.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/temp_folder.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

// The explicit length of 43 is needed because the data holds zero bytes: built from the bare
// literal, the string would end at the first of them and the pictures would be cut short.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);

// Each test gets its own folder, server and window. The window is torn down before the other two,
// so the browser never outlives the pages and pictures it reads.
class RealBrowserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("Sun.gif", kGif);
        folder_.Write("Static.gif", kGif);
        folder_.Write("start.html", "<html><body>start</body></html>");
        server_.Serve("/page.html", HttpResource::Page("<html><body><h1>Page</h1><iframe src=\"/frame.html\"></iframe></body></html>"));
        server_.Serve("/frame.html", HttpResource::Page("<html><body>frame</body></html>"));
        window_ = std::make_unique<shell::InternetE>(shell::StartupContext{folder_.Path(), ""},
                                                    std::make_unique<platform::WebKitBrowser>(folder_.Path()));
        // Address and idle state are awaited together, so no test begins while the start page is
        // still loading. A timeout here is fatal, and gtest then skips the test body.
        window_->show();
        // The start page has loaded.
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == "file://" + folder_.File("start.html"); }));
    }
    void TearDown() override {
        window_.reset();
        DrainMainLoop();
    }
    // Three signs must agree: the status text, the hidden progress bar and the still picture. They
    // say nothing about which page is shown, so callers compare the address as well.
    bool Idle() {
        return window_->StatusBar.PanelText(1) == "Ready" && !window_->ProgressBar.get_visible() &&
               window_->Preview.ShownFile() == folder_.File("Static.gif");
    }
    // The "Opening: " text is checked straight after Open(), before the main loop runs again,
    // which shows that the wait below cannot end on the previous page's "Ready". A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void OpenAndWait(const std::string& address, const std::string& finalAddress) {
        window_->SetAddressText(address);
        window_->Open();
        EXPECT_EQ(window_->StatusBar.PanelText(1), "Opening: " + address);
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == finalAddress; })) << address;
    }

    TempFolder folder_;
    LoopbackHttpServer server_;
    std::unique_ptr<shell::InternetE> window_;
};

TEST_F(RealBrowserWindow, PageWithFrameEndsReadyWithThePagesAddress) {
    OpenAndWait(server_.Url("/page.html"), server_.Url("/page.html"));
    auto requests = server_.Requests();
    // The server's request list proves that the frame was fetched too, so the address awaited
    // above stayed the page's and did not become the frame's.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "/frame.html"), requests.end());
    EXPECT_TRUE(window_->History().Contains(server_.Url("/page.html")));
}

TEST_F(RealBrowserWindow, BackWithoutHistoryTurnsGreyAndBackAfterAPageReturns) {
    window_->Back();
    EXPECT_FALSE(window_->CmdBack.get_sensitive());
    window_->Forward();  // fails as well, and gives Back its colour again
    EXPECT_TRUE(window_->CmdBack.get_sensitive());
    EXPECT_FALSE(window_->CmdNaprijed.get_sensitive());
    // This load gives the engine an entry to go back from; the Back() that follows therefore
    // succeeds and makes Forward usable again.
    OpenAndWait(server_.Url("/page.html"), server_.Url("/page.html"));
    window_->Back();
    ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == "file://" + folder_.File("start.html"); }));
    EXPECT_TRUE(window_->CmdNaprijed.get_sensitive());
}

TEST_F(RealBrowserWindow, RefusedConnectionDoesNotHang) {
    std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + "/";
    OpenAndWait(refused, refused);
    // Exact equality: the refused address is recorded once although nothing answered, and the
    // start page left no entry.
    EXPECT_EQ(window_->History().Entries(), std::vector<std::string>{refused});
}

}  // namespace
}  // namespace orvalis::testing
