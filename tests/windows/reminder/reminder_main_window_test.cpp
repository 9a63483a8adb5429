// The reminder as a person uses it: the Alarm button of the real main window, the countdown on
// the main window with a shortened minute, the picture in its status bar, and the alarm window.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "windows/favorites/favorites_window.h"
#include "windows/reminder/alarm_window.h"
#include "windows/reminder/reminder_window.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/modal_driver.h"
#include "support/screenshot.h"
#include "support/stand_in_browser.h"
#include "support/temp_folder.h"

// Drives the real main window through its Alarm button and checks what the countdown leaves in the
// status bar, in Text.ini and on the screen. Open builds the window over a temporary folder and
// sets how long a countdown minute lasts: with 5 ms the real timer runs through a span, with
// 600000 ms it stays quiet and a test emits the tick itself. ModalDriver handlers are registered
// before the click or tick that opens their window, and they act while it is open. They copy what
// they see into locals, which the test checks once Finish has returned.
ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using reminder::AlarmWindow;
using reminder::ReminderWindow;

class ReminderOnTheMainWindow : public ::testing::Test {
protected:
    // The folder is filled before the main window is built over it. Each test calls this once,
    // first, because TearDown and the helpers work on the window and the connection made here.
    void Open(unsigned minuteMs) {
        std::filesystem::copy_file(std::filesystem::path(ORVALIS_PROGRAM_DIR) / "Stopwatch.png", folder.File("Stopwatch.png"));
        folder.Write("Moja.ini", "http://my.example/\r\nTrue\r\n 0 \r\n");
        folder.Write("Extenzije.ini", "zip\r\n");
        auto stand = std::make_unique<StandInBrowser>();
        // The plain pointer is taken before the move, since the main window owns the browser from
        // then on. It is valid as long as the window lives.
        browser = stand.get();
        main_window::StartupContext context{folder.Path(), "http://page.example/"};
        context.reminderMinuteMs = minuteMs;
        window = std::make_unique<main_window::MainWindow>(context, std::move(stand));
        ShowActive(*window);
        // Handlers of a signal run in the order they were connected, so this one, added after the
        // window is built, runs last. While the countdown is still busy with a tick, tickCount
        // does not include that tick yet.
        ticks = window->reminder_.timer.SignalTick().connect([this] { ++tickCount; });
    }
    // The counter is disconnected while the timer still exists, then the window goes, and the main
    // loop is drained while the folder and the browser pointer's fixture are still there.
    void TearDown() override {
        ticks.disconnect();
        window.reset();
        DrainMainLoop();
    }
    // Sets the span in the set-up window by typing, then presses Enable.
    static void TypeSpanAndEnable(ReminderWindow& w, const std::string& hours, const std::string& minutes) {
        ShowActive(w);
        // Each box opens with "0" in it. Selecting the whole text first makes the typed text
        // replace it, where otherwise "30" would be added to the "0".
        for (auto [box, text] : {std::pair{&w.hoursEntry_, hours}, std::pair{&w.minutesEntry_, minutes}}) {
            box->grab_focus();
            box->select_region(0, -1);
            TypeText(w, text);
        }
        // A span other than 0 closes the window here. With 0 it stays open, so a test may call
        // this again on the same window.
        Click(w.enableButton_);
    }
    // The path of the picture in panel 1, empty while no reminder shows one.
    std::string Picture() { return window->statusBar_.PanelPicture(1); }

    TempFolder folder;
    // Owned by the main window, so not to be used after TearDown has reset it.
    StandInBrowser* browser = nullptr;
    std::unique_ptr<main_window::MainWindow> window;
    sigc::connection ticks;
    int tickCount = 0;  // counted after the countdown's own handling of the tick
};

