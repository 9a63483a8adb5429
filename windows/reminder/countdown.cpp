#include "windows/reminder/countdown.h"

#include "core/folder_lookup.h"
#include "core/program_folder.h"
#include "windows/reminder/alarm_window.h"

namespace orvalis::reminder {

namespace {
constexpr char kAlarmPicture[] = "Stopwatch.png";
}

Countdown::Countdown(companion::MainWindowHost& host, unsigned intervalMs) : timer(intervalMs), host_(host) {
    timer.SignalTick().connect(sigc::mem_fun(*this, &Countdown::Tick));
}

void Countdown::Start() {
    // A new span counts from the moment it is given, also when a reminder was running.
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    ShowPicture(true);
}

void Countdown::Stop() {
    ShowPicture(false);
    timer.SetEnabled(false);
}

void Countdown::ShowPicture(bool shown) {
    pictureShown_ = shown;
    if (shown) {
        std::string file = core::FindInFolderIgnoringCase(host_.ProgramFolder(), kAlarmPicture);
        if (file.empty()) file = core::InFolder(host_.ProgramFolder(), kAlarmPicture);  // shows nothing
        host_.SetStatusPicture(file, "Reminder running");
    } else
        host_.SetStatusPicture("", "");
}

void Countdown::Tick() {
    --minutesLeft;
    if (minutesLeft == 0) {
        // Ringing: the timer and the picture stay until the alarm window has been closed.
        AlarmWindow alarm(host_, alarmText);
        alarm.ShowModal();
        timer.SetEnabled(false);
        ShowPicture(false);
    }
    // A tick moves no focus: what the user is typing (in the address box or anywhere else)
    // keeps arriving where it was going. Only the alarm window takes the focus, as it opens.
}

}  // namespace orvalis::reminder
