#pragma once
// The About window: the program's icon, name, version, what it is, and a disclaimer; OK closes
// it (Enter and Esc press OK).
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <vector>

#include "windows/about/etched_line.h"
#include "windows/companion/command_words.h"
#include "windows/companion/companion_window.h"

namespace orvalis::about {

class AboutWindow : public companion::CompanionWindow {
public:
    // Creates the window and runs its load.
    explicit AboutWindow(companion::MainWindowHost& host);

    // The words its voice poller answers to, in the order it tests them.
    static std::vector<const companion::CommandWord*> VoiceWords();

    Gtk::EventBox iconBox_;  // the icon on its cyan ground
    Gtk::Image iconImage_;
    Gtk::Label titleLabel_;
    Gtk::Label versionLabel_;
    Gtk::Label descriptionLabel_;
    EtchedLine separator_;
    Gtk::Label disclaimerLabel_;
    Gtk::Button okButton_;

    void Ok();


private:
    void BuildControls();
    void LoadIcon();
    void WriteTexts();
    void OnVoiceTick() override;
};

}  // namespace orvalis::about
