// Voice commands of the real main window, with phrases handed in where the recogniser
// delivers them: Start and Stop, the text channel, the command poller, and "exit".
#include <gtest/gtest.h>

#include <functional>
#include <gtkmm/dialog.h>

#include <algorithm>
#include <map>
#include <memory>

#include "windows/companion/main_window_host.h"
#include "windows/companion/voice_poll.h"
#include "windows/main_window/main_window.h"
#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "tests/support/gtk_environment.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/stand_in_recognizer.h"

namespace orvalis::testing {
namespace {

ORVALIS_GTK_TEST_ENVIRONMENT();

class VoiceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto stand = std::make_unique<StandInBrowser>();
        browser = stand.get();
        window = std::make_unique<main_window::MainWindow>(
            main_window::StartupContext{.programFolder = folder.Path(), .makeRecognizer = StandInRecognizer::Factory(recognizer)}, std::move(stand));
        // Every button the poller can press reports its click by the window's design name.
        for (Gtk::Button* b : {&window->backButton_, &window->forwardButton_, &window->refreshButton_, &window->homeButton_,
                               &window->stopButton_, &window->myPageButton_, &window->favoritesButton_, &window->optionsButton_,
                               &window->alarmButton_, &window->downloadManagerButton_, &window->savePageButton_,
                               &window->aboutButton_, &window->openButton_})
            b->signal_clicked().connect(
                [this, b] {
                    clicked.push_back(b->get_name());
                    if (onClick) onClick(b->get_name());
                    // The companion windows would open modal and wait for a user: the
                    // click is recorded and goes no further.
                    if (IsCompanionOpener(*b)) g_signal_stop_emission_by_name(b->gobj(), "clicked");
                },
                false);
    }
    void TearDown() override {
        window.reset();
        DrainMainLoop();
    }

    bool IsCompanionOpener(Gtk::Button& b) const {
        return &b == &window->favoritesButton_ || &b == &window->optionsButton_ || &b == &window->alarmButton_ ||
               &b == &window->downloadManagerButton_ || &b == &window->aboutButton_;
    }
    // Runs after a button's click has been recorded, as the button's own action would.
    std::function<void(const std::string&)> onClick;

    void Start() { window->voiceStartButton_.clicked(); }
    void Hear(const std::string& phrase) { recognizer.live->Hear(phrase); }
    // One tick of the main window's poller, as its timer runs it.
    void Tick() { window->speechTimer_.SignalTick().emit(); }

    TempFolder folder;
    StandInBrowser* browser = nullptr;
    StandInRecognizer::Log recognizer;
    std::unique_ptr<main_window::MainWindow> window;
    std::vector<std::string> clicked;
};

TEST_F(VoiceWindow, StartAndStopSwitchThePollerAndTheButtonsAndKeepOneRecogniser) {
    EXPECT_TRUE(window->voiceStartButton_.get_sensitive());
    EXPECT_FALSE(window->voiceStopButton_.get_sensitive());
    EXPECT_EQ(recognizer.created, 0);

    Start();
    EXPECT_TRUE(window->speechRunning_);
    EXPECT_TRUE(window->speechTimer_.Enabled());
    EXPECT_FALSE(window->voiceStartButton_.get_sensitive());
    EXPECT_TRUE(window->voiceStopButton_.get_sensitive());
    Hear("back");
    EXPECT_EQ(window->speechInsertPos_, 5);

    window->voiceStopButton_.clicked();
    EXPECT_FALSE(window->speechRunning_);
    EXPECT_FALSE(window->speechTimer_.Enabled());
    EXPECT_TRUE(window->voiceStartButton_.get_sensitive());
    EXPECT_FALSE(window->voiceStopButton_.get_sensitive());
    // While off, nothing reaches the field.
    window->speechText_.set_text("");
    Hear("home");
    EXPECT_EQ(window->speechText_.get_text(), "");

    Start();
    EXPECT_EQ(recognizer.created, 1);  // the same recogniser again
    EXPECT_EQ(recognizer.activations, 2);
    EXPECT_EQ(recognizer.deactivations, 1);
    EXPECT_EQ(window->speechInsertPos_, 5);  // Stop does not reset the position
}

