// The options window on its own, over a stand-in main window: its controls, its load, OK and
// Cancel by every route (click, key, close box, voice), a read-only program folder, the
// associations it makes and the network settings button.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "windows/options/options_window.h"
#include "options_fixture.h"
#include "core/registry_store.h"
#include "desktop/twips.h"
#include "support/gtk_environment.h"
#include "support/read_only_folder.h"
#include "support/screenshot.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using options::DeleteAllQuestion;
using options::kDeleteAllQuestion;
using options::kWebsiteDataNotClearedText;
using options::OptionsWindow;
using desktop::TwipsToPixels;

// The registry key that the associated extensions point to. The desktop entry's file name is built
// on it too, with hyphens for the blanks, and the tests below spell that name and one registry
// line out as literals, so they change along with it.
constexpr char kClass[] = "A sample extension.NewExt";

std::string MojaOf(const std::string& line1, const std::string& line2, const std::string& line3) {
    return line1 + "\r\n" + line2 + "\r\n" + line3 + "\r\n";
}

TEST(OptionsWindow, ControlsAtTheirPlacesWithCaptionsAndNames) {
    OptionsUnderTest t;
    OptionsWindow& f = t.Open();
    EXPECT_EQ(f.get_title(), "Options");
    EXPECT_FALSE(f.get_resizable());
    EXPECT_TRUE(f.get_modal());
    EXPECT_EQ(f.get_transient_for(), &t.host.Window());
    int w = 0, h = 0;
    f.get_size(w, h);
    EXPECT_EQ(w, TwipsToPixels(5835));
    EXPECT_EQ(h, TwipsToPixels(5610));

    struct Place {
        Gtk::Widget* widget;
        const char* caption;           // the control's caption and accessible name
        int left, top, width, height;  // twips, within the window
    };
    // Places are measured from the window's corner even for controls drawn inside a frame:
    // watchOption_ has top 2190, which is 360 below the top of its frame at 1830. Moving a frame
    // therefore means changing the rows of its contents as well.
    const Place places[] = {
        {&f.myPageFrame_, "My Page", 90, 60, 5655, 1665},
        {&f.myPageLabel_, "Enter URL:", 240, 330, 5205, 345},
        {&f.myPageEntry_, "Enter URL:", 240, 570, 5205, 345},
        {&f.networkSettingsButton_, "Internet Settings", 240, 1110, 5205, 315},
        {&f.statusBarFrame_, "Status bar", 90, 1830, 5655, 975},
        {&f.watchOption_, "Show watch", 510, 2190, 2475, 345},
        {&f.dateOption_, "Show date", 3150, 2190, 2475, 345},
        {&f.historyFrame_, "Page History", 90, 2910, 2745, 885},
        {&f.deleteAllBox_, "Delete all", 540, 3210, 1155, 315},
        {&f.downloaderFrame_, "Download manager", 2970, 2910, 2775, 885},
        {&f.downloaderBox_, "Use Orvalis manager", 3150, 3240, 2415, 285},
        {&f.extensionsFrame_, "Associate extensions", 90, 3870, 5655, 1065},
        {&f.htmlBox_, "html", 510, 4140, 2055, 195},
        {&f.htmBox_, "htm", 510, 4440, 2175, 255},
        {&f.shtmlBox_, "shtml", 3120, 4170, 2565, 225},
        {&f.phpBox_, "php", 3120, 4440, 2115, 255},
        {&f.okButton_, "OK", 1560, 5070, 1305, 435},
        {&f.cancelButton_, "Cancel", 2940, 5070, 1305, 435},
        {&f.teachVoiceButton_, "Teach my voice", 4320, 5070, 1425, 435},
    };
    for (const auto& p : places) {
        const std::string name = p.widget->get_name();
        Gtk::Allocation a = p.widget->get_allocation();
        EXPECT_EQ(a.get_x(), TwipsToPixels(p.left)) << name;
        EXPECT_EQ(a.get_y(), TwipsToPixels(p.top)) << name;
        EXPECT_EQ(a.get_width(), TwipsToPixels(p.width)) << name;
        EXPECT_EQ(a.get_height(), TwipsToPixels(p.height)) << name;
        // The entry has no caption of its own, so it has to carry its label's text as its
        // accessible name; a screen reader would otherwise have nothing to say for it.
        EXPECT_EQ(p.widget->get_accessible()->get_name(), p.caption) << name;
        // Check boxes and option buttons derive from Gtk::Button in gtkmm, so this covers them as
        // well as the push buttons. The label is neither a button nor a frame, which is why its
        // text is checked after the loop.
        if (auto* b = dynamic_cast<Gtk::Button*>(p.widget)) EXPECT_EQ(b->get_label(), p.caption) << name;
        if (auto* fr = dynamic_cast<Gtk::Frame*>(p.widget)) EXPECT_EQ(fr->get_label(), p.caption) << name;
    }
    EXPECT_EQ(f.myPageLabel_.get_text(), "Enter URL:");
    EXPECT_EQ(f.okButton_.get_tooltip_text(), "(OK)");
    EXPECT_EQ(f.cancelButton_.get_tooltip_text(), "(Cancel)");
    EXPECT_TRUE(f.okButton_.has_default());

    // The first values of every opening.
    EXPECT_TRUE(f.watchOption_.get_active());
    EXPECT_FALSE(f.dateOption_.get_active());
    // Value() is a number and not a bool because the box has a third state: 0 is clear, 1 ticked
    // and 2 ticked but greyed.
    EXPECT_EQ(f.deleteAllBox_.Value(), 0);
    EXPECT_EQ(f.downloaderBox_.Value(), 1);
    for (auto* box : {&f.htmlBox_, &f.htmBox_, &f.shtmlBox_, &f.phpBox_}) EXPECT_EQ(box->Value(), 0);
    EXPECT_EQ(f.myPageEntry_.get_text(), "");
    EXPECT_EQ(f.voiceTimer.Interval(), 500u);
    // The fixture leaves the host's voice poller off unless told otherwise, and the window's own
    // timer follows it at load.
    EXPECT_FALSE(f.voiceTimer.Enabled());
    EXPECT_EQ(f.get_focus(), &f.myPageEntry_);
}

