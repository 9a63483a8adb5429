// The WebKitGTK browser control against pages served on 127.0.0.1 by the test itself.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "web/address_uri.h"
#include "web/new_window_rule.h"
#include "web/restricted_port.h"
#include "web/webkit_browser.h"
#include "support/gtk_environment.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/page_script.h"
#include "support/temp_folder.h"

// Runs a real WebKitBrowser inside a shown GTK window, has it load small pages and files, and
// checks the events it raises, its history, saving, downloads, new windows and clearing of stored
// data. The fixture joins browser, server, window and an event recorder. The engine answers
// asynchronously, so a test starts an action and then runs the main loop with RunUntil until the
// recorded state shows the outcome. The Begin and Complete counts tell when a load is over, and
// several tests compare them to prove that the two stay paired. The three table tests at the end
// check plain address rules and need no browser.
ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::web {
namespace {

using testing::HttpResource;
using testing::LoopbackHttpServer;
using testing::RunUntil;
using testing::Evaluate;
using testing::TempFolder;

// Every event in arrival order, as one readable line each.
struct Recorder : BrowserEvents {
    // Holds navigations, completions and Begin/Complete in one sequence so that their order can be
    // checked; progress goes only to its own list.
    std::vector<std::string> log;
    std::vector<std::string> beforeNavigate;
    std::vector<std::string> documentComplete;
    // Keeps the first argument of each report. A load that has ended leaves 0 as the last entry.
    std::vector<std::int32_t> progress;
    int begins = 0, completes = 0;
    // Optional hook that lets a test act from inside the browser's own callback.
    std::function<void(const std::string&)> onBeforeNavigate;

    void OnBeforeNavigate2(const std::string& url) override {
        log.push_back("BeforeNavigate2 " + url);
        beforeNavigate.push_back(url);
        // The hook runs after the address is recorded, so a navigation that the hook stops can
        // still be seen in beforeNavigate.
        if (onBeforeNavigate) onBeforeNavigate(url);
    }
    void OnDocumentComplete(const std::string& url) override {
        log.push_back("DocumentComplete " + url);
        documentComplete.push_back(url);
    }
    void OnProgressChange(std::int32_t p, std::int32_t) override { progress.push_back(p); }
    void OnDownloadBegin() override {
        log.push_back("DownloadBegin");
        ++begins;
    }
    void OnDownloadComplete() override {
        log.push_back("DownloadComplete");
        ++completes;
    }
    // A recorder with no events has 0 begins and 0 completes. Without the first condition it would
    // count as idle before the load had even started.
    bool Idle() const { return begins > 0 && begins == completes; }
    // Assigning a fresh object also drops onBeforeNavigate, so a test must set its hook after
    // calling Clear. The recorder stays at the same address, which keeps the pointer given to
    // SetEvents good.
    void Clear() { *this = Recorder{}; }
};

class WebKitBrowserTest : public ::testing::Test {
protected:
    // The recorder is attached before anything can load, so no event of a test's first navigation
    // is missed. The frame in page.html gives the tests one load that involves two navigations.
    void SetUp() override {
        browser_ = std::make_unique<WebKitBrowser>(folder_.Path());
        browser_->SetEvents(&events_);
        window_.add(browser_->Widget());
        window_.set_default_size(640, 480);
        window_.show_all();
        server_.Serve("/page.html", HttpResource::Page("<html><head><title>Page</title></head><body><h1>Page</h1>"
                                                     "<iframe src=\"/frame.html\"></iframe></body></html>"));
        server_.Serve("/frame.html", HttpResource::Page("<html><body>frame</body></html>"));
        server_.Serve("/second.html", HttpResource::Page("<html><body>second</body></html>"));
    }
    void TearDown() override {
        // Takes the view out of the window while both still exist. Tests that destroy the browser
        // themselves have already removed it, hence the check.
        if (browser_) window_.remove();
    }

    // Loads `address` and waits for the load to have ended.
    void LoadAndWait(const std::string& address) {
        // Comparing with the earlier count keeps the previous load from satisfying the wait: after
        // one load the counts are 1 and 1, which are equal, but the next load is over only at 2
        // and 2. DocumentComplete is not waited for, so a test that needs it waits again. A failed
        // ASSERT returns from this helper only, not from the test that called it.
        int before = events_.completes;
        browser_->Navigate2(address);
        ASSERT_TRUE(RunUntil([&] { return events_.completes > before && events_.begins == events_.completes; }))
            << address;
    }

    // Members are destroyed in reverse order, so the browser goes first, while the window, the
    // recorder it reports to, the server and its folder are still there.
    TempFolder folder_;
    LoopbackHttpServer server_;
    Recorder events_;
    Gtk::Window window_;
    std::unique_ptr<WebKitBrowser> browser_;
};

// The frame shows up as a navigation of its own but adds no Begin, Complete or DocumentComplete,
// so one page with one frame gives 2 navigations and 1 of each of the others.
TEST_F(WebKitBrowserTest, PageWithFrameRaisesEventsForPageAndFrameAndEndsAtZero) {
    LoadAndWait(server_.Url("/page.html"));
    ASSERT_TRUE(RunUntil([&] { return !events_.documentComplete.empty(); }));
    EXPECT_EQ(events_.beforeNavigate,
              (std::vector<std::string>{server_.Url("/page.html"), server_.Url("/frame.html")}));
    EXPECT_EQ(events_.documentComplete, std::vector<std::string>{server_.Url("/page.html")});
    EXPECT_EQ(events_.log.front(), "BeforeNavigate2 " + server_.Url("/page.html"));
    EXPECT_EQ(events_.begins, 1);
    EXPECT_EQ(events_.completes, 1);
    ASSERT_FALSE(events_.progress.empty());
    EXPECT_EQ(events_.progress.back(), 0);  // the load has ended
    EXPECT_TRUE(std::any_of(events_.progress.begin(), events_.progress.end(), [](auto p) { return p > 0; }));
    EXPECT_EQ(browser_->LocationURL(), server_.Url("/page.html"));
}

TEST_F(WebKitBrowserTest, BackAndForwardWithoutHistoryFailWithEFail) {
    // Both steps are tried on a view that has loaded nothing. ADD_FAILURE is reached only when the
    // call returns without throwing.
    for (auto step : {&WebKitBrowser::GoBack, &WebKitBrowser::GoForward}) {
        try {
            (browser_.get()->*step)();
            ADD_FAILURE() << "no error";
        } catch (const BrowserError& e) {
            EXPECT_EQ(e.Number(), 0x80004005u);
        }
    }
    LoadAndWait(server_.Url("/second.html"));
    EXPECT_THROW(browser_->GoBack(), BrowserError);  // one page: still nothing behind it
}

TEST_F(WebKitBrowserTest, BackAndForwardStepThroughTheViewsHistory) {
    LoadAndWait(server_.Url("/second.html"));
    LoadAndWait(server_.Url("/page.html"));
    int before = events_.completes;
    browser_->GoBack();
    // The count shows that a new load has ended and the address shows which page it ended on;
    // neither alone proves that the step was made.
    ASSERT_TRUE(RunUntil([&] { return events_.completes > before && browser_->LocationURL() == server_.Url("/second.html"); }));
    before = events_.completes;
    browser_->GoForward();
    ASSERT_TRUE(RunUntil([&] { return events_.completes > before && browser_->LocationURL() == server_.Url("/page.html"); }));
    // page.html is the newest entry again, so there is nothing ahead of it.
    EXPECT_THROW(browser_->GoForward(), BrowserError);
}

TEST_F(WebKitBrowserTest, RefusedConnectionEndsTheLoadAndShowsTheErrorPage) {
    // Nothing accepts connections on this port, so the load fails without leaving the machine.
    std::string url = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + "/";
    LoadAndWait(url);
    EXPECT_EQ(events_.progress.back(), 0);
    EXPECT_EQ(events_.beforeNavigate.front(), url);
    // The engine's error page is a load of its own, and the one document that completes.
    ASSERT_TRUE(RunUntil([&] { return !events_.documentComplete.empty() && events_.Idle(); }));
    // The document that completes carries the address that was asked for, although what is shown
    // is the error page.
    EXPECT_EQ(events_.documentComplete, std::vector<std::string>{url});
    EXPECT_EQ(events_.progress.back(), 0);
}

// Stop is called here while the browser is still inside its own navigation callback, the case in
// which a wait for the load's end could block.
TEST_F(WebKitBrowserTest, StopInsideBeforeNavigateIgnoresTheNavigationWithoutHanging) {
    LoadAndWait(server_.Url("/second.html"));
    events_.Clear();
    // Set after Clear, which would otherwise remove it.
    events_.onBeforeNavigate = [&](const std::string&) { browser_->Stop(); };
    browser_->Navigate2(server_.Url("/page.html"));
    // Waits on the view's own loading flag and not on Idle, which needs at least one Begin. A
    // navigation refused this early may pass with 0 Begins, as long as the counts match.
    ASSERT_TRUE(RunUntil([&] { return !events_.beforeNavigate.empty() && !webkit_web_view_is_loading(browser_->View()); }));
    EXPECT_TRUE(events_.documentComplete.empty());
    EXPECT_EQ(events_.begins, events_.completes);  // every Begin has its Complete
    EXPECT_EQ(browser_->LocationURL(), server_.Url("/second.html"));
    // The view is not left half-way: the next navigation loads normally.
    events_.onBeforeNavigate = nullptr;
    LoadAndWait(server_.Url("/page.html"));
    EXPECT_EQ(browser_->LocationURL(), server_.Url("/page.html"));
}

TEST_F(WebKitBrowserTest, StopRightAfterNavigateEndsTheLoad) {
    LoadAndWait(server_.Url("/second.html"));
    events_.Clear();
    browser_->Navigate2(server_.Url("/page.html"));
    // The main loop has not run since Navigate2, so Stop arrives before any event has been
    // handled. The wait below still expects the navigation to be announced.
    browser_->Stop();
    ASSERT_TRUE(RunUntil([&] { return !events_.beforeNavigate.empty() && !webkit_web_view_is_loading(browser_->View()); }));
    EXPECT_EQ(events_.begins, events_.completes);
    LoadAndWait(server_.Url("/page.html"));
    EXPECT_EQ(browser_->LocationURL(), server_.Url("/page.html"));
}

TEST_F(WebKitBrowserTest, SavePageWritesMhtmlWhereTheUserSays) {
    std::vector<std::string> asked;
    std::string target = folder_.File("saved.mht");
    // The prompt stands for the user's file dialog: it gets a suggested name and returns the path
    // to write to. It holds references to this test's locals, as the finished callback does.
    browser_->SetSavePrompt([&](const std::string&, const std::string& suggested) -> std::optional<std::string> {
        asked.push_back(suggested);
        return target;
    });
    // Empty until the save has reported, so that a failed save (false) differs from one still
    // running.
    std::optional<bool> saved;
    browser_->SetSaveFinished([&](bool ok) { saved = ok; });

    browser_->ExecWB(kOleCmdSaveAs, kOleCmdPromptUser);  // no page yet: nothing happens
    EXPECT_TRUE(asked.empty());

    LoadAndWait(server_.Url("/page.html"));
    browser_->ExecWB(kOleCmdSaveAs, kOleCmdPromptUser);
    ASSERT_TRUE(RunUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    // The suggestion comes from the page's title: the title Page gives Page.mht, with a capital
    // that the address page.html does not have.
    EXPECT_EQ(asked, std::vector<std::string>{"Page.mht"});
    std::string mhtml = folder_.Read("saved.mht");
    EXPECT_NE(mhtml.find("multipart/related"), std::string::npos);
    EXPECT_NE(mhtml.find("frame"), std::string::npos);
    // A command number the control does not know is an error and is not silently ignored.
    EXPECT_THROW(browser_->ExecWB(99, 0), BrowserError);
}

TEST_F(WebKitBrowserTest, ResponseTheViewCannotShowGoesToSaveAs) {
    // The length is given explicitly to match the body: 4 signature bytes plus the 7 letters of
    // zipdata make 11.
    server_.Serve("/archive.zip", HttpResource::Of("application/zip", std::string("PK\x03\x04zipdata", 11)));
    std::vector<std::string> asked;
    std::string target = folder_.File("got.zip");
    browser_->SetSavePrompt([&](const std::string&, const std::string& suggested) -> std::optional<std::string> {
        asked.push_back(suggested);
        return target;
    });
    browser_->Navigate2(server_.Url("/archive.zip"));
    // Waits for all 11 bytes, since the file can exist before the download has filled it.
    ASSERT_TRUE(RunUntil([&] { return folder_.Read("got.zip").size() == 11; }));
    EXPECT_EQ(asked, std::vector<std::string>{"archive.zip"});
    // The load that became a download must also end with its Begin and Complete paired.
    ASSERT_TRUE(RunUntil([&] { return events_.Idle(); }));
}

// Saved or not, a response that went to a download leaves the view on its page; the load
// completes with that page's address, never with the file's.
TEST_F(WebKitBrowserTest, AResponseTurnedIntoADownloadCompletesWithThePageStillShown) {
    server_.Serve("/kept.zip", HttpResource::Of("application/zip", std::string("PK\x03\x04kept", 8)));
    // The first round answers the prompt as a user who cancels, the second as one who saves. The
    // prompt reads save by reference, so it follows the round.
    for (bool save : {false, true}) {
        browser_->SetSavePrompt([&](const std::string&, const std::string&) -> std::optional<std::string> {
            if (!save) return std::nullopt;
            return folder_.File("kept.zip");
        });
        LoadAndWait(server_.Url("/second.html"));
        // Forgets the events of second.html, so the DocumentComplete found below can only come
        // from the navigation to the file.
        events_.Clear();
        browser_->Navigate2(server_.Url("/kept.zip"));
        ASSERT_TRUE(RunUntil([&] { return events_.Idle() && !events_.documentComplete.empty(); })) << save;
        EXPECT_EQ(events_.documentComplete, std::vector<std::string>{server_.Url("/second.html")}) << save;
        EXPECT_EQ(browser_->LocationURL(), server_.Url("/second.html")) << save;
        if (save) {
            // The view's load can end before the file is fully written, so the 8 bytes (4 of
            // signature, 4 letters) are waited for separately.
            EXPECT_TRUE(RunUntil([&] { return folder_.Read("kept.zip").size() == 8; }));
        }
    }
}

// The engine's callbacks may come after the browser object is gone (a page save still being
// written, a download asking for its destination). They must not reach the freed object; the
// sanitizer build shows it when they do.
TEST_F(WebKitBrowserTest, PageSaveEndingAfterTheBrowserIsGoneTouchesNothingOfIt) {
    bool finished = false;
    browser_->SetSavePrompt([&](const std::string&, const std::string&) -> std::optional<std::string> {
        return folder_.File("late.mht");
    });
    browser_->SetSaveFinished([&](bool) { finished = true; });
    LoadAndWait(server_.Url("/page.html"));
    browser_->ExecWB(kOleCmdSaveAs, kOleCmdPromptUser);
    // The view leaves the window before its owner is destroyed, the same order as in TearDown.
    window_.remove();
    browser_.reset();  // the save is still under way
    bool over = false;
    // Keeps the main loop running for 1.5 seconds so that a late callback of the save has time to
    // arrive. The flag finished cannot be waited for, because the test expects it to stay false.
    // The timer removes itself after firing once.
    g_timeout_add(1500, [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &over);
    RunUntil([&] { return over; });
    EXPECT_FALSE(finished) << "the save reported to a browser that no longer exists";
}

TEST_F(WebKitBrowserTest, DownloadAskingForItsDestinationAfterTheBrowserIsGoneIsCancelled) {
    server_.Serve("/late.zip", HttpResource::Of("application/zip", std::string("PK\x03\x04latezip", 11)));
    int asked = 0;
    browser_->SetSavePrompt([&](const std::string&, const std::string&) -> std::optional<std::string> {
        ++asked;
        return folder_.File("late.zip");
    });
    bool failed = false;
    // The signal handlers below are plain functions without captures, so what they need travels
    // through their data pointer in this struct.
    struct Test {
        std::function<void()> destroyBrowser;
        bool* failed;
    } test{[this] {
               window_.remove();
               browser_.reset();
           },
           &failed};
    // Runs after the browser's own handler: the browser goes as soon as the download exists,
    // before the engine asks where to put it.
    WebKitWebContext* context = webkit_web_view_get_context(browser_->View());
    // The failed handler is connected before the browser is destroyed, so a cancellation that
    // happens during the destruction is noticed too.
    const gulong handler = g_signal_connect(context, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
            auto* t = static_cast<Test*>(data);
            g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, gpointer flag) {
                *static_cast<bool*>(flag) = true;
            }), t->failed);
            t->destroyBrowser();
        }), &test);
    browser_->Navigate2(server_.Url("/late.zip"));
    RunUntil([&] { return failed; }, 10000);
    // The handler's data is a local of this test, so it must be disconnected before the test
    // returns.
    g_signal_handler_disconnect(context, handler);
    EXPECT_TRUE(failed) << "the download went on without anyone to say where";
    // With the browser gone its prompt must not be called, and no file may appear even though the
    // prompt would have named one.
    EXPECT_EQ(0, asked);
    EXPECT_FALSE(folder_.Exists("late.zip"));
}

