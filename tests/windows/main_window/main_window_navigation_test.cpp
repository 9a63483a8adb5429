// Navigation, the address box and page-load feedback of the real main window, driven through
// a stand-in browser control and real key events.
#include <gdk/gdkkeysyms.h>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/gtk_environment.h"
#include "window_fixture.h"
#include "tests/support/stand_in_recognizer.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using Lines = std::vector<std::string>;

// A 1 x 1 GIF picture.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);

ProgramFiles WithHistory(const std::string& cfg) {
    return {{"Moja.ini", "http://my.example/\r\nTrue\r\n 0 \r\n"}, {"Extenzije.ini", "zip\r\n"}, {"CfgIE.ini", cfg}};
}

TEST(Open, AddsNewAddressesOnceCaseCountsEmptyNever) {
    WindowUnderTest t(WithHistory("A\r\n"));
    auto& w = *t.window;
    std::string statusDuringNavigate;
    t.browser->duringNavigate = [&](const std::string&) { statusDuringNavigate = w.statusBar_.PanelText(1); };
    t.browser->calls.clear();

    w.SetAddressText("http://x.example/");
    w.Open();
    EXPECT_EQ(t.browser->calls, (Lines{"SetFocus", "Navigate2 http://x.example/"}));
    EXPECT_EQ(statusDuringNavigate, "Opening: http://x.example/");
    w.Open();
    // The program's own text is shown as written, not completed from the history.
    w.SetAddressText("http://X.example/");
    EXPECT_EQ(w.AddressText(), "http://X.example/");
    w.Open();
    w.SetAddressText("");
    w.Open();
    EXPECT_EQ(w.History().Entries(), (Lines{"A", "http://x.example/", "http://X.example/"}));
    EXPECT_EQ(w.addressBox_.ItemCount(), 3u);
}

TEST(Open, KeepsTheAddressTheNavigationEventsLeaveInTheBox) {
    WindowUnderTest t(WithHistory("A\r\n"));
    t.browser->duringNavigate = [&](const std::string&) { t.browser->events->OnBeforeNavigate2("http://moved.example/"); };
    t.window->SetAddressText("http://typed.example/");
    t.window->Open();
    EXPECT_EQ(t.window->History().Entries(), (Lines{"A", "http://moved.example/"}));
}

TEST(Open, EnterInTheAddressBoxOpens) {
    WindowUnderTest t(WithHistory("A\r\n"));
    t.Show();
    t.window->SetAddressText("http://enter.example/");
    t.browser->calls.clear();
    t.Key(GDK_KEY_Return);
    // The default button shows itself pressed for a moment before it acts.
    EXPECT_TRUE(RunUntil([&] { return t.browser->calls.size() >= 2; }, 5000));
    EXPECT_EQ(t.browser->calls, (Lines{"SetFocus", "Navigate2 http://enter.example/"}));
}

TEST(Open, AFullHistoryTakesNoMore) {
    std::string cfg;
    for (int i = 0; i < 32767; ++i) cfg += "http://h" + std::to_string(i) + "/\r\n";
    WindowUnderTest t(WithHistory(cfg));
    ASSERT_EQ(t.window->History().Size(), 32767u);
    t.window->SetAddressText("zzz://new/");
    t.window->Open();
    EXPECT_EQ(t.browser->calls.back(), "Navigate2 zzz://new/");  // still opened
    EXPECT_EQ(t.window->History().Size(), 32767u);
    EXPECT_FALSE(t.window->History().Contains("zzz://new/"));
}

