#pragma once
// The alarm window: the reminder's text in bold on light red, and OK. Opened only by the
// countdown, modal.
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "windows/companion/command_words.h"
#include "windows/companion/companion_window.h"

namespace orvalis::reminder {

class AlarmWindow : public companion::CompanionWindow {
public:
    // Creates the window and runs its load; `text` is the reminder text it shows.
    AlarmWindow(companion::MainWindowHost& host, const std::string& text);

    // The words its voice poller answers to, in the order it tests them.
    static std::vector<const companion::CommandWord*> VoiceWords();

    Gtk::Label alarmLabel_;
    Gtk::Button okButton_;

    void Ok();

private:
    void Load(const std::string& text);
    void OnVoiceTick() override;
};

}  // namespace orvalis::reminder