// Focus starts in myPageEntry_, so the expected list begins with the control after it and ends
// with the entry itself, which shows that Tab wraps round. dateOption_ is missing because
// watchOption_ is the selected one of the pair.
TEST(OptionsWindow, TabGoesThroughTheControlsInOrder) {
    OptionsUnderTest t;
    OptionsWindow& f = t.Open();
    // Tab visits the selected one of the two option buttons; arrows move within them.
    std::vector<Gtk::Widget*> expected = {&f.networkSettingsButton_,
                                          &f.watchOption_,
                                          &f.deleteAllBox_,
                                          &f.downloaderBox_,
                                          &f.htmlBox_,
                                          &f.htmBox_,
                                          &f.shtmlBox_,
                                          &f.phpBox_,
                                          &f.okButton_,
                                          &f.cancelButton_,
                                          &f.teachVoiceButton_,
                                          &f.myPageEntry_};
    // The presses build on one another: one control added, removed or moved in the tab order makes
    // the later steps fail too, so the first failure is the one to read.
    for (Gtk::Widget* next : expected) {
        PressKey(f, GDK_KEY_Tab);
        EXPECT_EQ(f.get_focus(), next) << (f.get_focus() ? f.get_focus()->get_name().raw() : "none") << " instead of "
                                       << next->get_name();
    }
}

// The first line goes to the entry whole, comma included. The third becomes a number rounded to
// the nearest integer, halves to the even one, and is put into the box; a number outside 0 to 2 is
// refused and the box keeps the tick it started with.
TEST(OptionsWindow, LoadTakesMyPageAndTheDownloadSwitchFromMojaIni) {
    struct Case {
        const char* what;
        std::string moja;  // "" : no file
        std::string text;
        int downloader;
    };
    // The first three cases have no third line, so the box stays at 1. In the last one " 1 0 "
    // ends at 1 whichever way it is read: as 1, or as 10, which is refused just as 7 is.
    const Case cases[] = {
        {"no file", "", "", 1},
        {"one line", "http://my/,a\r\n", "http://my/,a", 1},
        {"two lines", "http://my/\r\nFalse\r\n", "http://my/", 1},
        {"0", MojaOf("m", "True", " 0 "), "m", 0},
        {"1", MojaOf("m", "True", " 1 "), "m", 1},
        {"2: ticked and greyed", MojaOf("m", "True", " 2 "), "m", 2},
        {"7: refused, stays ticked", MojaOf("m", "True", " 7 "), "m", 1},
        {"-1: refused", MojaOf("m", "True", "-1"), "m", 1},
        {"0.5 rounds to the even 0", MojaOf("m", "True", "0.5"), "m", 0},
        {"1.5 rounds to the even 2", MojaOf("m", "True", "1.5"), "m", 2},
        {"2.5 rounds to the even 2", MojaOf("m", "True", "2.5"), "m", 2},
        {"-0.4 rounds to 0", MojaOf("m", "True", "-0.4"), "m", 0},
        {"a word counts as 0", MojaOf("m", "True", "yes"), "m", 0},
        {"blanks inside the number", MojaOf("m", "True", " 1 0 "), "m", 1},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, since the file must exist before the window is created
        // and a folder left from the case before would spoil "no file".
        OptionsUnderTest t(c.moja);
        OptionsWindow& f = t.Open();
        EXPECT_EQ(f.myPageEntry_.get_text(), c.text) << c.what;
        EXPECT_EQ(f.downloaderBox_.Value(), c.downloader) << c.what;
        // Value 2 is displayed through GTK's inconsistent state. The box must stay sensitive all
        // the same, or the user could not click it out of that state.
        EXPECT_EQ(f.downloaderBox_.get_inconsistent(), c.downloader == 2) << c.what;
        EXPECT_TRUE(f.downloaderBox_.get_sensitive()) << c.what;
        // The "two lines" case is the telling one: its second line is False, and "Show watch" is
        // still the active choice after the load.
        EXPECT_TRUE(f.watchOption_.get_active()) << c.what << ": the load leaves the clock choice alone";
    }
}