TEST_F(VoiceWindow, ARecogniserThatCannotListenLeavesVoiceOffAndSaysWhyInPanelOne) {
    recognizer.activateFailure = "Voice commands off: no microphone found";
    Start();
    EXPECT_FALSE(window->speechRunning_);
    EXPECT_FALSE(window->speechTimer_.Enabled());
    EXPECT_TRUE(window->voiceStartButton_.get_sensitive());
    EXPECT_FALSE(window->voiceStopButton_.get_sensitive());
    EXPECT_EQ(window->statusBar_.PanelText(1), "Voice commands off: no microphone found");

    // Plugged in later: the next Start listens.
    recognizer.activateFailure.clear();
    Start();
    EXPECT_TRUE(window->speechRunning_);
    EXPECT_EQ(recognizer.created, 1);

    // Lost while listening: back to off, with the reason.
    recognizer.live->Lose("Voice commands off: the microphone stopped working");
    EXPECT_FALSE(window->speechRunning_);
    EXPECT_FALSE(window->speechTimer_.Enabled());
    EXPECT_TRUE(window->voiceStartButton_.get_sensitive());
    EXPECT_FALSE(window->voiceStopButton_.get_sensitive());
    EXPECT_EQ(window->statusBar_.PanelText(1), "Voice commands off: the microphone stopped working");
}

struct ChannelCase {
    const char* name;
    std::string waiting;  // speechText_ before the phrase
    int position;         // speechInsertPos_ before
    std::string phrase;
    std::string text;     // speechText_ after
    int nextPosition;     // speechInsertPos_ after
};

TEST_F(VoiceWindow, ALessonHoldsTheRecogniserAndGivesItBackOnlyWhenItListenedBefore) {
    Start();
    window->HoldVoice(true);
    EXPECT_EQ(recognizer.deactivations, 1);
    Hear("back");  // said to the lesson: no command
    EXPECT_EQ(window->speechText_.get_text(), "");
    window->HoldVoice(false);
    EXPECT_EQ(recognizer.activations, 2);
    EXPECT_TRUE(recognizer.live->Active());
    EXPECT_FALSE(window->voiceStartButton_.get_sensitive());
    Hear("back");
    EXPECT_EQ(window->speechText_.get_text(), "back ");

    // Not listening before the lesson: not listening after it.
    window->voiceStopButton_.clicked();
    window->HoldVoice(true);
    window->HoldVoice(false);
    EXPECT_EQ(recognizer.activations, 2);
    EXPECT_TRUE(window->voiceStartButton_.get_sensitive());

    // The microphone gone when the lesson ends: voice is off, and panel 1 says why.
    Start();
    window->HoldVoice(true);
    recognizer.activateFailure = "Voice commands off: no microphone found";
    window->HoldVoice(false);
    EXPECT_FALSE(window->speechRunning_);
    EXPECT_TRUE(window->voiceStartButton_.get_sensitive());
    EXPECT_EQ(window->statusBar_.PanelText(1), "Voice commands off: no microphone found");
}

TEST_F(VoiceWindow, EachPhraseGoesInAtTheInsertPositionFollowedByOneBlank) {
    const ChannelCase cases[] = {
        {"empty field", "", 0, "back", "back ", 5},
        {"inside the waiting text", "ab", 1, "go", "ago b", 4},
        {"at the end exactly", "back ", 5, "home", "back home ", 10},
        {"beyond the end: at the end", "x", 40, "save", "xsave ", 45},
        {"characters, not bytes", "é", 1, "über", "éüber ", 6},
        {"the last position of the range", "", 32760, "back", "back ", 32765},
        {"past the range: saturates", "", 32763, "forward", "forward ", 32767},
        {"saturated: at the end of a long text", std::string(40000, 'a'), 32767, "my",
         std::string(40000, 'a') + "my ", 32767},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->speechText_.set_text(c.waiting);
        window->speechInsertPos_ = static_cast<std::int16_t>(c.position);
        Hear(c.phrase);
        EXPECT_EQ(window->speechText_.get_text(), c.text);
        EXPECT_EQ(window->speechInsertPos_, c.nextPosition);
    }
}