TEST(BackForward, StatesFollowOnlyTheirOwnFailures) {
    WindowUnderTest t(WithHistory("A\r\n"));
    auto& w = *t.window;
    auto cyan = [](Gtk::Button& b) { return b.get_style_context()->has_class("cyan"); };
    auto face = [](Gtk::Button& b) { return b.get_style_context()->has_class("button-face"); };

    t.browser->backError = 0x80004005u;  // nothing behind the page
    t.browser->calls.clear();
    w.backButton_.clicked();
    EXPECT_EQ(t.browser->calls, Lines{"GoBack"});  // no focus after a failed call
    EXPECT_FALSE(w.backButton_.get_sensitive());
    EXPECT_TRUE(face(w.backButton_));
    EXPECT_FALSE(cyan(w.backButton_));
    EXPECT_TRUE(w.forwardButton_.get_sensitive());
    EXPECT_TRUE(cyan(w.forwardButton_));

    t.browser->forwardError = 0x80004005u;
    t.browser->location = "http://here.example/";
    w.Forward();
    EXPECT_TRUE(w.backButton_.get_sensitive());  // the other one comes back, though this failed
    EXPECT_TRUE(cyan(w.backButton_));
    EXPECT_FALSE(w.forwardButton_.get_sensitive());
    EXPECT_TRUE(face(w.forwardButton_));

    t.browser->backError = 0x80004004u;  // any other error is only swallowed
    w.Back();
    EXPECT_TRUE(w.backButton_.get_sensitive());
    EXPECT_TRUE(w.forwardButton_.get_sensitive());
    EXPECT_TRUE(cyan(w.forwardButton_));

    t.browser->backError.reset();
    t.browser->forwardError.reset();
    t.browser->calls.clear();
    w.Back();
    w.Forward();
    EXPECT_EQ(t.browser->calls, (Lines{"GoBack", "SetFocus", "GoForward", "SetFocus"}));
    EXPECT_EQ(w.AddressText(), "http://here.example/");  // Forward writes the location at once
}

TEST(Toolbar, HomeRefreshStopMyPageAndSave) {
    WindowUnderTest t(WithHistory("http://my.example/long/\r\n"));
    auto& w = *t.window;
    t.browser->calls.clear();
    w.homeButton_.clicked();
    w.refreshButton_.clicked();
    w.stopButton_.clicked();
    w.savePageButton_.clicked();
    // The Save As prompt comes once the click has been handled, never inside it.
    EXPECT_EQ(t.browser->calls.size(), 6u);
    DrainMainLoop();
    EXPECT_EQ(t.browser->calls,
              (Lines{"GoHome", "SetFocus", "Refresh", "SetFocus", "Stop", "SetFocus", "ExecWB 4 1"}));

    t.browser->calls.clear();
    w.statusBar_.SetPanelText(1, "before");
    w.myPageButton_.clicked();  // the page set opens, not a longer history entry it begins
    EXPECT_EQ(t.browser->calls, Lines{"Navigate2 http://my.example/"});
    EXPECT_EQ(w.AddressText(), "http://my.example/");
    EXPECT_EQ(w.statusBar_.PanelText(1), "before");

    std::filesystem::remove(t.folder.File("Moja.ini"));
    t.browser->calls.clear();
    w.SetAddressText("kept");
    w.MyPage();  // silent without Moja.ini
    EXPECT_TRUE(t.browser->calls.empty());
    EXPECT_EQ(w.AddressText(), "kept");
}

TEST(Completion, TypedLetterFindsTheThirdEntryBeforeTheFirst) {
    WindowUnderTest t(WithHistory("http://a3.example/\r\nhttp://b.example/\r\nhttp://a1.example/\r\n"));
    t.Show();
    ASSERT_EQ(t.window->History().Entries(),
              (Lines{"http://a1.example/", "http://b.example/", "http://a3.example/"}));
    t.window->SetAddressText("");
    t.Type("H");
    EXPECT_EQ(t.window->AddressText(), "http://b.example/");  // index 1 is searched first
    EXPECT_EQ(t.Selection(), (std::pair{1, 17}));

    t.window->SetAddressText("");
    t.Type("http://a");
    EXPECT_EQ(t.window->AddressText(), "http://a3.example/");
    EXPECT_EQ(t.Selection(), (std::pair{8, 18}));
    t.Type("1");  // typing over the selection
    EXPECT_EQ(t.window->AddressText(), "http://a1.example/");
    EXPECT_EQ(t.Selection(), (std::pair{9, 18}));
}

