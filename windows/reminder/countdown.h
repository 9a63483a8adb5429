#pragma once
// The reminder's countdown, which the main window runs: one tick a minute while a reminder
// counts down, the alarm picture in the first status bar panel meanwhile, and the alarm window
// when the minutes left reach 0. Nothing of it survives the program: at every start no
// reminder runs.
#include <string>

#include "windows/companion/main_window_host.h"
#include "desktop/gui_timer.h"

namespace orvalis::reminder {

class Countdown {
public:
    static constexpr unsigned kOneMinuteMs = 60000;

    // `intervalMs` is one minute of the countdown (tests make it shorter).
    explicit Countdown(companion::MainWindowHost& host, unsigned intervalMs = kOneMinuteMs);
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    // On exactly while a reminder counts down.
    desktop::GuiTimer timer;
    // Minutes left; counted down as a plain number once the reminder has started.
    long long minutesLeft = 0;
    // The text the alarm window shows.
    std::string alarmText;

    // Switches the countdown on (the current minute starts afresh) and shows the picture.
    void Start();
    // Removes the picture and switches the countdown off; the minutes left keep their value.
    void Stop();
    bool PictureShown() const { return pictureShown_; }

    // One tick: a minute less; at 0 the alarm window, modal, and then the countdown ends. No
    // focus moves.
    void Tick();


private:
    void ShowPicture(bool shown);

    companion::MainWindowHost& host_;
    bool pictureShown_ = false;
};

}  // namespace orvalis::reminder