TEST_F(WebKitBrowserTest, HomeIsTheProgramFoldersStartPage) {
    // The start page is looked up in the folder that was passed to the browser's constructor.
    folder_.Write("start.html", "<html><body>home</body></html>");
    int before = events_.completes;
    browser_->GoHome();
    ASSERT_TRUE(RunUntil([&] { return events_.completes > before && !events_.documentComplete.empty(); }));
    EXPECT_EQ(events_.documentComplete.back(), "file://" + folder_.File("start.html"));
}

TEST_F(WebKitBrowserTest, NavigateTakesAFilePath) {
    folder_.Write("a page.html", "<html><body>file</body></html>");
    LoadAndWait(folder_.File("a page.html"));
    // The plain path becomes a file address with its space escaped: a page.html turns into
    // a%20page.html.
    EXPECT_EQ(browser_->LocationURL(), "file://" + folder_.Path() + "/a%20page.html");
}

TEST_F(WebKitBrowserTest, LinkThatAsksForANewWindowOpensInTheSameView) {
    server_.Serve("/opener.html", HttpResource::Page("<html><body><a id=\"l\" href=\"/second.html\" target=\"_blank\">x</a>"
                                                     "</body></html>"));
    LoadAndWait(server_.Url("/opener.html"));
    // A script may open windows here, so the link's click is not held back as a pop-up.
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(browser_->View()), TRUE);
    // The length -1 means that the script ends at its null byte. No callback is given, so the
    // click shows only through the events that follow.
    webkit_web_view_evaluate_javascript(browser_->View(), "document.getElementById('l').click()", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    // The list already holds the opener's own completion, so the last entry is compared and not
    // merely its presence.
    ASSERT_TRUE(RunUntil([&] {
        return !events_.documentComplete.empty() && events_.documentComplete.back() == server_.Url("/second.html") &&
               events_.Idle();
    }));
    EXPECT_EQ(events_.beforeNavigate.back(), server_.Url("/second.html"));
}