TEST(Completion, BackspaceAndDeleteSuppressItUntilAnotherKey) {
    WindowUnderTest t(WithHistory("http://a.example/page\r\n"));
    t.Show();
    auto& w = *t.window;
    w.SetAddressText("");
    t.Type("http://a.");
    EXPECT_EQ(w.AddressText(), "http://a.example/page");
    t.Key(GDK_KEY_BackSpace);  // removes the selected completion
    EXPECT_TRUE(w.suppressCompletion_);
    EXPECT_EQ(w.AddressText(), "http://a.");
    t.Key(GDK_KEY_BackSpace);
    EXPECT_EQ(w.AddressText(), "http://a");
    // A page address written now is not completed either.
    w.SetAddressText("http://a.ex");
    EXPECT_EQ(w.AddressText(), "http://a.ex");
    t.Key(GDK_KEY_End);
    t.Type("a");  // a key going down ends the suppression before the text changes
    EXPECT_FALSE(w.suppressCompletion_);
    EXPECT_EQ(w.AddressText(), "http://a.example/page");  // completed as usual again
    EXPECT_EQ(t.Selection(), (std::pair{12, 21}));

    t.Key(GDK_KEY_Home);
    t.Key(GDK_KEY_Delete);
    EXPECT_TRUE(w.suppressCompletion_);
    EXPECT_EQ(w.AddressText(), "ttp://a.example/page");
}

TEST(Feedback, ProgressTextsAndBar) {
    WindowUnderTest t(WithHistory("A\r\n"));
    auto& w = *t.window;
    w.SetAddressText("http://p.example/");
    struct Case {
        std::int32_t progress;
        const char* text;
        double bar;
    };
    const Case cases[] = {
        {990000, "Opening: http://p.example/  99%", 0.99},
        {1000000, "Opening: http://p.example/  99%", 0.99},  // 100 or more: nothing changes
        {995000, "Opening: http://p.example/  99%", 0.99},   // rounds to 100
        {255000, "Opening: http://p.example/  26%", 0.26},
        {15000, "Opening: http://p.example/  2%", 0.02},
        {5000, "Opening: http://p.example/  0%", 0.0},
        {0, "Ready", 0.0},
        {-1, "Opening: http://p.example/  0%", 0.0},
    };
    for (const auto& c : cases) {
        t.browser->events->OnProgressChange(c.progress, 1000000);
        EXPECT_EQ(w.statusBar_.PanelText(1), c.text) << c.progress;
        EXPECT_DOUBLE_EQ(w.progressBar_.get_fraction(), c.bar) << c.progress;
    }
}