// OK writes the state of the controls, not the text that was loaded. So "2" comes back as " 2 ", a
// refused 7 comes back as " 1 ", and a missing file is created with an empty first line.
TEST(OptionsWindow, OkWritesMojaIniAndAppliesTheSettings) {
    struct Case {
        const char* what;
        std::string moja;
        bool chooseDate;
        bool clickDownloader;  // one click on the box
        std::string written;
        bool downloadSwitch;
    };
    const Case cases[] = {
        {"as loaded", MojaOf("http://a/", "True", " 1 "), false, false, MojaOf("http://a/", "True", " 1 "), true},
        {"date chosen", MojaOf("http://a/", "True", " 1 "), true, false, MojaOf("http://a/", "False", " 1 "), true},
        {"0 loaded", MojaOf("http://a/", "True", " 0 "), false, false, MojaOf("http://a/", "True", " 0 "), false},
        {"2 loaded stays 2 and ticks the switch", MojaOf("x", "False", "2"), false, false, MojaOf("x", "True", " 2 "),
         true},
        {"2 clicked becomes 0", MojaOf("x", "True", "2"), false, true, MojaOf("x", "True", " 0 "), false},
        {"7 loaded: the box kept its tick", MojaOf("x", "True", "7"), false, false, MojaOf("x", "True", " 1 "), true},
        {"no file", "", false, true, MojaOf("", "True", " 0 "), false},
    };
    for (const auto& c : cases) {
        OptionsUnderTest t(c.moja);
        // Both host fields start at the opposite of what is expected, so the checks below pass
        // only if OK really set them. With the date chosen, for example, the clock starts as
        // kPanelTime and has to end as kPanelDate.
        t.host.downloadSwitch = !c.downloadSwitch;
        t.host.clockStyle = c.chooseDate ? desktop::kPanelTime : desktop::kPanelDate;
        OptionsWindow& f = t.Open();
        if (c.chooseDate) f.dateOption_.clicked();
        if (c.clickDownloader) f.downloaderBox_.clicked();
        f.okButton_.clicked();
        // No main loop runs between the click and this check: without a question to ask, OK
        // finishes inside the click itself.
        EXPECT_TRUE(t.Closed()) << c.what;
        EXPECT_TRUE(f.Closed()) << c.what;
        EXPECT_EQ(t.Moja(), c.written) << c.what;
        EXPECT_EQ(t.host.downloadSwitch, c.downloadSwitch) << c.what;
        EXPECT_EQ(t.host.clockStyle, c.chooseDate ? desktop::kPanelDate : desktop::kPanelTime) << c.what;
        EXPECT_EQ(t.host.historyCleared, 0) << c.what;
        // With "Delete all" clear, OK must not even create the history file; an empty one is the
        // mark of a deletion.
        EXPECT_FALSE(t.folder.Exists("CfgIE.ini")) << c.what;
    }
}

// The comma and the letter outside ASCII show that the line is written without quoting, splitting
// or a change of encoding.
TEST(OptionsWindow, TypedMyPageIsWrittenAsTyped) {
    OptionsUnderTest t(MojaOf("old", "True", " 1 "));
    OptionsWindow& f = t.Open();
    f.myPageEntry_.set_text("http://my.example/a,b č");
    PressKey(f, GDK_KEY_Return);  // Enter in the text box presses OK
    EXPECT_TRUE(t.Closed());
    EXPECT_EQ(t.Moja(), MojaOf("http://my.example/a,b č", "True", " 1 "));
}

