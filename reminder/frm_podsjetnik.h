#pragma once
// The reminder set-up window: the reminder text, a span in hours and minutes, Enable, Disable
// and Cancel. The text is kept in Text.ini, read at every opening and written at every closing.
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include <string>

#include "host/companion_window.h"
#include "reminder/countdown.h"

namespace orvalis::reminder {

inline constexpr char kReminderTextFile[] = "Text.ini";
inline constexpr int kReminderTextLength = 40;

class frmPodsjetnik : public host::CompanionWindow {
public:
    // Creates the window and runs its load. `countdown` is the main window's.
    frmPodsjetnik(host::MainWindowHost& host, Countdown& countdown);

    Gtk::Label lblPodsjeti;  // "Remind me:"
    Gtk::Entry txtText;      // the reminder text
    Gtk::Frame fraVrijeme;   // "Time left:"
    Gtk::Entry txtSat;       // hours
    Gtk::Label lblSat;       // "h"
    Gtk::Entry txtMinuta;    // minutes
    Gtk::Label lblMinuta;    // "m"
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
    void MarkOutOfRange(Gtk::Entry& box);

    Countdown& countdown_;
    std::string atOpening_;  // the text as the load left it
};

}  // namespace orvalis::reminder