TEST_F(ReminderOnTheMainWindow, NinetyMinutesRingAtTheNinetiethTickEitherWay) {
    Open(5);
    // Both rows make 90 minutes, 1 * 60 + 30 and 0 * 60 + 90. The second pass uses the same main
    // window, so it also shows that a reminder can be started again after one has rung.
    for (auto [hours, minutes] : {std::pair{"1", "30"}, std::pair{"0", "90"}}) {
        tickCount = 0;
        const auto focusCalls = [&] { return std::count(browser->calls.begin(), browser->calls.end(), "SetFocus"); };
        const auto focusBefore = focusCalls();
        // The -1 here and below cannot be mistaken for a real reading, so an alarm handler that
        // did not run would fail the checks for 0 and 89.
        long long leftWhenRinging = -1;
        int ticksBefore = -1;
        std::string shown, pictureWhenRinging;
        bool timerOnWhenRinging = false;
        ModalDriver driver;
        driver.When<ReminderWindow>([&](ReminderWindow& w) {
            w.textEntry_.set_text("Tea is ready");
            TypeSpanAndEnable(w, hours, minutes);
        });
        // This runs in the middle of the ringing tick: the minutes have reached 0, but the timer
        // is still on and the picture still shown. Both are read before OK is clicked, because
        // closing the alarm lets the countdown finish and clear them.
        driver.When<AlarmWindow>([&](AlarmWindow& w) {
            leftWhenRinging = window->reminder_.minutesLeft;
            ticksBefore = tickCount;
            shown = w.alarmLabel_.get_text();
            pictureWhenRinging = Picture();
            timerOnWhenRinging = window->reminder_.timer.Enabled();
            // The loop variable is a plain character pointer, so it is compared as a string. One
            // picture of the two passes is enough.
            if (hours == std::string("1")) Screenshot("reminder_alarm_over_main_window");
            Click(w.okButton_);
        });
        Click(window->alarmButton_);
        ASSERT_TRUE(driver.Finish(30000)) << hours << " h " << minutes << " m";
        EXPECT_EQ(leftWhenRinging, 0);
        EXPECT_EQ(ticksBefore, 89);  // the 90th tick is the one that rings
        EXPECT_EQ(shown, "Tea is ready");
        EXPECT_EQ(pictureWhenRinging, folder.File("Stopwatch.png"));
        EXPECT_TRUE(timerOnWhenRinging);
        // The ringing tick reaches the test's counter after the alarm has closed and the
        // countdown's handler has returned. Waiting for 90 therefore makes sure that the timer and
        // the picture have been dealt with before they are checked.
        ASSERT_TRUE(RunUntil([&] { return tickCount == 90; }, 5000));
        EXPECT_FALSE(window->reminder_.timer.Enabled());
        EXPECT_EQ(Picture(), "");
        // No tick moved the focus.
        EXPECT_EQ(focusCalls() - focusBefore, 0);
    }
}

TEST_F(ReminderOnTheMainWindow, PictureIsTheRedStopwatchBesideTheStatusText) {
    Open(600000);
    ModalDriver driver;
    // A negative span starts a reminder like any other that is not 0, and so brings up the
    // picture.
    driver.When<ReminderWindow>([&](ReminderWindow& w) { TypeSpanAndEnable(w, "0", "-5"); });
    Click(window->alarmButton_);
    ASSERT_TRUE(driver.Finish());
    window->SetStatusText("Ready");
    // The picture of the program folder: 21 x 23 pixels, clear around the stopwatch.
    auto file = Gdk::Pixbuf::create_from_file(Picture());
    EXPECT_EQ(file->get_width(), 21);
    EXPECT_EQ(file->get_height(), 23);
    ASSERT_TRUE(file->get_has_alpha());
    // With an alpha channel a pixel takes four bytes, so byte 3 is the alpha of the top left
    // pixel, and 0 is fully clear.
    EXPECT_EQ(file->get_pixels()[3], 0);
    // Drawn whole inside the panel, at the left of its text.
    Gtk::Image& picture = window->statusBar_.PictureOf(1);
    ASSERT_TRUE(picture.get_pixbuf());
    EXPECT_TRUE(picture.get_mapped());
    // GTK gives a widget a height of 1 until it has been laid out, so the sizes below mean nothing
    // before this.
    ASSERT_TRUE(RunUntil([&] { return picture.get_allocated_height() > 1; }));
    Gtk::Allocation image = picture.get_allocation();
    // The drawn picture may be smaller than the 23 pixels of the file, but it has to fit the
    // height it was given and keep at least 16.
    EXPECT_LE(picture.get_pixbuf()->get_height(), image.get_height());
    EXPECT_GE(picture.get_pixbuf()->get_height(), 16);
    // The last child of the panel's box is the text label, whose left edge has to lie to the right
    // of the picture's.
    auto* label = picture.get_parent()->get_children().back();
    EXPECT_LT(image.get_x(), label->get_allocation().get_x());
    EXPECT_EQ(window->statusBar_.PanelText(1), "Ready");
    Screenshot("reminder_status_picture");
}