// The click on OK stops at the question, and the rest happens once deleteButton_ is pressed. The
// history is cleared in the host, and CfgIE.ini is left behind with no content rather than
// removed.
TEST(OptionsWindow, DeleteAllAsksThenEmptiesTheHistoryAndLeavesAnEmptyFile) {
    OptionsUnderTest t(MojaOf("m", "True", " 1 "));
    t.folder.Write("CfgIE.ini", "A\r\nB\r\n");
    OptionsWindow& f = t.Open();
    f.deleteAllBox_.clicked();
    f.okButton_.clicked();
    // Asked first; nothing done yet.
    ASSERT_NE(f.Question(), nullptr);
    EXPECT_TRUE(ShowActive(*f.Question()));
    EXPECT_FALSE(t.Closed());
    EXPECT_EQ(t.host.historyCleared, 0);
    Click(*f.Question()->deleteButton_);
    // The answer is carried through from the main loop, so the closing has to be waited for here,
    // unlike after a plain OK.
    EXPECT_TRUE(RunUntil([&] { return t.Closed(); }, 5000));
    EXPECT_EQ(f.Question(), nullptr);
    EXPECT_EQ(t.host.historyCleared, 1);
    EXPECT_TRUE(t.folder.Exists("CfgIE.ini"));
    EXPECT_EQ(t.folder.Read("CfgIE.ini"), "");
    // Nothing ticked: nothing but the history.
    EXPECT_EQ(std::count_if(t.host.browser.calls.begin(), t.host.browser.calls.end(),
                            [](const std::string& c) { return c.rfind("ClearWebsiteData", 0) == 0; }),
              0);
}

// Cancelling the question cancels the whole OK, not just the deletion: the changed address must
// not reach Moja.ini, and the window stays open for another try.
TEST(OptionsWindow, DeleteAllQuestionCancelledKeepsEverythingAndTheWindowOpen) {
    const std::string moja = MojaOf("m", "True", " 1 ");
    for (const char* route : {"Cancel", "Esc", "close box"}) {
        OptionsUnderTest t(moja);
        t.folder.Write("CfgIE.ini", "A\r\n");
        OptionsWindow& f = t.Open();
        f.myPageEntry_.set_text("http://changed/");
        f.deleteAllBox_.clicked();
        f.okButton_.clicked();
        DeleteAllQuestion* q = f.Question();
        ASSERT_NE(q, nullptr) << route;
        ASSERT_TRUE(ShowActive(*q)) << route;
        EXPECT_EQ(q->get_title(), "Delete all");
        if (std::string(route) == "Cancel") Screenshot("options_delete_all_question");
        EXPECT_EQ(q->questionLabel_.get_text(), kDeleteAllQuestion);
        // Cookies, site data and cache begin unticked, so the plain answer deletes the history and
        // nothing else.
        for (auto* box : {&q->cookiesBox_, &q->siteDataBox_, &q->cacheBox_}) EXPECT_FALSE(box->get_active()) << route;
        if (std::string(route) == "Cancel") {
            Click(*q->cancelButton_);
        } else if (std::string(route) == "Esc") {
            PressKey(*q, GDK_KEY_Escape);
        } else {
            q->close();
        }
        EXPECT_TRUE(RunUntil([&] { return f.Question() == nullptr; }, 5000)) << route;
        // Whatever is still queued gets to run first; a window that closed just after its question
        // would otherwise pass the next check.
        DrainMainLoop();
        EXPECT_FALSE(t.Closed()) << route;
        EXPECT_EQ(t.host.historyCleared, 0) << route;
        EXPECT_EQ(t.folder.Read("CfgIE.ini"), "A\r\n") << route;
        EXPECT_EQ(t.Moja(), moja) << route;
        EXPECT_TRUE(t.host.browser.calls.empty()) << route;
    }
}

// The ticked kinds are joined into one bit mask and sent in a single call. With three boxes
// ticked, the browser must log one "ClearWebsiteData" entry holding the combined number, not three
// entries.
TEST(OptionsWindow, DeleteAllClearsTheTickedKindsOfSiteDataThroughTheBrowser) {
    struct Case {
        bool cookies, siteData, cache;
        unsigned kinds;
    };
    const Case cases[] = {
        {true, false, false, web::kWebsiteCookies},
        {false, true, false, web::kWebsiteStorage},
        {false, false, true, web::kWebsiteCache},
        {true, true, true, web::kWebsiteCookies | web::kWebsiteStorage | web::kWebsiteCache},
    };
    for (const auto& c : cases) {
        OptionsUnderTest t(MojaOf("m", "True", " 1 "));
        OptionsWindow& f = t.Open();
        f.deleteAllBox_.clicked();
        f.okButton_.clicked();
        DeleteAllQuestion* q = f.Question();
        ASSERT_NE(q, nullptr);
        ASSERT_TRUE(ShowActive(*q));
        if (c.cookies) Click(q->cookiesBox_);
        if (c.siteData) Click(q->siteDataBox_);
        if (c.cache) Click(q->cacheBox_);
        Click(*q->deleteButton_);
        EXPECT_TRUE(RunUntil([&] { return t.Closed(); }, 5000)) << c.kinds;
        EXPECT_EQ(t.host.historyCleared, 1);
        EXPECT_EQ(t.host.browser.calls, std::vector<std::string>{"ClearWebsiteData " + std::to_string(c.kinds)});
        EXPECT_NE(t.host.statusText, kWebsiteDataNotClearedText);
    }
    // The engine could not clear: the main window's status panel says so.
    OptionsUnderTest t(MojaOf("m", "True", " 1 "));
    // A failure to clear does not hold the window open: it closes as usual, and the message goes
    // to the host's status text, where it can still be read afterwards.
    t.host.browser.clearWebsiteDataSucceeds = false;
    OptionsWindow& f = t.Open();
    f.deleteAllBox_.clicked();
    f.okButton_.clicked();
    ASSERT_NE(f.Question(), nullptr);
    ASSERT_TRUE(ShowActive(*f.Question()));
    Click(f.Question()->cookiesBox_);
    Click(*f.Question()->deleteButton_);
    EXPECT_TRUE(RunUntil([&] { return t.Closed(); }, 5000));
    EXPECT_EQ(t.host.statusText, kWebsiteDataNotClearedText);
}