// The three kinds are cleared one after another on the same page, and after the first two the
// remaining data is read again. The order matters: once a kind is gone, a later step could not
// show that it had been spared.
TEST_F(WebKitBrowserTest, ClearWebsiteDataRemovesWhatWasAskedForAndNothingElse) {
    server_.Serve("/store.html", HttpResource::Page("<html><body>store</body></html>"));
    const std::string page = server_.Url("/store.html");
    LoadAndWait(page);
    WebKitWebView* view = browser_->View();
    // The script's value is its last expression, so the answer stored means that both writes ran
    // without an exception. The max-age gives the cookie an hour, far longer than the test.
    ASSERT_EQ(Evaluate(view, "document.cookie = 'kept=1; max-age=3600'; localStorage.setItem('k', 'v'); 'stored'"),
              "stored");
    auto cookies = [&] { return Evaluate(view, "document.cookie"); };
    // String turns a missing item's null into the text null, which is what the last check expects.
    auto stored = [&] { return Evaluate(view, "String(localStorage.getItem('k'))"); };
    auto clear = [&](unsigned kinds) {
        // Stays empty until the callback has run, so no answer and the answer false are reported
        // as different failures.
        std::optional<bool> result;
        browser_->ClearWebsiteData(kinds, [&](bool cleared) { result = cleared; });
        EXPECT_TRUE(RunUntil([&] { return result.has_value(); })) << kinds;
        EXPECT_TRUE(result.value_or(false)) << kinds;
        LoadAndWait(page);  // what the page sees afresh
    };
    clear(kWebsiteCache);
    EXPECT_EQ(cookies(), "kept=1");
    EXPECT_EQ(stored(), "v");
    clear(kWebsiteCookies);
    EXPECT_EQ(cookies(), "");
    EXPECT_EQ(stored(), "v");
    clear(kWebsiteStorage);
    EXPECT_EQ(stored(), "null");
}

