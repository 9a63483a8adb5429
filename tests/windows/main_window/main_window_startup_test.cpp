// Start-up and shutdown of the main window: the settings files in every state, the command
// line, the history written back, and the warning when it cannot be.
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>

#include <filesystem>

#include "support/gtk_environment.h"
#include "window_fixture.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr char kMojaFull[] = "http://my.example/\r\nFalse\r\n 1 \r\n";
// Commas and line ends both separate values, so this fills three slots: zip, rar, exe.
constexpr char kExtensions[] = "zip,rar\r\nexe\r\n";
// Loading reverses the lines: this file becomes the list C, B, A.
constexpr char kHistory[] = "A\r\nB\r\nC\r\n";

// One value per line: Values(27) gives e0 to e26, which is more than start-up accepts.
std::string Values(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "e" + std::to_string(i) + "\r\n";
    return s;
}

TEST(StartUp, RestingStateOfVoiceActivityAndBrowser) {
    WindowUnderTest t(ProgramFiles{{"Static.gif", "GIF89a"}});
    auto& w = *t.window;
    EXPECT_TRUE(w.voiceStartButton_.get_sensitive());
    EXPECT_FALSE(w.voiceStopButton_.get_sensitive());
    EXPECT_FALSE(w.speechRunning_);
    EXPECT_EQ(w.speechInsertPos_, 0);
    EXPECT_EQ(w.speechText_.get_text(), "");
    EXPECT_FALSE(w.speechTimer_.Enabled());
    EXPECT_EQ(w.speechTimer_.Interval(), 1000u);
    EXPECT_FALSE(w.progressBar_.get_visible());
    EXPECT_EQ(w.statusBar_.PanelText(1), "");
    EXPECT_EQ(w.statusBar_.PanelWidth(1), 6440);
    EXPECT_FALSE(w.suppressCompletion_);
    // Both buttons start enabled although no page has been visited; it takes a failed Back or
    // Forward call to disable one.
    EXPECT_TRUE(w.backButton_.get_sensitive());
    EXPECT_TRUE(w.forwardButton_.get_sensitive());
}