// The engine's downloads share panel 1 with the page loads, in the orders the engine gives:
// a page's load status holds the panel while it loads; the end of a download is shown when it
// comes; the load of the link that became the download ends on what the download said.
TEST(Feedback, EngineDownloadsShareTheStatusPanelWithThePageLoads) {
    using Stage = web::EngineDownload::Stage;
    auto download = [](Stage stage, std::int64_t received, const std::string& address = "http://f.example/a.zip") {
        web::EngineDownload d;
        d.stage = stage;
        d.address = address;
        d.path = "/tmp/a.zip";
        d.name = "a.zip";
        d.received = received;
        d.total = 1000;
        d.reason = stage == Stage::Failed ? "Connection reset by peer" : "";
        return d;
    };
    WindowUnderTest t;
    auto& w = *t.window;
    auto* events = t.browser->events;
    w.SetAddressText("http://p.example/");

    // A running download while another page loads: the page's texts, then its "Ready"; the
    // download's progress comes back with its next piece.
    events->OnDownloadBegin();
    events->OnProgressChange(500000, 1000000);
    events->OnEngineDownload(download(Stage::Running, 400));
    EXPECT_EQ(w.statusBar_.PanelText(1), "Opening: http://p.example/  50%");
    events->OnProgressChange(0, 1000000);
    events->OnDownloadComplete();
    EXPECT_EQ(w.statusBar_.PanelText(1), "Ready");
    events->OnEngineDownload(download(Stage::Running, 400));
    EXPECT_EQ(w.statusBar_.PanelText(1), "Downloading a.zip: 40 %");

    // Its end during a page load is shown at once; the page's load status then takes over.
    events->OnDownloadBegin();
    events->OnEngineDownload(download(Stage::Failed, 400));
    EXPECT_EQ(w.statusBar_.PanelText(1), "Download of a.zip failed: Connection reset by peer");
    events->OnProgressChange(300000, 1000000);
    EXPECT_EQ(w.statusBar_.PanelText(1), "Opening: http://p.example/  30%");
    events->OnProgressChange(0, 1000000);
    events->OnDownloadComplete();
    EXPECT_EQ(w.statusBar_.PanelText(1), "Ready");

    // The link's own load ends after its (small) download is whole, running or finished.
    for (Stage stage : {Stage::Running, Stage::Finished}) {
        events->OnBeforeNavigate2("http://f.example/a.zip");
        events->OnDownloadBegin();
        events->OnEngineDownload(download(stage, 1000));
        events->OnProgressChange(0, 1000000);
        events->OnDownloadComplete();
        EXPECT_EQ(w.statusBar_.PanelText(1), stage == Stage::Running ? "Downloading a.zip: 100 %" : "Downloaded a.zip");
    }
}

TEST(Feedback, DownloadBeginAndCompleteSwitchBarAndPictureWhateverTheFileNamesCase) {
    WindowUnderTest t(ProgramFiles{{"sun.GIF", kGif}, {"STATIC.gif", kGif}});
    auto& w = *t.window;
    EXPECT_EQ(w.activityPicture_.ShownFile(), t.folder.File("STATIC.gif"));  // start-up's "Static"
    t.browser->events->OnDownloadBegin();
    EXPECT_TRUE(w.progressBar_.get_visible());
    EXPECT_EQ(w.activityPicture_.ShownFile(), t.folder.File("sun.GIF"));
    EXPECT_EQ(w.activityPicture_.get_accessible()->get_description(), "Page loading");
    t.browser->events->OnDownloadComplete();
    EXPECT_FALSE(w.progressBar_.get_visible());
    EXPECT_EQ(w.activityPicture_.ShownFile(), t.folder.File("STATIC.gif"));

    WindowUnderTest bare;  // no pictures at all: nothing shown, no error
    bare.browser->events->OnDownloadBegin();
    EXPECT_EQ(bare.window->activityPicture_.ShownFile(), "");
}

// The navigation events show the page's address as it is, also where a longer history entry
// begins with it; what the user types is still completed.
TEST(Feedback, AddressBoxShowsThePagesOwnAddress) {
    WindowUnderTest t(WithHistory("http://long.example/path/page.html\r\nhttp://h.example/page2.html\r\n"));
    t.Show();
    auto& w = *t.window;
    t.browser->events->OnBeforeNavigate2("http://long.example/");
    EXPECT_EQ(w.AddressText(), "http://long.example/");
    t.browser->events->OnProgressChange(500000, 1000000);
    EXPECT_EQ(w.statusBar_.PanelText(1), "Opening: http://long.example/  50%");
    t.browser->events->OnBeforeNavigate2("http://frame.example/");
    EXPECT_EQ(w.AddressText(), "http://frame.example/");
    t.browser->events->OnDocumentComplete("http://h.example/page");
    EXPECT_EQ(w.AddressText(), "http://h.example/page");
    // Forward shows the browser's location as it is.
    t.browser->location = "http://h.example/page";
    w.Forward();
    EXPECT_EQ(w.AddressText(), "http://h.example/page");
    // Enter opens what the box shows.
    t.browser->calls.clear();
    t.Key(GDK_KEY_Return);
    EXPECT_TRUE(RunUntil([&] { return t.browser->calls.size() >= 2; }, 5000));
    EXPECT_EQ(t.browser->calls.back(), "Navigate2 http://h.example/page");
    // Typing completes as before.
    t.Address().grab_focus();
    w.SetAddressText("");
    t.Type("http://h.example/page2");  // (Enter has added .../page to the history)
    EXPECT_EQ(w.AddressText(), "http://h.example/page2.html");
}

