#pragma once
// The About window: the program's icon, name, version, what it is, and a disclaimer; OK closes
// it (Enter and Esc press OK).
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "windows/about/etched_line.h"
#include "windows/companion/companion_window.h"

namespace orvalis::about {

class frmAbout : public companion::CompanionWindow {
public:
    // Creates the window and runs its load.
    explicit frmAbout(companion::MainWindowHost& host);

    Gtk::EventBox picIcon;  // the icon on its cyan ground
    Gtk::Image imgIcon;
    Gtk::Label lblTitle;
    Gtk::Label lblVersion;
    Gtk::Label lblDescription;
    EtchedLine Line1;
    Gtk::Label lblDisclaimer;
    Gtk::Button cmdOK;

    void cmdOK_Click();

private:
    void BuildControls();
    void timSpeech_Timer() override;
};

}  // namespace orvalis::about