TEST_F(ReminderOnTheMainWindow, ZeroStartsNothingAndMinusFiveNeverRingsUntilDisabled) {
    Open(5);
    bool stillOpen = false;
    ModalDriver driver;
    driver.When<ReminderWindow>([&](ReminderWindow& w) {
        TypeSpanAndEnable(w, "0", "0");
        // Read between the two attempts, since the second one starts the countdown and closes the
        // window.
        stillOpen = w.get_visible() && !window->reminder_.timer.Enabled() && Picture().empty();
        TypeSpanAndEnable(w, "0", "-5");
    });
    Click(window->alarmButton_);
    ASSERT_TRUE(driver.Finish());
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(window->reminder_.timer.Enabled());
    EXPECT_NE(Picture(), "");
    // Far past its span in ticks, it has not rung.
    ASSERT_TRUE(RunUntil([&] { return tickCount >= 40; }, 20000));
    EXPECT_EQ(ShownWindow<AlarmWindow>(), nullptr);
    // Starting at -5, forty ticks give -5 - 40 = -45. More may have passed before the loop looked,
    // hence "at most". The count moves away from 0, where the alarm would ring.
    EXPECT_LE(window->reminder_.minutesLeft, -45);
    // Reopened: "0", "0", Disable enabled; Disable keeps the window open and ends the reminder.
    std::string hours, minutes;
    bool disableEnabled = false, openAfterDisable = false;
    ModalDriver again;
    again.When<ReminderWindow>([&](ReminderWindow& w) {
        hours = w.hoursEntry_.get_text();
        minutes = w.minutesEntry_.get_text();
        disableEnabled = w.disableButton_.get_sensitive();
        Click(w.disableButton_);
        // Taken after Disable and before Cancel, which closes the window and would hide whether
        // Disable had kept it open.
        openAfterDisable = w.get_visible() && Picture().empty() && !window->reminder_.timer.Enabled();
        Click(w.cancelButton_);
    });
    Click(window->alarmButton_);
    ASSERT_TRUE(again.Finish());
    EXPECT_EQ(hours, "0");
    EXPECT_EQ(minutes, "0");
    EXPECT_TRUE(disableEnabled);
    EXPECT_TRUE(openAfterDisable);
}

TEST_F(ReminderOnTheMainWindow, CancelSavesTheTextAndTheRunningReminderRingsWithIt) {
    Open(600000);  // the minutes go by when the test says so
    // Emitting the signal runs the handlers at once, so a whole minute has passed when this
    // returns.
    auto tick = [&] { window->reminder_.timer.SignalTick().emit(); };
    ModalDriver first;
    first.When<ReminderWindow>([&](ReminderWindow& w) {
        w.textEntry_.set_text("First text");
        TypeSpanAndEnable(w, "0", "2");
    });
    Click(window->alarmButton_);
    ASSERT_TRUE(first.Finish());
    // Takes the two minutes down to 1, so the reminder is still running when its text is edited.
    tick();
    ModalDriver edit;
    edit.When<ReminderWindow>([&](ReminderWindow& w) {
        ShowActive(w);
        w.textEntry_.grab_focus();
        w.textEntry_.set_text("");
        TypeText(w, "Second, \"edited\"");
        Click(w.cancelButton_);
    });
    Click(window->alarmButton_);
    ASSERT_TRUE(edit.Finish());
    // The text is written as typed, quotes and comma included, with a line end added.
    EXPECT_EQ(folder.Read("Text.ini"), "Second, \"edited\"\r\n");
    EXPECT_TRUE(window->reminder_.timer.Enabled());
    std::string shown;
    ModalDriver ring;
    // Registered before the tick below, because that tick goes from 1 to 0 and opens the alarm
    // before it returns.
    ring.When<AlarmWindow>([&](AlarmWindow& w) {
        shown = w.alarmLabel_.get_text();
        PressKey(w, GDK_KEY_Return);
    });
    tick();
    ASSERT_TRUE(ring.Finish());
    // The reminder was started with "First text", so Cancel must have handed the new text to the
    // running countdown as well as to the file.
    EXPECT_EQ(shown, "Second, \"edited\"");
    EXPECT_FALSE(window->reminder_.timer.Enabled());
}