TEST(Feedback, ClockPanelShowsTimeOrDateAndKeepsItselfCurrent) {
    WindowUnderTest t;
    auto& bar = t.window->statusBar_;
    auto now = [](const char* format) {
        GDateTime* dt = g_date_time_new_now_local();
        gchar* text = g_date_time_format(dt, format);
        std::string s(text);
        g_free(text);
        g_date_time_unref(dt);
        return s;
    };
    ASSERT_EQ(bar.Style(2), desktop::kPanelTime);
    // The clock turns once a second: the panel shows the time of now, or of a moment ago.
    std::string before = now("%X");
    std::string shown = bar.PanelText(2);
    EXPECT_TRUE(shown == before || shown == now("%X") || RunUntil([&] { return bar.PanelText(2) == now("%X"); }, 3000))
        << shown;
    std::string first = bar.PanelText(2);
    EXPECT_TRUE(RunUntil([&] { return bar.PanelText(2) != first; }, 3000));  // it keeps itself current
    bar.SetPanelStyle(2, desktop::kPanelDate);
    EXPECT_EQ(bar.PanelText(2), now("%x"));
    EXPECT_EQ(bar.get_children().size(), 2u);
}

TEST(Speech, RunningStateDrivesTheTwoButtons) {
    WindowUnderTest t;
    auto& w = *t.window;
    // A recogniser that can listen: the machine may have no microphone.
    StandInRecognizer::Log log;
    w.recognizer_ = std::make_unique<StandInRecognizer>(log);
    w.voiceStartButton_.clicked();
    EXPECT_TRUE(w.speechRunning_);
    EXPECT_TRUE(w.speechTimer_.Enabled());
    EXPECT_FALSE(w.voiceStartButton_.get_sensitive());
    EXPECT_TRUE(w.voiceStopButton_.get_sensitive());
    w.voiceStopButton_.clicked();
    EXPECT_FALSE(w.speechRunning_);
    EXPECT_FALSE(w.speechTimer_.Enabled());
    EXPECT_TRUE(w.voiceStartButton_.get_sensitive());
    EXPECT_FALSE(w.voiceStopButton_.get_sensitive());
}

TEST(Controls, NamesTooltipsAndFocusOrder) {
    WindowUnderTest t;
    t.Show();
    auto& w = *t.window;
    struct Case {
        Gtk::Button* button;
        const char* tooltip;
    };
    const Case cases[] = {
        {&w.backButton_, "Back (Back)"},          {&w.forwardButton_, "Forward (Forward)"},
        {&w.refreshButton_, "Refresh (Refresh)"}, {&w.homeButton_, "Home (Home)"},
        {&w.stopButton_, "Stop (Stop)"},         {&w.myPageButton_, "My Page (My)"},
        {&w.favoritesButton_, "Favorites (Favorite)"}, {&w.optionsButton_, "Options (Options)"},
        {&w.alarmButton_, "Alarm (Alarm)"},       {&w.downloadManagerButton_, "Download manager (Download)"},
        {&w.savePageButton_, "Save Page (Save)"}, {&w.aboutButton_, "About (About)"},
        {&w.openButton_, "Open (open)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.button->get_tooltip_text(), c.tooltip);
        EXPECT_EQ(c.button->get_accessible()->get_name(), c.tooltip);
    }
    EXPECT_EQ(w.voiceStartButton_.get_tooltip_text(), "Start voice commands");
    EXPECT_EQ(w.voiceStopButton_.get_tooltip_text(), "Stop voice commands");
    EXPECT_EQ(w.addressBox_.get_accessible()->get_name(), "Address:");
    EXPECT_EQ(w.addressLabel_.get_text(), "Address:");
    EXPECT_EQ(w.openButton_.get_label(), "Open");
    EXPECT_EQ(w.get_title(), "Orvalis");
    EXPECT_TRUE(w.openButton_.has_default());
    EXPECT_FALSE(w.downloadSwitch_.get_visible());
    EXPECT_FALSE(w.speechText_.get_visible());
    // Tab runs from the browser through the design's order. A window the display has not made
    // active takes no focus moves, so it is made active first.
    w.present();
    ASSERT_TRUE(RunUntil([&] { return w.is_active(); }, 5000));
    t.browser->SetFocus();
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        bool r = w.child_focus(Gtk::DIR_TAB_FORWARD);
        EXPECT_TRUE(r);
        Gtk::Widget* f = w.get_focus();
        order.push_back(f ? f->get_name() : "none");
    }
    EXPECT_EQ(order, (Lines{"CmdGO", "txtAdresaEdit", "CmdBack", "CmdRefresh"}));
}

}  // namespace
}  // namespace orvalis::testing

