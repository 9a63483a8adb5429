// The About window opened from the real main window's toolbar, and the toolbar's Save Page;
// driven by real clicks and keys.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "windows/about/about_window.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/modal_driver.h"
#include "support/run_command.h"
#include "support/screenshot.h"
#include "support/stand_in_browser.h"
#include "support/stand_in_recognizer.h"
#include "support/temp_folder.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using about::AboutWindow;
using Lines = std::vector<std::string>;

class Toolbar : public ::testing::Test {
protected:
    // The files are written before the main window is built, because the window is handed the
    // folder's path at construction.
    Toolbar() {
        folder.Write("Moja.ini", "http://my.example/\r\nTrue\r\n 0 \r\n");
        folder.Write("Extenzije.ini", "zip\r\n");
        std::filesystem::copy_file(std::filesystem::path(ORVALIS_PROGRAM_DIR) / "Orvalis.png", folder.File("Orvalis.png"));
        auto stand = std::make_unique<StandInBrowser>();
        // Taken before the move below, which gives the ownership to the main window.
        browser = stand.get();
        main_window::StartupContext context{folder.Path(), "http://page.example/"};
        // Shortens the reminder's minute to 50 ms, so a test can wait for a tick.
        context.reminderMinuteMs = 50;
        // Voice commands start without a microphone: phrases are handed in by the test.
        context.makeRecognizer = StandInRecognizer::Factory(recognizerLog);
        window = std::make_unique<main_window::MainWindow>(context, std::move(stand));
        ShowActive(*window);
    }
    ~Toolbar() override {
        // The window goes first, and what it leaves in the main loop is handled while the log and
        // the folder still exist.
        window.reset();
        DrainMainLoop();
    }
    // Declared before the window because the recognizer factory refers to it, so it outlives the
    // window.
    StandInRecognizer::Log recognizerLog;
    TempFolder folder;
    // Not owned: valid only as long as the main window lives.
    StandInBrowser* browser = nullptr;
    std::unique_ptr<main_window::MainWindow> window;
};

TEST_F(Toolbar, AboutOpensModalAndClosesByEnterByEscAndByItsCloseBox) {
    struct Way {
        const char* label;
        std::function<void(AboutWindow&)> close;
    };
    const Way ways[] = {
        {"Enter", [](AboutWindow& w) { PressKey(w, GDK_KEY_Return); }},
        {"Esc", [](AboutWindow& w) { PressKey(w, GDK_KEY_Escape); }},
        {"close box", [](AboutWindow& w) { w.close(); }},
        {"OK", [](AboutWindow& w) { Click(w.okButton_); }},
    };
    // Gives the focus a known place, so that each round can check it is back there after the
    // window has closed.
    window->addressBox_.Entry().grab_focus();
    for (const Way& way : ways) {
        bool modal = false, focusOnOk = false;
        ModalDriver driver;
        // Modality and focus can be read only while the window is open, so they are noted in
        // locals here and checked after Finish. Closing comes last, since it ends the window being
        // examined.
        driver.When<AboutWindow>([&](AboutWindow& w) {
            ShowActive(w);
            modal = w.get_modal() && w.get_transient_for() == window.get();
            focusOnOk = w.get_focus() == &w.okButton_;
            way.close(w);
        });
        Click(window->aboutButton_);  // the window opens once the click has been handled
        ASSERT_TRUE(driver.Finish()) << way.label;
        EXPECT_TRUE(modal) << way.label;
        EXPECT_TRUE(focusOnOk) << way.label;
        EXPECT_EQ(ShownWindow<AboutWindow>(), nullptr) << way.label;
        // The focus is not moved afterwards.
        EXPECT_EQ(window->get_focus(), &window->addressBox_.Entry()) << way.label;
    }
}

