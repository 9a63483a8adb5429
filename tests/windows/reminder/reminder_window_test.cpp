// The reminder set-up window and the alarm window on their own, over a stand-in main window
// and a real countdown, driven through their controls.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "windows/reminder/countdown.h"
#include "windows/reminder/alarm_window.h"
#include "windows/reminder/reminder_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/screenshot.h"
#include "support/stand_in_host.h"
#include "support/temp_folder.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using reminder::AlarmWindow;
using reminder::Countdown;

// The fixture has the same name as the window class, so inside the tests the window is written
// reminder::ReminderWindow.
class ReminderWindow : public ::testing::Test {
protected:
    // The members are built in the order they are declared, and each needs the one before: the
    // host takes the folder's path and the countdown takes the host. A minute of 600000 ms keeps
    // ticks out of these tests.
    ReminderWindow() : host(folder.Path()), countdown(host, 600000) {}
    TempFolder folder;
    StandInHost host;
    Countdown countdown;
};

TEST_F(ReminderWindow, OpensWithTheSavedTextZeroesAndFocusOnEnable) {
    struct Case {
        const char* label;
        // No value means that the file is not written at all, which is different from an empty
        // file.
        std::optional<std::string> file;
        std::string shown;
    };
    // Without a file or with an empty one the default text appears. A file whose first line is
    // empty counts as a saved empty text, so the box stays empty.
    const Case cases[] = {
        {"no file", std::nullopt, "Disconnect"},
        {"empty file", "", "Disconnect"},
        {"commas and quotes", "Call \"Ana\", then leave\r\n", "Call \"Ana\", then leave"},
        {"no line end", "Tea", "Tea"},
        {"empty first line", "\r\nsecond\r\n", ""},
    };
    for (const Case& c : cases) {
        if (c.file) folder.Write("Text.ini", *c.file);
        reminder::ReminderWindow w(host, countdown);
        ShowActive(w);
        EXPECT_EQ(w.textEntry_.get_text(), c.shown) << c.label;
        EXPECT_EQ(w.hoursEntry_.get_text(), "0");
        EXPECT_EQ(w.minutesEntry_.get_text(), "0");
        EXPECT_FALSE(w.disableButton_.get_sensitive());  // no reminder runs
        EXPECT_EQ(w.get_focus(), &w.enableButton_);
        if (c.label == std::string("commas and quotes")) Screenshot("reminder_setup");
        ASSERT_TRUE(CloseByCloseBox(w));
        // Closing by the close box saves the text (and hands it to the countdown).
        EXPECT_EQ(folder.Read("Text.ini"), c.shown + "\r\n") << c.label;
        EXPECT_EQ(countdown.alarmText, c.shown);
        EXPECT_FALSE(countdown.timer.Enabled());
        // The next row starts without the file this window has just saved.
        std::remove(folder.File("Text.ini").c_str());
    }
}

TEST_F(ReminderWindow, ControlsKeyboardOrderAndTheFortyCharacterText) {
    reminder::ReminderWindow w(host, countdown);
    ShowActive(w);
    EXPECT_EQ(w.get_title(), "Alarm");
    EXPECT_EQ(w.textLabel_.get_text(), "Remind me:");
    EXPECT_EQ(w.timeFrame_.get_label(), "Time left:");
    EXPECT_EQ(w.hoursLabel_.get_text(), "h");
    EXPECT_EQ(w.minutesLabel_.get_text(), "m");
    // An alignment of 1 puts the numbers at the right edge of the box.
    EXPECT_EQ(w.hoursEntry_.get_alignment(), 1.0f);
    EXPECT_EQ(w.minutesEntry_.get_alignment(), 1.0f);
    struct Button {
        Gtk::Button& b;
        const char* caption;
        const char* tooltip;
    };
    for (const Button& c :
         {Button{w.enableButton_, "Enable", "(Enable)"}, Button{w.disableButton_, "Disable", "(Disable)"},
          Button{w.cancelButton_, "Cancel", "(Cancel)"}}) {
        EXPECT_EQ(c.b.get_label(), c.caption);
        EXPECT_EQ(c.b.get_tooltip_text(), c.tooltip);
        EXPECT_EQ(c.b.get_accessible()->get_name(), c.caption);
    }
    int width = 0, height = 0;
    w.get_size(width, height);
    EXPECT_EQ(width, 312);
    EXPECT_EQ(height, 158);

    // Tab order: Enable, Cancel, the text, hours, minutes (Disable is greyed out, so skipped).
    for (Gtk::Widget* next : std::vector<Gtk::Widget*>{&w.cancelButton_, &w.textEntry_, &w.hoursEntry_,
                                                       &w.minutesEntry_, &w.enableButton_}) {
        PressKey(w, GDK_KEY_Tab);
        EXPECT_EQ(w.get_focus(), next) << (w.get_focus() ? w.get_focus()->get_name() : "none");
    }
    // At most 40 characters can be typed.
    w.textEntry_.grab_focus();
    w.textEntry_.set_text("");
    // Five characters more than the box takes, and they are dropped without a message.
    TypeText(w, std::string(45, 'x'));
    EXPECT_EQ(w.textEntry_.get_text(), std::string(40, 'x'));
    // No default and no cancel button: Enter and Esc leave the window as it is.
    PressKey(w, GDK_KEY_Return);
    PressKey(w, GDK_KEY_Escape);
    DrainMainLoop();
    EXPECT_TRUE(w.get_visible());
    EXPECT_FALSE(countdown.timer.Enabled());
}