TEST(AddressToUri, WhatUsersTypeBecomesAUri) {
    struct Case {
        const char* address;
        const char* uri;
    };
    const Case cases[] = {
        {"http://example.org/a", "http://example.org/a"},
        {"https://example.org/", "https://example.org/"},
        {"ftp://x/", "ftp://x/"},
        {"example.org", "http://example.org"},
        {"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
        {"localhost:8080", "http://localhost:8080"},
        {"/tmp/a b.html", "file:///tmp/a%20b.html"},
        {"about:blank", "about:blank"},
        {"FILE:///x", "FILE:///x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressToUri(c.address), c.uri) << c.address;
}

TEST(IsRestrictedPort, TheEnginesRefusedPortsOfWebAddresses) {
    struct Case {
        const char* uri;
        bool restricted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9/x.html", true},   {"https://example.org:25/", true},
        {"HTTP://example.org:6667", true},     {"http://[::1]:22/", true},
        {"http://example.org:10080/", true},   {"http://127.0.0.1:8080/", false},
        {"http://example.org/", false},        {"https://example.org:443/", false},
        {"http://example.org:80/", false},     {"ftp://example.org:21/", false},
        {"file:///tmp/9", false},              {"about:blank", false},
        {"not an address", false},             {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRestrictedPort(c.uri), c.restricted) << c.uri;
}

TEST(PageMayOpenWindow, NetworkPagesOpenNetworkAddressesLocalPagesAnything) {
    struct Case {
        const char* page;
        const char* target;
        bool opens;
    };
    // A web page may open http, https and about:blank only, so about:config is refused despite its
    // shared scheme. The outer scheme counts: view-source: in front of a file address is refused
    // as well. Pages that are neither web nor file pages, such as about:blank, data: or an empty
    // address, may not open a local file.
    const Case cases[] = {
        {"http://example.org/", "http://example.org/b", true},
        {"https://example.org/", "HTTPS://other.example/", true},
        {"http://example.org/", "about:blank", true},
        {"http://example.org/", "file:///etc/hostname", false},
        {"https://example.org/", "FILE:///etc/hostname", false},
        {"http://example.org/", "about:config", false},
        {"http://example.org/", "data:text/html,<b>x</b>", false},
        {"http://example.org/", "ftp://example.org/", false},
        {"http://example.org/", "view-source:file:///etc/hostname", false},
        {"http://example.org/", "/etc/hostname", false},  // no scheme: not a network address
        {"http://example.org/", "", false},
        {"about:blank", "file:///etc/hostname", false},
        {"data:text/html,x", "file:///etc/hostname", false},
        {"", "file:///etc/hostname", false},
        {"file:///home/u/page.html", "file:///home/u/other.html", true},
        {"FILE:///home/u/page.html", "http://example.org/", true},
    };
    for (const auto& c : cases) EXPECT_EQ(PageMayOpenWindow(c.page, c.target), c.opens) << c.page << " -> " << c.target;
}

}  // namespace
}  // namespace orvalis::web