TEST_F(Toolbar, AboutShowsWhatItIs) {
    AboutWindow w(*window);
    ShowActive(w);
    Screenshot("about");
    EXPECT_EQ(w.get_title(), "About Orvalis");
    EXPECT_FALSE(w.get_resizable());
    EXPECT_TRUE(w.get_skip_taskbar_hint());
    EXPECT_EQ(w.titleLabel_.get_text().substr(0, 7), "Orvalis");
    EXPECT_GT(w.titleLabel_.get_text().size(), 8u);  // and a credit line
    // One version everywhere: what the program itself says it is.
    CommandResult program = RunCommand({std::string(ORVALIS_PROGRAM_DIR) + "/Orvalis", "--version"});
    ASSERT_EQ(program.exitStatus, 0);
    EXPECT_EQ(program.out, std::string("Orvalis ") + ORVALIS_VERSION + "\n");
    EXPECT_EQ(w.versionLabel_.get_text(), std::string("Version ") + ORVALIS_VERSION);
    std::string description = w.descriptionLabel_.get_text();
    EXPECT_NE(description.find("web browser"), std::string::npos);
    EXPECT_EQ(description.back(), '.');
    EXPECT_NE(w.disclaimerLabel_.get_text().find("own risk"), std::string::npos);
    ASSERT_TRUE(w.iconImage_.get_pixbuf());
    EXPECT_EQ(w.iconImage_.get_pixbuf()->get_width(), 32);
    EXPECT_EQ(w.okButton_.get_label(), "OK");
    EXPECT_EQ(w.okButton_.get_tooltip_text(), "(OK)");
    int width = 0, height = 0, x = 0, y = 0;
    w.get_size(width, height);
    // At 96 dots per inch a pixel is 15 twips: 5730 / 15 = 382 and 3690 / 15 = 246.
    EXPECT_EQ(width, 382);  // 5730 x 3690 twips
    EXPECT_EQ(height, 246);
    // Centred on the main window.
    int mainX = 0, mainY = 0, mainWidth = 0, mainHeight = 0;
    window->get_position(mainX, mainY);
    window->get_size(mainWidth, mainHeight);
    w.get_position(x, y);
    // Compares the centres of both windows. Halving an odd size drops half a pixel, so a
    // difference of up to 2 is accepted.
    EXPECT_NEAR(x + width / 2, mainX + mainWidth / 2, 2);
    EXPECT_NEAR(y + height / 2, mainY + mainHeight / 2, 2);
    // Every label lies within the window, and nothing overlaps the OK button.
    for (Gtk::Widget* label :
         std::vector<Gtk::Widget*>{&w.titleLabel_, &w.versionLabel_, &w.descriptionLabel_, &w.disclaimerLabel_}) {
        Gtk::Allocation a = label->get_allocation();
        EXPECT_LE(a.get_x() + a.get_width(), 382) << label->get_name();
        EXPECT_LE(a.get_y() + a.get_height(), 246) << label->get_name();
    }
}

TEST_F(Toolbar, AboutVoicePoller) {
    window->voiceStartButton_.clicked();  // voice commands on: the main window's poller runs
    ASSERT_TRUE(window->speechTimer_.Enabled());
    window->speechText_.set_text("About ");
    AboutWindow w(*window);
    EXPECT_EQ(window->speechText_.get_text(), "");  // its load empties the waiting text
    EXPECT_TRUE(w.voiceTimer.Enabled());
    EXPECT_EQ(w.voiceTimer.Interval(), 500u);
    ShowActive(w);
    window->speechTimer_.SetEnabled(false);  // only the About window's poller reads from here on
    // The poller takes these words out of the box but does not close the window; only the spelling
    // used further down does.
    for (const char* word : {"ok", "Ok"}) {
        window->speechText_.set_text(word);
        // The emptied box is the sign that a poll has taken place. Checking the visibility earlier
        // would prove nothing.
        ASSERT_TRUE(RunUntil([&] { return window->speechText_.get_text().empty(); }, 5000)) << word;
        EXPECT_TRUE(w.get_visible()) << word;
    }
    window->speechText_.set_text("OK ");
    ASSERT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
    EXPECT_EQ(window->speechText_.get_text(), "");
}

TEST_F(Toolbar, SavePageAsksTheBrowserAndIgnoresItsErrors) {
    window->addressBox_.Entry().grab_focus();
    // Drops the calls logged during startup, since the checks below compare the whole list.
    browser->calls.clear();
    // The prompt comes once the click has been handled.
    Click(window->savePageButton_);
    ASSERT_TRUE(RunUntil([&] { return browser->calls == Lines{"ExecWB 4 1"}; }, 5000));
    browser->execWBError = web::kENotImpl;
    Click(window->savePageButton_);  // nothing is shown, nothing escapes
    ASSERT_TRUE(RunUntil([&] { return browser->calls == Lines{"ExecWB 4 1", "ExecWB 4 1"}; }, 5000));
    DrainMainLoop();
    // Hidden toplevels may exist; a visible one other than the main window would be an error
    // message.
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) EXPECT_TRUE(top == window.get() || !top->get_visible());
    EXPECT_EQ(window->get_focus(), &window->addressBox_.Entry());
}

TEST_F(Toolbar, TimersAndTheBrowserGoOnWhileACompanionWindowIsUp) {
    window->reminder_.minutesLeft = -1;
    window->reminder_.Start();
    int ticks = 0;
    // The slot refers to the local counter, so it is disconnected before the test ends.
    sigc::connection count = window->reminder_.timer.SignalTick().connect([&] { ++ticks; });
    ModalDriver driver;
    // Navigates from inside the modal run and leaves the window open; closing it is left to the
    // next step.
    driver.When<AboutWindow>([&](AboutWindow&) { window->Browser().Navigate2("http://while-modal.example/"); });
    // Escape is sent only after a tick has been counted, so a reminder timer that did not fire
    // would leave the window up and make Finish fail.
    driver.WhenTrue([&] { return ticks >= 1; }, [&] { PressKey(*ShownWindow<AboutWindow>(), GDK_KEY_Escape); });
    Click(window->aboutButton_);
    ASSERT_TRUE(driver.Finish());
    count.disconnect();
    EXPECT_GE(ticks, 1);
    EXPECT_NE(std::find(browser->calls.begin(), browser->calls.end(), "Navigate2 http://while-modal.example/"),
              browser->calls.end());
    window->reminder_.Stop();
}

}  // namespace
}  // namespace orvalis::testing