// Every kind of setting is changed before the window is cancelled, so that anything applied early,
// before OK, would show up in one of the checks.
TEST(OptionsWindow, CancelByEveryRouteChangesNothing) {
    enum class Route { kClick, kEsc, kCloseBox, kVoiceCancel, kVoiceCancelSmall };
    const std::pair<Route, const char*> routes[] = {{Route::kClick, "click"},
                                                    {Route::kEsc, "Esc"},
                                                    {Route::kCloseBox, "close box"},
                                                    {Route::kVoiceCancel, "voice Cancel"},
                                                    {Route::kVoiceCancelSmall, "voice cancel"}};
    const std::string moja = MojaOf("http://keep/", "True", " 1 ");
    for (const auto& [route, what] : routes) {
        // Voice is on for all the routes, because the window arms its own poller at load;
        // switching it on after Open() would be too late for the two voice routes.
        OptionsUnderTest t(moja, /*voiceOn=*/true);
        t.folder.Write("CfgIE.ini", "A\r\n");
        OptionsWindow& f = t.Open();
        f.myPageEntry_.set_text("http://changed/");
        f.dateOption_.clicked();
        f.downloaderBox_.clicked();
        f.deleteAllBox_.clicked();
        for (auto* box : {&f.htmlBox_, &f.htmBox_, &f.shtmlBox_, &f.phpBox_}) box->clicked();
        switch (route) {
            case Route::kClick: f.cancelButton_.clicked(); break;
            case Route::kEsc: PressKey(f, GDK_KEY_Escape); break;
            case Route::kCloseBox: f.close(); break;
            // The blanks round the word have to be ignored, and the next route shows that the
            // small-letter form is taken as well.
            case Route::kVoiceCancel: t.host.speechText = " Cancel "; break;
            case Route::kVoiceCancelSmall: t.host.speechText = "cancel"; break;
        }
        // The spoken routes take effect at the next tick of the 500 ms timer, so the wait is
        // needed for them even though a click closes the window at once.
        EXPECT_TRUE(RunUntil([&] { return t.Closed(); }, 5000)) << what;
        EXPECT_EQ(t.Moja(), moja) << what;
        EXPECT_EQ(t.folder.Read("CfgIE.ini"), "A\r\n") << what;
        // An association would leave at least the registry file below this root, so an empty list
        // proves that none of the four ticked extensions was acted on.
        EXPECT_EQ(FilesBelow(t.xdg.root.Path()), std::vector<std::string>{}) << what << ": no association made";
        EXPECT_TRUE(t.host.downloadSwitch) << what;
        EXPECT_EQ(t.host.clockStyle, desktop::kPanelTime) << what;
        EXPECT_EQ(t.host.historyCleared, 0) << what;
    }
}