TEST_F(ReminderOnTheMainWindow, AlarmOpensOverAnotherModalWindowWhichStaysUsable) {
    Open(600000);
    ModalDriver start;
    start.When<ReminderWindow>([&](ReminderWindow& w) { TypeSpanAndEnable(w, "0", "1"); });
    Click(window->alarmButton_);
    ASSERT_TRUE(start.Finish());

    bool alarmOverFavorites = false;
    bool favoritesKeptItsFocus = false, favoritesOpenAfter = false;
    Gtk::Widget* mainFocusBeforeTick = nullptr;
    Gtk::Widget* mainFocusAfterTick = nullptr;
    ModalDriver driver;
    // The two handlers nest: the tick emitted here opens the alarm, whose own handler clicks OK,
    // and only then does this one go on. What follows the tick is thus the state after the alarm.
    driver.When<favorites::FavoritesWindow>([&](favorites::FavoritesWindow& f) {
        ShowActive(f);
        f.nameEntry_.grab_focus();
        // The main window's focus widget may be none at all. What counts is that it is the same
        // after the tick.
        mainFocusBeforeTick = window->get_focus();
        window->reminder_.timer.SignalTick().emit();  // the last minute passes
        // After the alarm: the favorites window is still up and still has its focus widget.
        favoritesOpenAfter = f.get_visible();
        favoritesKeptItsFocus = f.get_focus() == &f.nameEntry_;
        mainFocusAfterTick = window->get_focus();
        // Closes the favorites window, so that the click which opened it can come to its end.
        PressKey(f, GDK_KEY_Escape);
    });
    driver.When<AlarmWindow>([&](AlarmWindow& w) {
        // The alarm has to belong to the window on top at that moment, here favorites and not the
        // main window, or it could open behind a modal window.
        alarmOverFavorites = w.get_transient_for() == ShownWindow<favorites::FavoritesWindow>();
        Screenshot("reminder_alarm_over_favorites");
        Click(w.okButton_);
    });
    Click(window->favoritesButton_);
    ASSERT_TRUE(driver.Finish());
    EXPECT_TRUE(alarmOverFavorites);
    EXPECT_TRUE(favoritesOpenAfter);
    EXPECT_TRUE(favoritesKeptItsFocus);
    EXPECT_EQ(mainFocusAfterTick, mainFocusBeforeTick);
    EXPECT_FALSE(window->reminder_.timer.Enabled());
}

TEST_F(ReminderOnTheMainWindow, ATickNeverTakesTheFocusFromAnotherWindow) {
    Open(600000);
    // Gives the main window a known focus widget of its own. GTK keeps one for each window,
    // whichever window is active.
    window->addressBox_.Entry().grab_focus();
    Gtk::Window other;
    Gtk::Entry field;
    other.add(field);
    other.show_all();
    ShowActive(other);
    field.grab_focus();
    DrainMainLoop();
    // Other test processes may share the display, so the display's focus may be anywhere: what
    // counts is that a main window without the focus does not take it, and that neither
    // window's own focus moves.
    const bool mainActiveBefore = window->is_active();
    // No reminder was started, so the count is set by hand. Five is enough for the two ticks of
    // this test to pass without ringing.
    window->reminder_.minutesLeft = 5;
    window->reminder_.timer.SignalTick().emit();
    DrainMainLoop();
    // Checked only if the main window was not active to begin with, as otherwise being active now
    // would not show that the tick took the focus.
    if (!mainActiveBefore) EXPECT_FALSE(window->is_active());
    EXPECT_EQ(other.get_focus(), &field);
    EXPECT_EQ(window->get_focus(), &window->addressBox_.Entry());
    // Minimised (the request goes to the window manager, where there is one): the same.
    window->iconify();
    DrainMainLoop();
    window->reminder_.timer.SignalTick().emit();
    DrainMainLoop();
    if (!mainActiveBefore) EXPECT_FALSE(window->is_active());
    EXPECT_EQ(other.get_focus(), &field);
    EXPECT_EQ(window->get_focus(), &window->addressBox_.Entry());
}

}  // namespace
}  // namespace orvalis::testing