TEST_F(VoiceWindow, TwoPhrasesBeforeATickAreBothKeptAndTheTickDropsThem) {
    Start();
    Hear("back");
    Hear("home");
    EXPECT_EQ(window->speechText_.get_text(), "back home ");
    Tick();
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(window->speechText_.get_text(), "");
}

struct PollerCase {
    std::string field;     // speechText_ at the tick
    const char* expected;  // the button clicked, "" for none
};

TEST_F(VoiceWindow, ThePollerPressesTheButtonOfEveryWordInItsTableAndEmptiesTheField) {
    const PollerCase cases[] = {
        {"back ", "CmdBack"}, {"Back ", "CmdBack"}, {"forward ", "CmdNaprijed"}, {"Forward ", "CmdNaprijed"},
        {"refresh ", "CmdRefresh"}, {"Refresh ", ""}, {"home ", "CmdHome"}, {"Home ", "CmdHome"},
        {"stop ", "Command1"}, {"Stop ", "Command1"}, {"my ", "cmdMy"}, {"My ", "cmdMy"},
        {"Favorites ", "cmdOmiljene"}, {"favorites ", "cmdOmiljene"}, {"options ", "cmdOpcije"},
        {"Options ", "cmdOpcije"}, {"alarm ", "cmdAlarm"}, {"Alarm ", "cmdAlarm"},
        {"Download ", "cmdDownloader"}, {"download ", "cmdDownloader"}, {"Save ", "cmdSacuvajStranicu"},
        {"save ", "cmdSacuvajStranicu"}, {"About ", "cmdAbout"}, {"about ", "cmdAbout"},
        {"Open ", "CmdGO"}, {"open ", "CmdGO"},
        // Words of other windows, other spellings and other blanks do nothing here.
        {"OK ", ""}, {"ok ", ""}, {"Ok ", ""}, {"cancel ", ""}, {"BACK ", ""}, {"   back   ", "CmdBack"},
        {"\tback ", ""}, {"back\n", ""}, {"go back ", ""}, {"", ""},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE("field \"" + c.field + "\"");
        clicked.clear();
        window->speechText_.set_text(c.field);
        Tick();
        std::vector<std::string> expected;
        if (*c.expected) expected.push_back(c.expected);
        EXPECT_EQ(clicked, expected);
        EXPECT_EQ(window->speechText_.get_text(), "");
    }
}

TEST_F(VoiceWindow, APhraseHeardGoesThroughTheChannelToItsButton) {
    Start();
    Hear("home");
    Tick();
    EXPECT_EQ(clicked, std::vector<std::string>{"CmdHome"});
    EXPECT_NE(std::find(browser->calls.begin(), browser->calls.end(), "GoHome"), browser->calls.end());
}

TEST_F(VoiceWindow, WithACompanionOpenEachPhraseReachesTheWindowWhoseWordItIs) {
    window->show();
    Start();
    Gtk::Window companion;
    companion.set_transient_for(*window);
    companion.show();
    ASSERT_TRUE(RunUntil([&] { return companion.get_mapped(); }));
    // The favorites window's poller, as every companion's runs: its words act, the rest is
    // emptied unless it waits for the main window.
    std::vector<std::string> companionActed;
    auto companionTick = [&] {
        std::string key = companion::VoiceKey(window->speechText_.get_text());
        bool acted = key == "save" || key == "cancel";
        if (acted) companionActed.push_back(key);
        companion::DoneWithSpeech(*window, acted);
    };
    struct Case {
        const char* phrase;
        std::vector<std::string> mainClicked, companionActed;
    };
    const Case cases[] = {
        {"cancel", {}, {"cancel"}},     // the companion's word
        {"save", {}, {"save"}},         // a word of both: the window in front has it
        {"back", {"CmdBack"}, {}},      // the main window's word
        {"hello", {}, {}},              // nobody's: dropped
    };
    for (const auto& c : cases) {
        for (bool companionFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.phrase) + (companionFirst ? ", companion ticks first" : ", main first"));
            clicked.clear();
            companionActed.clear();
            Hear(c.phrase);
            if (companionFirst) companionTick();
            Tick();
            companionTick();
            Tick();
            companionTick();
            EXPECT_EQ(clicked, c.mainClicked);
            EXPECT_EQ(companionActed, c.companionActed);
            EXPECT_EQ(window->speechText_.get_text(), "");
        }
    }
    // With the companion gone, a phrase acts at the main window's first tick.
    companion.hide();
    clicked.clear();
    Hear("home");
    Tick();
    EXPECT_EQ(clicked, std::vector<std::string>{"CmdHome"});
}

