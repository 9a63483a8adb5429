#pragma once
// The reminder set-up window: the reminder text, a span in hours and minutes, Enable, Disable
// and Cancel. The text is kept in Text.ini, read at every opening and written at every closing.
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include <string>

#include "windows/companion/companion_window.h"
#include "windows/reminder/countdown.h"

namespace orvalis::reminder {

inline constexpr char kReminderTextFile[] = "Text.ini";
inline constexpr int kReminderTextLength = 40;

// What the window says beside the time fields when Enable cannot start a reminder.
inline constexpr char kHoursNotANumber[] = "Hours: type a number";
inline constexpr char kMinutesNotANumber[] = "Minutes: type a number";
inline constexpr char kHoursOutOfRange[] = "Hours: from -546 to 546";
inline constexpr char kTimeTooLong[] = "That time is too long";
inline constexpr char kNoTime[] = "Give a time other than 0 h 0 m";

class frmPodsjetnik : public companion::CompanionWindow {
public:
    // Creates the window and runs its load. `countdown` is the main window's.
    frmPodsjetnik(companion::MainWindowHost& host, Countdown& countdown);

    Gtk::Label lblPodsjeti;  // "Remind me:"
    Gtk::Entry txtText;      // the reminder text
    Gtk::Frame fraVrijeme;   // "Time left:"
    Gtk::Entry txtSat;       // hours
    Gtk::Label lblSat;       // "h"
    Gtk::Entry txtMinuta;    // minutes
    Gtk::Label lblMinuta;    // "m"
    Gtk::Label lblProblem;   // beside the fields: what is wrong with the time given, if anything
    Gtk::Button cmdUkljuci;  // Enable
    Gtk::Button cmdIskljuci; // Disable
    Gtk::Button Command2;    // Cancel

    void cmdUkljuci_Click();
    void cmdIskljuci_Click();
    void Command2_Click();

private:
    void BuildControls();
    void Form_Load();
    void Form_Unload() override;
    void timSpeech_Timer() override;
    // Selects `box` (if any) for correcting and says what is wrong beside the fields.
    void MarkProblem(Gtk::Entry* box, const char* problem);

    Countdown& countdown_;
    std::string atOpening_;  // the text as the load left it
};

}  // namespace orvalis::reminder
