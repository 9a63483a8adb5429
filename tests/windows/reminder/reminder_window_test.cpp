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

using reminder::Countdown;
using reminder::frmGotovo;
using reminder::frmPodsjetnik;

class ReminderWindow : public ::testing::Test {
protected:
    ReminderWindow() : host(folder.Path()), countdown(host, 600000) {}
    TempFolder folder;
    StandInHost host;
    Countdown countdown;
};

TEST_F(ReminderWindow, OpensWithTheSavedTextZeroesAndFocusOnEnable) {
    struct Case {
        const char* label;
        std::optional<std::string> file;
        std::string shown;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "Disconnect"},
        {"empty file", "", "Disconnect"},
        {"commas and quotes", "Call \"Ana\", then leave\r\n", "Call \"Ana\", then leave"},
        {"no line end", "Tea", "Tea"},
        {"empty first line", "\r\nsecond\r\n", ""},
    };
    for (const Case& c : cases) {
        if (c.file) folder.Write("Text.ini", *c.file);
        frmPodsjetnik w(host, countdown);
        ShowActive(w);
        EXPECT_EQ(w.txtText.get_text(), c.shown) << c.label;
        EXPECT_EQ(w.txtSat.get_text(), "0");
        EXPECT_EQ(w.txtMinuta.get_text(), "0");
        EXPECT_FALSE(w.cmdIskljuci.get_sensitive());  // no reminder runs
        EXPECT_EQ(w.get_focus(), &w.cmdUkljuci);
        if (c.label == std::string("commas and quotes")) Screenshot("reminder_setup");
        ASSERT_TRUE(CloseByCloseBox(w));
        // Closing by the close box saves the text (and hands it to the countdown).
        EXPECT_EQ(folder.Read("Text.ini"), c.shown + "\r\n") << c.label;
        EXPECT_EQ(countdown.txtZaPosjetnik, c.shown);
        EXPECT_FALSE(countdown.TimPodsjetnik.Enabled());
        std::remove(folder.File("Text.ini").c_str());
    }
}

TEST_F(ReminderWindow, ControlsKeyboardOrderAndTheFortyCharacterText) {
    frmPodsjetnik w(host, countdown);
    ShowActive(w);
    EXPECT_EQ(w.get_title(), "Alarm");
    EXPECT_EQ(w.lblPodsjeti.get_text(), "Remind me:");
    EXPECT_EQ(w.fraVrijeme.get_label(), "Time left:");
    EXPECT_EQ(w.lblSat.get_text(), "h");
    EXPECT_EQ(w.lblMinuta.get_text(), "m");
    EXPECT_EQ(w.txtSat.get_alignment(), 1.0f);
    EXPECT_EQ(w.txtMinuta.get_alignment(), 1.0f);
    struct Button {
        Gtk::Button& b;
        const char* caption;
        const char* tooltip;
    };
    for (const Button& c : {Button{w.cmdUkljuci, "Enable", "(Enable)"}, Button{w.cmdIskljuci, "Disable", "(Disable)"},
                            Button{w.Command2, "Cancel", "(Cancel)"}}) {
        EXPECT_EQ(c.b.get_label(), c.caption);
        EXPECT_EQ(c.b.get_tooltip_text(), c.tooltip);
        EXPECT_EQ(c.b.get_accessible()->get_name(), c.caption);
    }
    int width = 0, height = 0;
    w.get_size(width, height);
    EXPECT_EQ(width, 312);
    EXPECT_EQ(height, 158);

    // Tab order: Enable, Cancel, the text, hours, minutes (Disable is greyed out, so skipped).
    for (Gtk::Widget* next : std::vector<Gtk::Widget*>{&w.Command2, &w.txtText, &w.txtSat, &w.txtMinuta, &w.cmdUkljuci}) {
        PressKey(w, GDK_KEY_Tab);
        EXPECT_EQ(w.get_focus(), next) << (w.get_focus() ? w.get_focus()->get_name() : "none");
    }
    // At most 40 characters can be typed.
    w.txtText.grab_focus();
    w.txtText.set_text("");
    TypeText(w, std::string(45, 'x'));
    EXPECT_EQ(w.txtText.get_text(), std::string(40, 'x'));
    // No default and no cancel button: Enter and Esc leave the window as it is.
    PressKey(w, GDK_KEY_Return);
    PressKey(w, GDK_KEY_Escape);
    DrainMainLoop();
    EXPECT_TRUE(w.get_visible());
    EXPECT_FALSE(countdown.TimPodsjetnik.Enabled());
}