TEST_F(VoiceWindow, EachRowReadsTheFieldAfreshSoAnActionChangesWhatLaterRowsSee) {
    Start();
    // A window opened by "favorites" empties the field as it loads (the arming step); here
    // its opener leaves another word behind instead, which the later rows of the same tick
    // then act on.
    onClick = [this](const std::string& name) {
        if (name == "cmdOmiljene") window->speechText_.set_text("save");
    };
    Hear("favorites");
    Tick();
    EXPECT_EQ(clicked, (std::vector<std::string>{"cmdOmiljene", "cmdSacuvajStranicu"}));
    EXPECT_EQ(window->speechText_.get_text(), "");

    // The arming step run while opening: the field is empty, no later row acts.
    clicked.clear();
    desktop::GuiTimer companion{500};
    onClick = [&](const std::string& name) {
        if (name == "cmdOpcije") companion::ArmVoice(*window, companion);
    };
    Hear("options");
    Tick();
    EXPECT_EQ(clicked, std::vector<std::string>{"cmdOpcije"});
    EXPECT_TRUE(companion.Enabled());
    onClick = nullptr;
}

TEST_F(VoiceWindow, ACompanionPollerArmsOnlyWhenVoiceIsOnAtItsLoad) {
    desktop::GuiTimer before{500}, after{500};
    companion::ArmVoice(*window, before);  // loaded while voice is off
    Start();
    EXPECT_FALSE(before.Enabled());
    companion::ArmVoice(*window, after);
    EXPECT_TRUE(after.Enabled());
    window->voiceStopButton_.clicked();
    EXPECT_TRUE(after.Enabled());  // nothing switches a companion's poller off
}

TEST_F(VoiceWindow, ExitClosesEveryWindowThroughItsCloseBoxWritesTheHistoryAndEndsTheProgram) {
    window->show();
    Gtk::Window companion;
    std::vector<std::string> closing;
    companion.signal_delete_event().connect([&](GdkEventAny*) {
        closing.push_back("companion");
        return false;
    }, false);
    companion.show();
    Gtk::Window hidden;  // already closed: not closed again
    hidden.signal_delete_event().connect([&](GdkEventAny*) {
        closing.push_back("hidden");
        return false;
    }, false);
    RunUntil([&] { return window->get_mapped() && companion.get_mapped(); });
    Start();
    Hear("exit");
    Tick();
    EXPECT_EQ(closing, std::vector<std::string>{"companion"});
    EXPECT_FALSE(companion.get_visible());
    EXPECT_FALSE(window->get_visible());
    EXPECT_TRUE(folder.Exists("CfgIE.ini"));
}

TEST_F(VoiceWindow, ExitEndsAModalWindowsNestedLoop) {
    window->show();
    RunUntil([&] { return window->get_mapped(); });
    Start();
    // A modal companion opened from the toolbar: the main poller goes on ticking inside its
    // loop and hears "exit" there.
    Gtk::Dialog dialog("Companion", *window, true);
    bool closedByBox = false;
    dialog.signal_delete_event().connect([&](GdkEventAny*) {
        closedByBox = true;
        return false;
    }, false);
    Glib::signal_timeout().connect_once([&] { Hear("exit"); }, 50);
    Glib::signal_timeout().connect_once([&] { dialog.response(Gtk::RESPONSE_CANCEL); }, 15000);  // a bound
    int response = dialog.run();
    EXPECT_EQ(response, Gtk::RESPONSE_DELETE_EVENT);
    EXPECT_TRUE(closedByBox);
    EXPECT_FALSE(window->get_visible());
    EXPECT_TRUE(folder.Exists("CfgIE.ini"));
}

}  // namespace
}  // namespace orvalis::testing