// The host logs true when a lesson takes hold of the voice and false when it lets go. The log has
// to stay in pairs: a lesson that ended without its false would leave the voice held.
TEST(OptionsWindow, TeachMyVoiceOpensTheLessonOverItAndClosingOptionsEndsIt) {
    OptionsUnderTest t(MojaOf("http://keep/", "True", " 1 "));
    OptionsWindow& f = t.Open();
    Screenshot("options_teach_my_voice");
    // Enter on the button opens the lesson rather than pressing OK.
    f.teachVoiceButton_.grab_focus();
    PressKey(f, GDK_KEY_Return);
    ASSERT_NE(f.Lesson(), nullptr);
    teach_voice::TeachVoiceWindow* lesson = f.Lesson();
    EXPECT_TRUE(lesson->get_visible());
    EXPECT_TRUE(lesson->get_modal());
    EXPECT_EQ(lesson->get_transient_for(), &f);
    // One entry so far. The second request below must not start another lesson, and the log of two
    // entries after the lesson's Cancel confirms that no further hold was taken.
    EXPECT_EQ(t.host.voiceHolds, (std::vector<bool>{true}));
    f.TeachVoice();  // asked again while open: the same lesson
    EXPECT_EQ(f.Lesson(), lesson);
    EXPECT_FALSE(t.Closed());
    EXPECT_EQ(t.Moja(), MojaOf("http://keep/", "True", " 1 "));

    lesson->cancelButton_.clicked();
    // A lesson ended by its own button goes away through the main loop, hence the wait. When
    // Options itself closes, further down, the lesson has to be gone by the time the click
    // returns.
    EXPECT_TRUE(RunUntil([&] { return f.Lesson() == nullptr; }));
    EXPECT_EQ(t.host.voiceHolds, (std::vector<bool>{true, false}));
    EXPECT_FALSE(t.Closed());

    // Options closed under an open lesson ends the lesson too.
    Click(f.teachVoiceButton_);
    ASSERT_NE(f.Lesson(), nullptr);
    f.cancelButton_.clicked();
    EXPECT_TRUE(t.Closed());
    EXPECT_EQ(f.Lesson(), nullptr);
    EXPECT_EQ(t.host.voiceHolds, (std::vector<bool>{true, false, true, false}));
}

TEST(OptionsWindow, OkByEnterOnACheckBoxAndByVoice) {
    for (const char* route : {"Enter on a check box", "voice OK"}) {
        OptionsUnderTest t(MojaOf("m", "True", " 1 "), /*voiceOn=*/true);
        OptionsWindow& f = t.Open();
        f.dateOption_.clicked();
        if (std::string(route) == "voice OK") {
            // The trailing blank is part of the test: the word is compared without the blanks
            // round it.
            t.host.speechText = "OK ";
        } else {
            f.htmlBox_.grab_focus();
            PressKey(f, GDK_KEY_Return);
        }
        EXPECT_TRUE(RunUntil([&] { return t.Closed(); }, 5000)) << route;
        EXPECT_EQ(t.Moja(), MojaOf("m", "False", " 1 ")) << route;
        // The fixture starts with "left over" in this field. On the Enter route the load has
        // emptied it, and on the voice route the poller has consumed the word, so that it cannot
        // act a second time.
        EXPECT_EQ(t.host.speechText, "") << route;
    }
}

// The host's poller is looked at once, during the load. Turning it on later does not wake a window
// that is already open, while the leftover text is emptied in both cases.
TEST(OptionsWindow, VoicePollerIsArmedAtLoadOnlyWhenTheMainPollerRuns) {
    {
        OptionsUnderTest t("", /*voiceOn=*/false);
        OptionsWindow& f = t.Open();
        EXPECT_EQ(t.host.speechText, "");  // emptied by the load all the same
        EXPECT_FALSE(f.voiceTimer.Enabled());
        t.host.timSpeech.SetEnabled(true);  // switched on later: this window stays deaf
        t.host.speechText = "OK";
        // Its poller is the only way it hears: it stays off, and nothing looked at the text.
        const int looked = t.host.speechReads;
        DrainMainLoop();
        EXPECT_FALSE(f.voiceTimer.Enabled());
        EXPECT_EQ(t.host.speechReads, looked);
        EXPECT_FALSE(t.Closed());
        EXPECT_EQ(t.host.speechText, "OK");
    }
    {
        OptionsUnderTest t("", /*voiceOn=*/true);
        OptionsWindow& f = t.Open();
        EXPECT_TRUE(f.voiceTimer.Enabled());
        // Words in other capitalisations do nothing, but are consumed.
        for (const char* word : {"ok", "Ok", "CANCEL", "OK OK"}) {
            t.host.speechText = word;
            EXPECT_TRUE(RunUntil([&] { return t.host.speechText.empty(); }, 3000)) << word;
            EXPECT_FALSE(t.Closed()) << word;
        }
        // OK would have created this file, so its absence shows that none of the words was taken
        // for one.
        EXPECT_FALSE(t.folder.Exists("Moja.ini"));
    }
}