TEST_F(ReminderWindow, EnableWithBadInputStartsNothingAndSaysWhatIsWrongBesideTheFields) {
    struct Case {
        const char* hours;
        const char* minutes;
        // A pointer to a member, because every row builds a new window and the box does not exist
        // yet when the table is written.
        Gtk::Entry reminder::ReminderWindow::*marked;  // the box selected for correcting
        const char* problem;                // what the window says
        bool stored;                        // the span was stored before the test for zero
    };
    const Case cases[] = {
        {"0", "0", &reminder::ReminderWindow::hoursEntry_, reminder::kNoTime, true},
        {"", " ", &reminder::ReminderWindow::hoursEntry_, reminder::kNoTime, true},
        {"0", "0.5", &reminder::ReminderWindow::hoursEntry_, reminder::kNoTime, true},
        {"abc", "5", &reminder::ReminderWindow::hoursEntry_, reminder::kHoursNotANumber, false},
        {"1", "x1", &reminder::ReminderWindow::minutesEntry_, reminder::kMinutesNotANumber, false},
        {"-", "5", &reminder::ReminderWindow::hoursEntry_, reminder::kHoursNotANumber, false},
        {"547", "0", &reminder::ReminderWindow::hoursEntry_, reminder::kHoursOutOfRange, false},
        {"0", "40000", &reminder::ReminderWindow::minutesEntry_, reminder::kTimeTooLong, false},
        {"546", "8", &reminder::ReminderWindow::minutesEntry_, reminder::kTimeTooLong, false},
    };
    // A mark to tell whether Enable has written to the countdown: 7 is none of the spans in the
    // table.
    countdown.minutesLeft = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " h " + c.minutes + " m");
        reminder::ReminderWindow w(host, countdown);
        ShowActive(w);
        EXPECT_EQ(w.problemLabel_.get_text(), "");
        // Typed as a user types them: each box selected whole, then the text.
        for (auto [box, text] : {std::pair{&w.hoursEntry_, c.hours}, std::pair{&w.minutesEntry_, c.minutes}}) {
            box->grab_focus();
            box->select_region(0, -1);
            // Typing nothing would leave the selected "0" in place, so it is deleted first. The
            // row with empty hours depends on this.
            PressKey(w, GDK_KEY_Delete);
            TypeText(w, text);
            ASSERT_EQ(box->get_text(), text);
        }
        Click(w.enableButton_);
        DrainMainLoop();
        EXPECT_TRUE(w.get_visible());
        EXPECT_FALSE(countdown.timer.Enabled());
        EXPECT_EQ(host.statusPicture, "");
        // Neither the text nor the picture is touched when Enable refuses, whatever was stored in
        // the minutes.
        EXPECT_FALSE(folder.Exists("Text.ini"));
        EXPECT_EQ(w.problemLabel_.get_text(), c.problem);
        EXPECT_TRUE(w.problemLabel_.get_visible());
        Gtk::Entry& box = w.*(c.marked);
        EXPECT_EQ(w.get_focus(), &box);
        int start = 0, end = 0;
        // GTK reports no selection for an empty box. In that case start and end stay equal, which
        // also satisfies the length check below.
        EXPECT_EQ(box.get_selection_bounds(start, end), !box.get_text().empty());
        EXPECT_EQ(end - start, static_cast<int>(box.get_text().size()));
        // The message is also given to the box's accessible description, so a screen reader can
        // tell it with the field.
        EXPECT_EQ(box.get_accessible()->get_description(), c.problem);
        if (c.stored) {
            EXPECT_EQ(countdown.minutesLeft, 0);
            // The mark is put back for the next row, since a zero span has overwritten it.
            countdown.minutesLeft = 7;
        } else {
            EXPECT_EQ(countdown.minutesLeft, 7);  // nothing stored
        }
        // The loop goes by reference, so the address tells the row: the fourth, with "abc" as
        // hours.
        if (&c == &cases[3]) Screenshot("reminder_bad_input");
        // Typing into the box takes the message away.
        TypeText(w, "1");
        EXPECT_EQ(w.problemLabel_.get_text(), "");
    }
}