TEST(StartUp, EachSettingsFileMissingOrShort) {
    struct Case {
        const char* what;
        ProgramFiles files;
        bool date;
        bool downloader;
        Lines extensions;  // the first slots
        Lines history;
    };
    // Settings read before a failure stay in force. With two lines in Moja.ini the date is already
    // chosen when the missing third line ends start-up, and with 27 extensions e0 and e1 are in
    // their slots but the history is not read. An empty CfgIE.ini gives no entries, while a single
    // empty line gives one empty entry.
    const Case cases[] = {
        {"no files at all", {}, false, false, {""}, {}},
        {"all three", {{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", kHistory}},
         true, true, {"zip", "rar", "exe", ""}, {"C", "B", "A"}},
        {"Moja.ini missing", {{"Extenzije.ini", kExtensions}, {"CfgIE.ini", kHistory}}, false, false, {""}, {}},
        {"Moja.ini one line", {{"Moja.ini", "http://my/\r\n"}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", kHistory}},
         false, false, {""}, {}},
        {"Moja.ini two lines, date", {{"Moja.ini", "http://my/\r\nFalse\r\n"}, {"Extenzije.ini", kExtensions},
                                      {"CfgIE.ini", kHistory}}, true, false, {""}, {}},
        {"Moja.ini empty", {{"Moja.ini", ""}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", kHistory}},
         false, false, {""}, {}},
        {"Extenzije.ini missing", {{"Moja.ini", kMojaFull}, {"CfgIE.ini", kHistory}}, true, true, {""}, {}},
        {"Extenzije.ini empty", {{"Moja.ini", kMojaFull}, {"Extenzije.ini", ""}, {"CfgIE.ini", kHistory}},
         true, true, {""}, {}},
        {"Extenzije.ini with 27 values", {{"Moja.ini", kMojaFull}, {"Extenzije.ini", Values(27)}, {"CfgIE.ini", kHistory}},
         true, true, {"e0", "e1"}, {}},
        {"CfgIE.ini missing", {{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}}, true, true, {"zip"}, {}},
        {"CfgIE.ini empty", {{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", ""}},
         true, true, {"zip"}, {}},
        {"CfgIE.ini one empty line", {{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", "\r\n"}},
         true, true, {"zip"}, {""}},
        {"Moja.ini lower-case false, 1.0", {{"Moja.ini", "x\r\nfalse\r\n1.0\r\n"}, {"Extenzije.ini", kExtensions}},
         false, true, {"zip"}, {}},
        {"Moja.ini TRUE, 2", {{"Moja.ini", "x\r\nTRUE\r\n 2 \r\n"}, {"Extenzije.ini", kExtensions}}, false, false,
         {"zip"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowUnderTest t(c.files);
        auto& w = *t.window;
        EXPECT_EQ(w.statusBar_.Style(2), c.date ? desktop::kPanelDate : desktop::kPanelTime);
        EXPECT_EQ(w.downloadSwitch_.get_active(), c.downloader);
        // Only the listed slots are compared; a lone "" states that the first slot is still empty.
        for (std::size_t i = 0; i < c.extensions.size(); ++i) EXPECT_EQ(w.downloadExtensions_[i], c.extensions[i]) << i;
        EXPECT_EQ(w.History().Entries(), c.history);
        EXPECT_EQ(w.addressBox_.ItemCount(), c.history.size());
        EXPECT_EQ(t.browser->calls.front(), "GoHome");  // the start page comes before the files
    }
}

TEST(StartUp, CommandLineOpensTheStartPage) {
    struct Case {
        const char* line;
        const char* call;
        bool filesRead;
    };
    const Case cases[] = {
        {"", "GoHome", true},
        {"\"http://a.example/x y\"", "Navigate2 http://a.example/x y", true},
        {"http://a.example/x y", "Navigate2 http://a.example/x y", true},
        {"\"/home/u/My Page.html\"", "Navigate2 /home/u/My Page.html", true},
        {"\"http://a.example/\"x", "Navigate2 http://a.example/\"", true},  // the last character is not looked at
        {"\"\"", "Navigate2 ", true},
        {"\"", nullptr, false},  // a lone quote holds no address: start-up ends there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WindowUnderTest t({{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", kHistory}}, c.line);
        if (c.call)
            EXPECT_EQ(t.browser->calls, Lines{c.call});
        else
            EXPECT_TRUE(t.browser->calls.empty());
        // kMojaFull selects the date, so the date style means Moja.ini was read; three history
        // entries mean the last file was reached too.
        EXPECT_EQ(t.window->statusBar_.Style(2) == desktop::kPanelDate, c.filesRead);
        EXPECT_EQ(t.window->History().Size(), c.filesRead ? 3u : 0u);
    }
}

TEST(StartUp, BrowserErrorEndsTheSequenceSilently) {
    WindowUnderTest t({{"Moja.ini", kMojaFull}, {"CfgIE.ini", kHistory}}, "http://x/",
                      [](StandInBrowser& b) { b.navigateError = 0x80004005u; });
    // Had start-up gone on after the failed navigation, kMojaFull would have switched this panel
    // to the date.
    EXPECT_EQ(t.window->statusBar_.Style(2), desktop::kPanelTime);
    EXPECT_EQ(t.window->History().Size(), 0u);
}

TEST(StartUp, FirstPageEventsFindNoHistoryYet) {
    // The start page's events run before the files are read: its address is not completed
    // from the stored history.
    WindowUnderTest t({{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", "http://a.example/long\r\n"}},
                      "http://a.example/", [](StandInBrowser& b) {
                          // The hook is passed in as set-up because the start page is opened while
                          // the window is being built; setting it afterwards would miss that
                          // navigation.
                          b.duringNavigate = [&b](const std::string& a) { b.events->OnBeforeNavigate2(a); };
                      });
    EXPECT_EQ(t.window->AddressText(), "http://a.example/");
    // The longer address was loaded after all, so it was the order of the steps that kept it out
    // of the address box.
    EXPECT_EQ(t.window->History().Size(), 1u);
}

TEST(StartUp, NoticeIsShownOnceWhenTheFirstPageHasLoaded) {
    // Pages running without the sandbox: the program says so where the first page's "Ready"
    // stood, and the next load's texts replace it.
    TempFolder folder;
    auto stand = std::make_unique<StandInBrowser>();
    // The window takes ownership of the browser below, so this reference is the way to reach it
    // afterwards; it is valid as long as w lives.
    StandInBrowser& browser = *stand;
    main_window::StartupContext context{folder.Path(), "http://a.example/"};
    context.startupNotice = "Pages are not sandboxed: bubblewrap is not installed";
    main_window::MainWindow w(context, std::move(stand));
    // Replays one whole page load in order. The progress of 0 is what writes "Ready", the text the
    // notice has to replace on the first load.
    auto load = [&](const std::string& address) {
        browser.events->OnBeforeNavigate2(address);
        browser.events->OnDownloadBegin();
        browser.events->OnProgressChange(500000, 1000000);
        browser.events->OnProgressChange(0, 1000000);
        browser.events->OnDownloadComplete();
        browser.events->OnDocumentComplete(address);
    };
    // The start page has been requested but no load events have come yet, so the notice is still
    // held back.
    EXPECT_EQ(w.statusBar_.PanelText(1), "");
    load("http://a.example/");
    EXPECT_EQ(w.statusBar_.PanelText(1), context.startupNotice);
    load("http://b.example/");
    EXPECT_EQ(w.statusBar_.PanelText(1), "Ready");
}

TEST(Shutdown, WritesTheListBackInItsOrderWithThisRunsAddresses) {
    WindowUnderTest t({{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}, {"CfgIE.ini", kHistory}});
    t.window->SetAddressText("http://new.example/");
    t.window->Open();
    ASSERT_TRUE(t.Close());
    // The list is written in its own order, not turned back: A, B, C was loaded as C, B, A and is
    // stored that way, with the new address at the end.
    EXPECT_EQ(t.folder.Read("CfgIE.ini"), "C\r\nB\r\nA\r\nhttp://new.example/\r\n");
    EXPECT_FALSE(t.window->get_visible());
}

TEST(Shutdown, FirstStartCreatesTheHistoryFile) {
    WindowUnderTest t;
    ASSERT_TRUE(t.Close());
    EXPECT_TRUE(t.folder.Exists("CfgIE.ini"));
    EXPECT_EQ(t.folder.Read("CfgIE.ini"), "");
}

TEST(Shutdown, StoredHistoryIsKeptWhenStartUpEndedBeforeReadingIt) {
    struct Case {
        const char* what;
        ProgramFiles files;
        const char* expected;
    };
    const Case cases[] = {
        {"Moja.ini missing", {{"CfgIE.ini", kHistory}}, "C\r\nB\r\nA\r\nhttp://new/\r\n"},
        {"Extenzije.ini missing", {{"Moja.ini", kMojaFull}, {"CfgIE.ini", kHistory}}, "C\r\nB\r\nA\r\nhttp://new/\r\n"},
        {"an address already stored", {{"CfgIE.ini", "http://new/\r\nA\r\n"}}, "A\r\nhttp://new/\r\n"},
        {"nothing stored", {}, "http://new/\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowUnderTest t(c.files);
        EXPECT_EQ(t.window->History().Size(), 0u);
        t.window->SetAddressText("http://new/");
        t.window->Open();
        EXPECT_TRUE(t.Close());
        EXPECT_EQ(t.folder.Read("CfgIE.ini"), c.expected);
    }
    // After Delete all the list is the whole history, whatever start-up did.
    WindowUnderTest t(ProgramFiles{{"CfgIE.ini", kHistory}});
    // Start-up ended without reading the history here as well, but clearing must override the
    // joining, or C, B and A would come back at closing.
    t.window->ClearHistory();
    ASSERT_TRUE(t.Close());
    EXPECT_EQ(t.folder.Read("CfgIE.ini"), "");
}

TEST(Shutdown, UnwritableHistoryShowsTheWarningAndStillCloses) {
    WindowUnderTest t(ProgramFiles{{"Moja.ini", kMojaFull}, {"Extenzije.ini", kExtensions}});
    // Created after the window, so start-up simply found no history file and only the write at
    // closing meets the folder.
    std::filesystem::create_directory(t.folder.File("CfgIE.ini"));  // a folder where the file belongs
    t.Show();
    std::string title, text;
    // Starts as a type the warning does not have, so the check below fails if no dialog was seen.
    Gtk::MessageType type = Gtk::MESSAGE_OTHER;
    // The warning runs modal; answer it from inside its own loop once it is on the screen.
    auto answer = Glib::signal_timeout().connect([&] {
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
            auto* box = dynamic_cast<Gtk::MessageDialog*>(top);
            // Returning true from the timer keeps it polling every 20 ms until a mapped message
            // dialog turns up.
            if (!box || !box->get_mapped()) continue;
            // The texts are copied before the response, since the dialog may be gone once its loop
            // ends.
            title = box->get_title();
            text = box->property_text().get_value();
            type = box->property_message_type().get_value();
            box->response(Gtk::RESPONSE_OK);
            return false;
        }
        return true;
    }, 20);
    // Blocks in the warning's own loop until the timer above answers it, so the timer must be
    // connected first.
    ASSERT_TRUE(t.Close());
    EXPECT_EQ(title, "75");
    EXPECT_EQ(text, "Path/File access error");
    EXPECT_EQ(type, Gtk::MESSAGE_WARNING);
    EXPECT_FALSE(t.window->get_visible());
    // Ends the polling if no dialog ever came; the callback refers to this test's local variables
    // and must not outlive them.
    answer.disconnect();
}

}  // namespace
}  // namespace orvalis::testing