namespace orvalis::testing {
namespace {

TEST(AddressList, DropsDownAndAChosenEntryBecomesTheText) {
    WindowUnderTest t(WithHistory("http://one.example/\r\nhttp://two.example/\r\n"));
    t.Show();
    auto& box = t.window->addressBox_;
    ASSERT_EQ(box.ItemCount(), 2u);
    EXPECT_EQ(box.Item(0), "http://two.example/");
    box.Arrow().clicked();
    EXPECT_TRUE(RunUntil([&] { return box.DroppedDown(); }, 5000));
    box.ChooseItem(1);
    EXPECT_FALSE(box.DroppedDown());
    EXPECT_EQ(t.window->AddressText(), "http://one.example/");
    t.window->Open();
    EXPECT_EQ(t.browser->calls.back(), "Navigate2 http://one.example/");
    EXPECT_EQ(box.ItemCount(), 2u);
}

// The list drops down as wide as the address box, inside the window, whatever the length of
// its entries: a long one is shortened in its middle, and none ends the program.
TEST(AddressList, LongEntriesDropDownInsideTheWindow) {
    for (std::size_t length : {300u, 3500u, 4300u, 20000u}) {
        std::string longEntry = "http://long.example/" + std::string(length, 'a') + "/end";
        WindowUnderTest t(WithHistory(longEntry + "\r\nhttp://short.example/\r\n"));
        t.Show();
        auto& box = t.window->addressBox_;
        t.Address().grab_focus();
        t.Key(GDK_KEY_Down, GDK_MOD1_MASK);  // Alt+Down
        ASSERT_TRUE(RunUntil([&] { return box.DroppedDown(); }, 5000)) << length;
        Gtk::Widget* list = box.Arrow().get_toplevel();
        DrainMainLoop();
        // The pop-up lies within the window, its left edge no further left than the box's.
        int winWidth = t.window->get_allocated_width();
        EXPECT_LE(box.ListWidth(), winWidth) << length;
        EXPECT_LE(box.ListWidth(), box.get_allocated_width()) << length;
        Gtk::Widget& popup = box.Popup();
        int x = 0, y = 0;
        popup.translate_coordinates(*list, 0, 0, x, y);
        EXPECT_GE(x, 0) << length;
        EXPECT_LE(x + popup.get_allocated_width(), winWidth) << length;
        EXPECT_LE(popup.get_allocated_width(), winWidth) << length;
        t.Key(GDK_KEY_Escape);
        box.CloseUp();
        EXPECT_TRUE(RunUntil([&] { return !box.DroppedDown(); }, 5000));
        box.Arrow().clicked();  // the arrow too
        ASSERT_TRUE(RunUntil([&] { return box.DroppedDown(); }, 5000)) << length;
        DrainMainLoop();
        box.ChooseItem(1);
        EXPECT_EQ(t.window->AddressText(), longEntry);
    }
}

}  // namespace
}  // namespace orvalis::testing