TEST_F(ReminderWindow, EnableWithBadInputStartsNothingAndSaysWhatIsWrongBesideTheFields) {
    struct Case {
        const char* hours;
        const char* minutes;
        Gtk::Entry frmPodsjetnik::*marked;  // the box selected for correcting
        const char* problem;                // what the window says
        bool stored;                        // the span was stored before the test for zero
    };
    const Case cases[] = {
        {"0", "0", &frmPodsjetnik::txtSat, reminder::kNoTime, true},
        {"", " ", &frmPodsjetnik::txtSat, reminder::kNoTime, true},
        {"0", "0.5", &frmPodsjetnik::txtSat, reminder::kNoTime, true},
        {"abc", "5", &frmPodsjetnik::txtSat, reminder::kHoursNotANumber, false},
        {"1", "x1", &frmPodsjetnik::txtMinuta, reminder::kMinutesNotANumber, false},
        {"-", "5", &frmPodsjetnik::txtSat, reminder::kHoursNotANumber, false},
        {"547", "0", &frmPodsjetnik::txtSat, reminder::kHoursOutOfRange, false},
        {"0", "40000", &frmPodsjetnik::txtMinuta, reminder::kTimeTooLong, false},
        {"546", "8", &frmPodsjetnik::txtMinuta, reminder::kTimeTooLong, false},
    };
    countdown.txtKraj = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " h " + c.minutes + " m");
        frmPodsjetnik w(host, countdown);
        ShowActive(w);
        EXPECT_EQ(w.lblProblem.get_text(), "");
        // Typed as a user types them: each box selected whole, then the text.
        for (auto [box, text] : {std::pair{&w.txtSat, c.hours}, std::pair{&w.txtMinuta, c.minutes}}) {
            box->grab_focus();
            box->select_region(0, -1);
            PressKey(w, GDK_KEY_Delete);
            TypeText(w, text);
            ASSERT_EQ(box->get_text(), text);
        }
        Click(w.cmdUkljuci);
        DrainMainLoop();
        EXPECT_TRUE(w.get_visible());
        EXPECT_FALSE(countdown.TimPodsjetnik.Enabled());
        EXPECT_EQ(host.statusPicture, "");
        EXPECT_FALSE(folder.Exists("Text.ini"));
        EXPECT_EQ(w.lblProblem.get_text(), c.problem);
        EXPECT_TRUE(w.lblProblem.get_visible());
        Gtk::Entry& box = w.*(c.marked);
        EXPECT_EQ(w.get_focus(), &box);
        int start = 0, end = 0;
        EXPECT_EQ(box.get_selection_bounds(start, end), !box.get_text().empty());
        EXPECT_EQ(end - start, static_cast<int>(box.get_text().size()));
        EXPECT_EQ(box.get_accessible()->get_description(), c.problem);
        if (c.stored) {
            EXPECT_EQ(countdown.txtKraj, 0);
            countdown.txtKraj = 7;
        } else {
            EXPECT_EQ(countdown.txtKraj, 7);  // nothing stored
        }
        if (&c == &cases[3]) Screenshot("reminder_bad_input");
        // Typing into the box takes the message away.
        TypeText(w, "1");
        EXPECT_EQ(w.lblProblem.get_text(), "");
    }
}

