// The main window with the real WebKitGTK control, against pages served on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>

#include "real_window_fixture.h"
#include "support/gtk_environment.h"

// Loads pages in the real window and checks the address box, status panel, history and the Back
// and Forward buttons. SetUp registers both pages with the server before the window is shown; each
// test then goes through OpenAndWait, which runs the main loop until the window is idle on the
// expected address.
ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

class RealBrowserWindow : public RealWindowTest {
protected:
    void SetUp() override {
        WriteStartFiles();
        server_.Serve("/page.html", HttpResource::Page("<html><body><h1>Page</h1><iframe src=\"/frame.html\"></iframe></body></html>"));
        server_.Serve("/frame.html", HttpResource::Page("<html><body>frame</body></html>"));
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
    }
    void OpenAndWait(const std::string& address, const std::string& finalAddress) {
        window_->SetAddressText(address);
        window_->Open();
        // Checked straight after Open, before RunUntil, because the finished load replaces this
        // text.
        EXPECT_EQ(window_->statusBar_.PanelText(1), "Opening: " + address);
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == finalAddress; })) << address;
    }
};

TEST_F(RealBrowserWindow, PageWithFrameEndsReadyWithThePagesAddress) {
    OpenAndWait(server_.Url("/page.html"), server_.Url("/page.html"));
    auto requests = server_.Requests();
    // Shows the frame was really requested, so the address check above covers a page that has a
    // frame load of its own.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "/frame.html"), requests.end());
    EXPECT_TRUE(window_->History().Contains(server_.Url("/page.html")));
}

TEST_F(RealBrowserWindow, BackWithoutHistoryTurnsGreyAndBackAfterAPageReturns) {
    window_->Back();
    EXPECT_FALSE(window_->backButton_.get_sensitive());
    window_->Forward();  // fails as well, and gives Back its colour again
    EXPECT_TRUE(window_->backButton_.get_sensitive());
    EXPECT_FALSE(window_->forwardButton_.get_sensitive());
    OpenAndWait(server_.Url("/page.html"), server_.Url("/page.html"));
    window_->Back();
    // The start page comes just before /page.html, so one step back lands on it and leaves a page
    // to go forward to.
    ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == "file://" + folder_.File("start.html"); }));
    EXPECT_TRUE(window_->forwardButton_.get_sensitive());
}

TEST_F(RealBrowserWindow, RefusedConnectionDoesNotHang) {
    std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + "/";
    OpenAndWait(refused, refused);
    // A failed address is still recorded, and the start page is not.
    EXPECT_EQ(window_->History().Entries(), std::vector<std::string>{refused});
}

}  // namespace
}  // namespace orvalis::testing