TEST_F(ReminderWindow, EnableStartsTheCountdownWithThePictureAndCloses) {
    {
        reminder::ReminderWindow w(host, countdown);
        ShowActive(w);
        w.textEntry_.set_text("Stretch");
        // The hours are rounded down to 1 before they are multiplied, so the span is 60 - 5 = 55
        // and not 109.
        w.hoursEntry_.set_text("1.9");
        w.minutesEntry_.set_text("-5");
        Click(w.enableButton_);
        // Enable has closed the window by the time the click returns. The block then destroys it,
        // so the second window below reads everything afresh.
        EXPECT_FALSE(w.get_visible());
    }
    EXPECT_EQ(countdown.minutesLeft, 55);
    EXPECT_TRUE(countdown.timer.Enabled());
    EXPECT_NE(host.statusPicture, "");
    EXPECT_EQ(countdown.alarmText, "Stretch");
    EXPECT_EQ(folder.Read("Text.ini"), "Stretch\r\n");
    // Reopened while it runs: zeroes, the saved text, and Disable, which keeps the window open.
    reminder::ReminderWindow w(host, countdown);
    ShowActive(w);
    EXPECT_EQ(w.hoursEntry_.get_text(), "0");
    EXPECT_EQ(w.minutesEntry_.get_text(), "0");
    EXPECT_EQ(w.textEntry_.get_text(), "Stretch");
    ASSERT_TRUE(w.disableButton_.get_sensitive());
    Click(w.disableButton_);
    EXPECT_TRUE(w.get_visible());
    EXPECT_FALSE(countdown.timer.Enabled());
    EXPECT_EQ(host.statusPicture, "");
    // Disable stops the timer and clears the picture but leaves the minutes as they stood.
    EXPECT_EQ(countdown.minutesLeft, 55);
}

TEST_F(ReminderWindow, VoiceWordsOfTheSetUpWindow) {
    // Voice has to be on before the window is built, because the window starts its own poller
    // then.
    host.timSpeech.SetEnabled(true);
    host.speechText = "alarm ";
    reminder::ReminderWindow w(host, countdown);
    // A word left from before is cleared on opening, so that it is not taken as a command to this
    // window.
    EXPECT_EQ(host.speechText, "");
    EXPECT_TRUE(w.voiceTimer.Enabled());
    EXPECT_EQ(w.voiceTimer.Interval(), 500u);
    ShowActive(w);
    // Without a span other than 0, the spoken Enable would be refused and the window would stay
    // open.
    w.minutesEntry_.set_text("3");
    host.speechText = "Enable ";
    ASSERT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
    EXPECT_TRUE(countdown.timer.Enabled());
    // The set-up window clears a word it has acted on, unlike the alarm window.
    EXPECT_EQ(host.speechText, "");

    reminder::ReminderWindow again(host, countdown);
    ShowActive(again);
    // Small letters work as well here, and a blank after the word did no harm above.
    host.speechText = "disable";
    ASSERT_TRUE(RunUntil([&] { return !countdown.timer.Enabled(); }, 5000));
    EXPECT_TRUE(again.get_visible());
    host.speechText = "Cancel";
    ASSERT_TRUE(RunUntil([&] { return !again.get_visible(); }, 5000));
}

TEST_F(ReminderWindow, AlarmWindowShowsTheTextAndClosesByOk) {
    host.timSpeech.SetEnabled(true);
    host.speechText = "left over";
    AlarmWindow w(host, "Call \"Ana\", now");
    EXPECT_EQ(host.speechText, "");  // armed
    ShowActive(w);
    Screenshot("reminder_alarm");
    EXPECT_EQ(w.get_title(), "Alarm");
    EXPECT_EQ(w.alarmLabel_.get_text(), "Call \"Ana\", now");
    EXPECT_EQ(w.get_focus(), &w.okButton_);
    // The label cannot take the focus, which leaves it on OK, where Enter presses it.
    EXPECT_FALSE(w.alarmLabel_.get_can_focus());
    EXPECT_EQ(w.okButton_.get_tooltip_text(), "(OK)");
    int width = 0, height = 0;
    w.get_size(width, height);
    EXPECT_EQ(width, 336);
    EXPECT_EQ(height, 87);
    // Only "OK" in capitals closes it, and its poller leaves the text for the main window.
    for (const char* word : {"ok", "Ok", "OK now"}) {
        host.speechText = word;
        // The count of reads is noted after the word is set, and the main loop does not run in
        // between. A higher count thus proves that the poller saw this word; without it, "still
        // open" might just mean that it had not looked yet.
        const int looked = host.speechReads;
        ASSERT_TRUE(RunUntil([&] { return host.speechReads > looked; }, 5000)) << "the poller never looked";
        EXPECT_TRUE(w.get_visible()) << word;
        EXPECT_EQ(host.speechText, word);
    }
    // Blanks around the word are ignored, but its letters have to be capitals.
    host.speechText = " OK ";
    ASSERT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
    EXPECT_EQ(host.speechText, " OK ");
}

TEST_F(ReminderWindow, AlarmWindowEnterPressesOk) {
    AlarmWindow w(host, "Tea");
    ShowActive(w);
    // The host's voice is off unless a test turns it on, and then the window does not start its
    // poller.
    EXPECT_FALSE(w.voiceTimer.Enabled());
    PressKey(w, GDK_KEY_Escape);  // no cancel button
    DrainMainLoop();
    EXPECT_TRUE(w.get_visible());
    PressKey(w, GDK_KEY_Return);
    EXPECT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
}

}  // namespace
}  // namespace orvalis::testing
