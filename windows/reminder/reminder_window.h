#pragma once
// The reminder set-up window: the reminder text, a span in hours and minutes, Enable, Disable
// and Cancel. The text is kept in Text.ini, read at every opening and written at every closing.
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "windows/companion/command_words.h"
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

class ReminderWindow : public companion::CompanionWindow {
public:
    // Creates the window and runs its load. `countdown` is the main window's.
    ReminderWindow(companion::MainWindowHost& host, Countdown& countdown);

    // The words its voice poller answers to, in the order it tests them.
    static std::vector<const companion::CommandWord*> VoiceWords();

    Gtk::Label textLabel_;       // "Remind me:"
    Gtk::Entry textEntry_;       // the reminder text
    Gtk::Frame timeFrame_;       // "Time left:"
    Gtk::Entry hoursEntry_;      // hours
    Gtk::Label hoursLabel_;      // "h"
    Gtk::Entry minutesEntry_;    // minutes
    Gtk::Label minutesLabel_;    // "m"
    Gtk::Label problemLabel_;    // beside the fields: what is wrong with the time given, if anything
    Gtk::Button enableButton_;   // Enable
    Gtk::Button disableButton_;  // Disable
    Gtk::Button cancelButton_;   // Cancel

    void Enable();
    void Disable();
    void Cancel();

private:
    void BuildControls();
    void PlaceText();
    void PlaceTime();
    void PlaceProblemLine();
    void Load();
    void OnClose() override;
    void OnVoiceTick() override;
    // Selects `box` (if any) for correcting and says what is wrong beside the fields.
    void MarkProblem(Gtk::Entry* box, const char* problem);

    Countdown& countdown_;
    std::string atOpening_;  // the text as the load left it
};

}  // namespace orvalis::reminder
