// What the main window shows of the page, as every browser does: the page's title in the
// window's title, a hovered link's address in the status panel (the real pointer moved over
// it by the display server), and the engine's error page, with the typed address kept, for a
// port the engine refuses.
#include <gtest/gtest.h>

#include <string>

#include "real_window_fixture.h"
#include "support/gtk_environment.h"
#include "support/pointer_click.h"
#include "support/screenshot.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

class PageFeedback : public RealWindowTest {
protected:
    void SetUp() override {
        WriteStartFiles();
        server_.Serve("/titled.html", HttpResource::Page("<html><head><title>Page title</title></head><body>t</body></html>"));
        server_.Serve("/untitled.html", HttpResource::Page("<html><body>no title</body></html>"));
        server_.Serve("/links.html",
                      HttpResource::Page("<html><head><title>links</title><style>body{margin:0}</style></head>"
                                         "<body onload=\"requestAnimationFrame(()=>requestAnimationFrame(()=>"
                                         "{document.title='ready'}))\"><a id=\"a\" href=\"/target.html?x=1\" "
                                         "style=\"display:block;width:300px;height:80px;background:#ddd\">a link</a>"
                                         "<p style=\"height:200px\">text, no link</p></body></html>"));
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
    }
};

TEST_F(PageFeedback, WindowTitleIsThePagesTitleThenTheProgramsName) {
    // The start page has no title.
    EXPECT_EQ(window_->get_title(), "Orvalis");
    ASSERT_NO_FATAL_FAILURE(OpenAndWait(server_.Url("/titled.html")));
    ASSERT_TRUE(RunUntil([&] { return window_->get_title() == "Page title - Orvalis"; })) << window_->get_title();
    ASSERT_NO_FATAL_FAILURE(OpenAndWait(server_.Url("/untitled.html")));
    ASSERT_TRUE(RunUntil([&] { return window_->get_title() == "Orvalis"; })) << window_->get_title();
    // Back to a page with a title: its title again.
    window_->Back();
    ASSERT_TRUE(RunUntil([&] { return window_->get_title() == "Page title - Orvalis"; })) << window_->get_title();
}

TEST_F(PageFeedback, HoveredLinkShowsItsAddressInTheStatusPanelUntilThePointerLeaves) {
    ASSERT_NO_FATAL_FAILURE(OpenAndWait(server_.Url("/links.html")));
    ASSERT_TRUE(RunUntil([&] { return window_->get_title() == "ready - Orvalis"; })) << window_->get_title();
    Gtk::Widget& page = window_->Browser().Widget();
    ASSERT_TRUE(MovePointerTo(page, 150, 40));  // on the link
    ASSERT_TRUE(RunUntil([&] { return window_->statusBar_.ShownText(1) == server_.Url("/target.html?x=1"); }))
        << window_->statusBar_.ShownText(1);
    EXPECT_EQ(window_->statusBar_.PanelLabel(1).get_text(), server_.Url("/target.html?x=1"));
    // The load status stays underneath, for everything that reads it.
    EXPECT_EQ(window_->statusBar_.PanelText(1), "Ready");
    Screenshot("main_window_hovered_link");
    ASSERT_TRUE(MovePointerTo(page, 150, 150));  // off it, onto plain text
    ASSERT_TRUE(RunUntil([&] { return window_->statusBar_.ShownText(1) == "Ready"; })) << window_->statusBar_.ShownText(1);
    EXPECT_EQ(window_->statusBar_.PanelLabel(1).get_text(), "Ready");
    // A load status written while the pointer is on a link shows when it leaves.
    ASSERT_TRUE(MovePointerTo(page, 150, 40));
    ASSERT_TRUE(RunUntil([&] { return window_->statusBar_.ShownText(1) != "Ready"; }));
    window_->statusBar_.SetPanelText(1, "Opening: somewhere");
    EXPECT_EQ(window_->statusBar_.ShownText(1), server_.Url("/target.html?x=1"));
    ASSERT_TRUE(MovePointerTo(page, 150, 150));
    ASSERT_TRUE(RunUntil([&] { return window_->statusBar_.ShownText(1) == "Opening: somewhere"; }));
}

TEST_F(PageFeedback, APortTheEngineRefusesShowsItsErrorPageWithTheTypedAddressKept) {
    // Port 9 (discard) is on the engine's list of ports a page may never reach.
    const std::string blocked = "http://127.0.0.1:9/x.html";
    window_->SetAddressText(blocked);
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return Shows(blocked); })) << window_->AddressText() << " / "
                                                         << window_->statusBar_.PanelText(1);
    EXPECT_EQ(window_->statusBar_.PanelText(1), "Ready");
    // The engine's error page is on show, naming the address.
    ASSERT_TRUE(RunUntil([&] { return !Evaluate(browser_->View(), "document.body ? document.body.innerText : ''").empty(); }));
    EXPECT_NE(Evaluate(browser_->View(), "document.body.innerText").find("127.0.0.1:9"), std::string::npos);
    Screenshot("main_window_blocked_port");
    EXPECT_EQ(window_->History().Entries(), std::vector<std::string>{blocked});
    // Enter tries it again, as for any failed address.
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return Shows(blocked); })) << window_->AddressText();
}

}  // namespace
}  // namespace orvalis::testing
