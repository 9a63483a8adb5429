// A page's request for a new window (window.open, a link with target="_blank"), made by a real
// pointer click in the real main window: a page from the network opens network addresses and
// about:blank in the one browser view, never a local file; a local page opens what it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "real_window_fixture.h"
#include "support/gtk_environment.h"
#include "support/pointer_click.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

constexpr int kBand = 60;  // height of each clickable band of the opener page

// A page of full-width bands; clicking band n runs actions[n] and names the click in the title.
// The title says "ready" once the page has been drawn.
std::string OpenerPage(const std::vector<std::string>& actions) {
    std::string html = "<html><head><title>opener</title><style>body{margin:0}"
                       ".b{position:absolute;left:0;width:400px;height:" +
                       std::to_string(kBand - 4) + "px;display:block;background:#ddd}</style></head>"
                       "<body onload=\"requestAnimationFrame(()=>requestAnimationFrame(()=>{document.title='ready'}))\">";
    for (size_t i = 0; i < actions.size(); ++i)
        html += "<a class=\"b\" style=\"top:" + std::to_string(kBand * i) + "px\" " + actions[i] +
                " onmousedown=\"document.title='clicked " + std::to_string(i) + "'\">band " + std::to_string(i) + "</a>";
    return html + "</body></html>";
}

std::string Opens(const std::string& uri) { return "href=\"#\" onclick=\"window.open('" + uri + "');return false\""; }
std::string BlankLink(const std::string& uri) { return "href=\"" + uri + "\" target=\"_blank\""; }

class NewWindowRequest : public RealWindowTest {
protected:
    void SetUp() override {
        WriteStartFiles();
        folder_.Write("secret.html", "<html><head><title>secret</title></head><body>local file</body></html>");
        secret_ = "file://" + folder_.File("secret.html");
        server_.Serve("/second.html", HttpResource::Page("<html><head><title>second</title></head><body>second</body></html>"));
        const std::string page = OpenerPage({Opens(secret_), BlankLink(secret_), Opens(server_.Url("/second.html")),
                                             Opens("about:blank")});
        server_.Serve("/opener.html", HttpResource::Page(page));
        folder_.Write("local.html", page);
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        g_signal_connect(browser_->View(), "notify::uri", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer seen) {
                             const gchar* uri = webkit_web_view_get_uri(view);
                             static_cast<std::vector<std::string>*>(seen)->push_back(uri ? uri : "");
                         }),
                         &seen_);
        g_signal_connect(browser_->View(), "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer titles) {
                             const gchar* title = webkit_web_view_get_title(view);
                             static_cast<std::vector<std::string>*>(titles)->push_back(title ? title : "");
                         }),
                         &titles_);
    }
    void TearDown() override {
        g_signal_handlers_disconnect_by_data(browser_->View(), &seen_);
        g_signal_handlers_disconnect_by_data(browser_->View(), &titles_);
        RealWindowTest::TearDown();
    }
    std::string Title() {
        const gchar* title = webkit_web_view_get_title(browser_->View());
        return title ? title : "";
    }
    // Opens the opener page and waits until it has been drawn.
    void ShowOpener(const std::string& address) {
        ASSERT_NO_FATAL_FAILURE(OpenAndWait(address));
        ASSERT_TRUE(RunUntil([&] { return Title() == "ready"; })) << Title();
    }
    // Clicks band n with the pointer, and waits until the page has had the click.
    void ClickBand(int n) {
        ASSERT_TRUE(ClickAt(browser_->Widget(), 100, kBand * n + kBand / 2));
        const std::string clicked = "clicked " + std::to_string(n);
        ASSERT_TRUE(RunUntil([&] { return std::find(titles_.begin(), titles_.end(), clicked) != titles_.end(); }));
    }
    bool SawLocalFile() {
        return std::any_of(seen_.begin(), seen_.end(), [](const std::string& u) { return u.rfind("file:", 0) == 0; });
    }

    std::string secret_;
    std::vector<std::string> seen_;    // every address the view took, in order
    std::vector<std::string> titles_;  // every title the page had, in order
};

TEST_F(NewWindowRequest, PageFromTheNetworkCannotOpenALocalFileButOpensNetworkAddresses) {
    ASSERT_NO_FATAL_FAILURE(ShowOpener(server_.Url("/opener.html")));
    seen_.clear();
    ASSERT_NO_FATAL_FAILURE(ClickBand(0));  // window.open of a local file
    ASSERT_NO_FATAL_FAILURE(ClickBand(1));  // a target="_blank" link to it
    // The control: window.open of an http address opens it, after whatever the clicks before
    // it would have opened.
    ASSERT_NO_FATAL_FAILURE(ClickBand(2));
    ASSERT_TRUE(RunUntil([&] { return Shows(server_.Url("/second.html")); })) << window_->AddressText();
    EXPECT_FALSE(SawLocalFile()) << ::testing::PrintToString(seen_);
    EXPECT_EQ(window_->statusBar_.PanelText(1), "Ready");
}

TEST_F(NewWindowRequest, PageFromTheNetworkOpensAboutBlank) {
    ASSERT_NO_FATAL_FAILURE(ShowOpener(server_.Url("/opener.html")));
    ASSERT_NO_FATAL_FAILURE(ClickBand(3));
    ASSERT_TRUE(RunUntil([&] { return browser_->LocationURL() == "about:blank"; })) << browser_->LocationURL();
}

TEST_F(NewWindowRequest, LocalPageStillOpensALocalFile) {
    ASSERT_NO_FATAL_FAILURE(ShowOpener("file://" + folder_.File("local.html")));
    ASSERT_NO_FATAL_FAILURE(ClickBand(0));
    ASSERT_TRUE(RunUntil([&] { return Shows(secret_); })) << window_->AddressText();
}

}  // namespace
}  // namespace orvalis::testing
