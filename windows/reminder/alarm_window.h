#pragma once
// The alarm window: the reminder's text in bold on light red, and OK. Opened only by the
// countdown, modal.
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>

#include "windows/companion/companion_window.h"

namespace orvalis::reminder {

class frmGotovo : public companion::CompanionWindow {
public:
    // Creates the window and runs its load; `text` is the reminder text it shows.
    frmGotovo(companion::MainWindowHost& host, const std::string& text);

    Gtk::Label lblAlarm;
    Gtk::Button cmdOK;

    void cmdOK_Click();

private:
    void Form_Load(const std::string& text);
    void timSpeech_Timer() override;
};

}  // namespace orvalis::reminder