TEST_F(ReminderWindow, EnableStartsTheCountdownWithThePictureAndCloses) {
    {
        frmPodsjetnik w(host, countdown);
        ShowActive(w);
        w.txtText.set_text("Stretch");
        w.txtSat.set_text("1.9");
        w.txtMinuta.set_text("-5");
        Click(w.cmdUkljuci);
        EXPECT_FALSE(w.get_visible());
    }
    EXPECT_EQ(countdown.txtKraj, 55);
    EXPECT_TRUE(countdown.TimPodsjetnik.Enabled());
    EXPECT_NE(host.statusPicture, "");
    EXPECT_EQ(countdown.txtZaPosjetnik, "Stretch");
    EXPECT_EQ(folder.Read("Text.ini"), "Stretch\r\n");
    // Reopened while it runs: zeroes, the saved text, and Disable, which keeps the window open.
    frmPodsjetnik w(host, countdown);
    ShowActive(w);
    EXPECT_EQ(w.txtSat.get_text(), "0");
    EXPECT_EQ(w.txtMinuta.get_text(), "0");
    EXPECT_EQ(w.txtText.get_text(), "Stretch");
    ASSERT_TRUE(w.cmdIskljuci.get_sensitive());
    Click(w.cmdIskljuci);
    EXPECT_TRUE(w.get_visible());
    EXPECT_FALSE(countdown.TimPodsjetnik.Enabled());
    EXPECT_EQ(host.statusPicture, "");
    EXPECT_EQ(countdown.txtKraj, 55);
}

TEST_F(ReminderWindow, VoiceWordsOfTheSetUpWindow) {
    host.timSpeech.SetEnabled(true);
    host.speechText = "alarm ";
    frmPodsjetnik w(host, countdown);
    EXPECT_EQ(host.speechText, "");
    EXPECT_TRUE(w.timSpeech.Enabled());
    EXPECT_EQ(w.timSpeech.Interval(), 500u);
    ShowActive(w);
    w.txtMinuta.set_text("3");
    host.speechText = "Enable ";
    ASSERT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
    EXPECT_TRUE(countdown.TimPodsjetnik.Enabled());
    EXPECT_EQ(host.speechText, "");

    frmPodsjetnik again(host, countdown);
    ShowActive(again);
    host.speechText = "disable";
    ASSERT_TRUE(RunUntil([&] { return !countdown.TimPodsjetnik.Enabled(); }, 5000));
    EXPECT_TRUE(again.get_visible());
    host.speechText = "Cancel";
    ASSERT_TRUE(RunUntil([&] { return !again.get_visible(); }, 5000));
}

TEST_F(ReminderWindow, AlarmWindowShowsTheTextAndClosesByOk) {
    host.timSpeech.SetEnabled(true);
    host.speechText = "left over";
    frmGotovo w(host, "Call \"Ana\", now");
    EXPECT_EQ(host.speechText, "");  // armed
    ShowActive(w);
    Screenshot("reminder_alarm");
    EXPECT_EQ(w.get_title(), "Alarm");
    EXPECT_EQ(w.lblAlarm.get_text(), "Call \"Ana\", now");
    EXPECT_EQ(w.get_focus(), &w.cmdOK);
    EXPECT_FALSE(w.lblAlarm.get_can_focus());
    EXPECT_EQ(w.cmdOK.get_tooltip_text(), "(OK)");
    int width = 0, height = 0;
    w.get_size(width, height);
    EXPECT_EQ(width, 336);
    EXPECT_EQ(height, 87);
    // Only "OK" in capitals closes it, and its poller leaves the text for the main window.
    for (const char* word : {"ok", "Ok", "OK now"}) {
        host.speechText = word;
        const int looked = host.speechReads;
        ASSERT_TRUE(RunUntil([&] { return host.speechReads > looked; }, 5000)) << "the poller never looked";
        EXPECT_TRUE(w.get_visible()) << word;
        EXPECT_EQ(host.speechText, word);
    }
    host.speechText = " OK ";
    ASSERT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
    EXPECT_EQ(host.speechText, " OK ");
}

TEST_F(ReminderWindow, AlarmWindowEnterPressesOk) {
    frmGotovo w(host, "Tea");
    ShowActive(w);
    EXPECT_FALSE(w.timSpeech.Enabled());
    PressKey(w, GDK_KEY_Escape);  // no cancel button
    DrainMainLoop();
    EXPECT_TRUE(w.get_visible());
    PressKey(w, GDK_KEY_Return);
    EXPECT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
}

}  // namespace
}  // namespace orvalis::testing