// This fixes the order of the steps in OK: associations first, then Moja.ini, and only after that
// write succeeds the clock, the download switch and the history. A failed write therefore leaves
// the main window as it was.
TEST(OptionsWindow, ReadOnlyProgramFolderKeepsTheWindowOpenAndTheMainWindowUntouched) {
    const std::string moja = MojaOf("http://before/", "True", " 1 ");
    OptionsUnderTest t(moja);
    OptionsWindow& f = t.Open();
    f.myPageEntry_.set_text("http://after/");
    f.dateOption_.clicked();
    f.downloaderBox_.clicked();
    f.deleteAllBox_.clicked();
    f.htmlBox_.clicked();
    {
        ReadOnlyFolder readOnly(t.folder.Path());
        // If the folder could still be written to, OK would go through and the checks below would
        // say nothing about a failure, so the test stops here.
        ASSERT_TRUE(readOnly.Effective());
        f.okButton_.clicked();
        ASSERT_NE(f.Question(), nullptr);
        Click(*f.Question()->deleteButton_);
        DrainMainLoop();
        EXPECT_FALSE(t.Closed());
        EXPECT_FALSE(f.Closed());
        EXPECT_EQ(t.Moja(), moja);
        EXPECT_TRUE(t.host.downloadSwitch);
        EXPECT_EQ(t.host.clockStyle, desktop::kPanelTime);
        // The deletion was confirmed, yet the count stays at 0, because the failed write comes
        // before it.
        EXPECT_EQ(t.host.historyCleared, 0);
        // The association of the first step was made and stays.
        EXPECT_EQ(core::RegistryStore::Load(t.xdg.RegistryFile()).Default(".html"), kClass);
    }
    // The cause mended, OK again goes through (asking again).
    f.okButton_.clicked();
    ASSERT_NE(f.Question(), nullptr);
    Click(*f.Question()->deleteButton_);
    EXPECT_TRUE(RunUntil([&] { return t.Closed(); }, 5000));
    // The user's entries outlive the failed attempt: the typed address, the chosen date and the
    // box clicked from 1 to 0 are written without being entered again.
    EXPECT_EQ(t.Moja(), MojaOf("http://after/", "False", " 0 "));
    EXPECT_FALSE(t.host.downloadSwitch);
    // One and not two: the first, failed OK never got as far as the history.
    EXPECT_EQ(t.host.historyCleared, 1);
}

// The registry stand-in file after OK with the given boxes ticked, and with the program
// folder `P`.
std::string Layout(const std::string& title, const std::vector<std::string>& extensions, const std::string& P) {
    // Builds the text that RegistryStore::Text() gives, with plain \n line ends; the file on disk
    // has \r\n. The extension keys come first, in the order the caller lists them, followed by the
    // class key and its subkeys.
    std::string text = "REGEDIT4\n";
    for (const auto& e : extensions) text += "\n[HKEY_CLASSES_ROOT\\." + e + "]\n@=\"" + kClass + "\"\n";
    text += "\n[HKEY_CLASSES_ROOT\\" + std::string(kClass) + "]\n@=\"" + title + "\"\n";
    text += "\n[HKEY_CLASSES_ROOT\\" + std::string(kClass) + "\\DefaultIcon]\n@=\"" + P + "/Orvalis.png\"\n";
    // This key and shell\open have no value of their own but are still listed, as parents of the
    // command key.
    text += "\n[HKEY_CLASSES_ROOT\\" + std::string(kClass) + "\\shell]\n";
    text += "\n[HKEY_CLASSES_ROOT\\" + std::string(kClass) + "\\shell\\open]\n";
    // Quotes inside a value are escaped with a backslash, so the line in the text reads
    // @="\"P/Orvalis\" \"%1\"", with the real folder in place of P. The inner quotes keep a path
    // with blanks together as one argument.
    text += "\n[HKEY_CLASSES_ROOT\\" + std::string(kClass) + "\\shell\\open\\command]\n@=\"\\\"" + P +
            "/Orvalis\\\" \\\"%1\\\"\"\n";
    return text + "\n";
}

// Goes through a load of the saved file, so it checks what can be read back, not what the window
// holds in memory.
std::string RegistryText(const OptionsUnderTest& t) {
    return core::RegistryStore::Load(t.xdg.RegistryFile()).Text();
}

TEST(OptionsWindow, AssociationsTheRegistryLayout) {
    {
        OptionsUnderTest t;
        OptionsWindow& f = t.Open();
        f.htmBox_.clicked();
        f.okButton_.clicked();
        EXPECT_EQ(RegistryText(t), Layout("htm File", {"htm"}, t.folder.Path()));
        // The raw bytes are looked at here because the comparison above uses \n and would not
        // notice wrong line ends on disk.
        std::string file = ReadFile(t.xdg.RegistryFile());
        EXPECT_NE(file.find("[HKEY_CLASSES_ROOT\\.htm]\r\n@=\"A sample extension.NewExt\"\r\n"), std::string::npos);
    }
    {
        // html and php in one OK: html first, so the type's name is the last one's.
        OptionsUnderTest t;
        OptionsWindow& f = t.Open();
        // php is ticked before html on purpose: the order of the associations is fixed by the
        // window and not by the clicks. Both write the same class key, so the later "php File"
        // replaces "html File" as its title.
        f.phpBox_.clicked();
        f.htmlBox_.clicked();
        f.okButton_.clicked();
        EXPECT_EQ(RegistryText(t), Layout("php File", {"html", "php"}, t.folder.Path()));
        std::string entry = ReadFile(t.xdg.Applications() + "/orvalis-A-sample-extension.NewExt.desktop");
        // The registry keeps the type's name; the desktop lists the program by its own.
        EXPECT_NE(entry.find("Name=Orvalis\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("MimeType=text/html;application/x-php;\n"), std::string::npos) << entry;
        std::string mimeapps = ReadFile(t.xdg.MimeAppsList());
        EXPECT_EQ(mimeapps,
                  "[Default Applications]\ntext/html=orvalis-A-sample-extension.NewExt.desktop;\n"
                  "application/x-php=orvalis-A-sample-extension.NewExt.desktop;\n");

        // The same again, in a second opening: nothing changes anywhere.
        auto before = FilesBelow(t.xdg.root.Path());
        std::vector<std::string> contents;
        // The contents are kept in the order of the sorted names, so that index i means the same
        // file in both lists when they are compared.
        for (const auto& name : before) contents.push_back(ReadFile(t.xdg.root.File(name)));
        // Open() replaces the fixture's window and destroys the first one, so f must not be used
        // from here on.
        OptionsWindow& again = t.Open();
        again.htmlBox_.clicked();
        again.phpBox_.clicked();
        again.okButton_.clicked();
        // A changed list of files ends the test here, since the loop below pairs names and
        // contents by index.
        ASSERT_EQ(FilesBelow(t.xdg.root.Path()), before);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(ReadFile(t.xdg.root.File(before[i])), contents[i]) << before[i];
    }
}

// Just the lines for the associated types may change. The comment, the other section, the \r\n
// line ends and the odd spacing of the text/plain line have to come through byte for byte.
TEST(OptionsWindow, AssociatingKeepsForeignLinesOfMimeAppsList) {
    OptionsUnderTest t;
    const std::string foreign =
        "# kept as it is\r\n[Added Associations]\r\nimage/png=eog.desktop;\r\n\r\n[Default Applications]\r\n"
        "image/png=eog.desktop\r\ntext/html=firefox-esr.desktop\r\n  text/plain = gedit.desktop;  \r\n";
    // An ofstream creates a file but not its folder, so the folder has to be made first.
    std::filesystem::create_directories(t.xdg.ConfigHome());
    { std::ofstream(t.xdg.MimeAppsList(), std::ios::binary) << foreign; }
    OptionsWindow& f = t.Open();
    f.htmlBox_.clicked();
    f.phpBox_.clicked();
    f.okButton_.clicked();
    // For text/html the new entry goes in front and firefox-esr.desktop stays behind it as the
    // next choice. application/x-php had no line, so one is added at the end of the section, with
    // the line end that the file already uses.
    EXPECT_EQ(ReadFile(t.xdg.MimeAppsList()),
              "# kept as it is\r\n[Added Associations]\r\nimage/png=eog.desktop;\r\n\r\n[Default Applications]\r\n"
              "image/png=eog.desktop\r\n"
              "text/html=orvalis-A-sample-extension.NewExt.desktop;firefox-esr.desktop;\r\n"
              "  text/plain = gedit.desktop;  \r\n"
              "application/x-php=orvalis-A-sample-extension.NewExt.desktop;\r\n");
}

TEST(OptionsWindow, InternetSettingsStartsThePanelOrSaysThereIsNone) {
    OptionsUnderTest t;
    TempFolder bin;
    // PATH holds nothing but this empty folder, so a settings program installed on the test
    // machine can neither be found nor started, and the first click has to end in the message.
    t.xdg.Set("PATH", bin.Path());
    t.xdg.Set("XDG_CURRENT_DESKTOP", "GNOME");
    OptionsWindow& f = t.Open();
    f.networkSettingsButton_.clicked();
    EXPECT_EQ(t.host.statusText, options::kNoSettingsPanelText);
    EXPECT_FALSE(t.Closed());

    t.host.statusText = "";
    bin.Write("gnome-control-center", "#!/bin/sh\n/usr/bin/printf '%s\\n' \"$@\" > \"" + bin.File("ran") + "\"\n");
    ::chmod(bin.File("gnome-control-center").c_str(), 0755);
    f.networkSettingsButton_.clicked();
    // The shell creates "ran" before printf fills it, so waiting for the file alone could read it
    // while it is still empty.
    EXPECT_TRUE(RunUntil([&] { return bin.Exists("ran") && !bin.Read("ran").empty(); }, 10000));
    // A single line means a single argument, the name of the panel to open.
    EXPECT_EQ(bin.Read("ran"), "network\n");
    EXPECT_EQ(t.host.statusText, "");
    EXPECT_FALSE(t.Closed());
}

}  // namespace
}  // namespace orvalis::testing
