#pragma once
// The main window as the companion windows see it: just the channels they use (the address
// box, the browser, the status bar, the history list, the download switch and the voice
// channel). The main window implements it; each companion window takes a reference, so a
// window can be built and tested on its own with a stand-in host.
#include <string>

#include "voice/recognizer/audio_source.h"
#include "web/browser_control.h"
#include "desktop/gui_timer.h"
#include "desktop/status_bar.h"

namespace Gtk {
class Window;
}

namespace orvalis::companion {

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    // The main window itself: companion windows are transient for it and modal to it.
    virtual Gtk::Window& Window() = 0;
    // Folder of the program's own files: its executable, pictures, start page.
    virtual const std::string& ProgramFolder() const = 0;
    // Folder of the settings files (Moja.ini, CfgIE.ini, ...): the program folder, or the
    // user's own folder when the program folder is not writable (an installed copy).
    virtual const std::string& SettingsFolder() const = 0;

    // --- address box `txtAdresa` ---
    virtual std::string AddressText() const = 0;
    // Shows `text` as written (no completion: completion is for what the user types).
    virtual void ShowAddress(const std::string& text) = 0;
    // Empties the box's list; from then on it is the whole history.
    virtual void ClearHistory() = 0;

    // --- the browser view ---
    virtual web::BrowserControl& Browser() = 0;

    // --- status bar ---
    // Panel 1, the load status panel.
    virtual void SetStatusText(const std::string& text) = 0;
    // Panel 1's picture, shown beside its text (the reminder's alarm picture) and spoken by a
    // screen reader as `description`; "" removes it.
    virtual void SetStatusPicture(const std::string& pictureFile, const std::string& description) = 0;
    // Panel 2: kPanelTime or kPanelDate.
    virtual desktop::PanelStyle ClockStyle() const = 0;
    virtual void SetClockStyle(desktop::PanelStyle style) = 0;

    // --- the hidden download switch `KoristimDownloader` ---
    virtual bool DownloadSwitch() const = 0;
    virtual void SetDownloadSwitch(bool on) = 0;

    // --- desktop notifications ---
    // A download has finished and its file `path` is complete: a desktop notification with the
    // file's name and the actions Open and Open folder. The caller sends it only while the window
    // that shows the download is not in front; the main window may say nothing (no desktop).
    virtual void NotifyDownloadFinished(const std::string& path) { (void)path; }

    // --- voice channel: `txtSpeech` and `timSpeech` ---
    virtual std::string SpeechText() const = 0;
    virtual void SetSpeechText(const std::string& text) = 0;
    virtual bool SpeechTimerOn() const = 0;
    // The waiting text is for the main window's poller to look at or to act on: a companion's
    // poller that does not take it leaves it.
    virtual bool SpeechWaitsForMain() const { return false; }

    // --- the user's own voice ("Teach my voice") ---
    // While a lesson listens, the main window's recogniser is held: nothing said during it
    // becomes a command in any window. Released, it listens again if it did before, with what
    // the lesson taught.
    virtual void HoldVoice(bool held) { (void)held; }
    // Where a recogniser listens: the microphone (the default), or a recording.
    virtual voice::AudioSource VoiceSource() const { return {}; }
};

// The arming step every companion window runs while it loads: empty the recognised text that
// waits, and switch the window's own poller on when the main window's is on.
inline void ArmVoice(MainWindowHost& host, desktop::GuiTimer& timSpeech) {
    host.SetSpeechText("");
    if (host.SpeechTimerOn()) timSpeech.SetEnabled(true);
}

// What a companion window's poller does after its comparisons: empty `txtSpeech`, unless it
// took none of its words and the text waits for the main window's poller.
inline void DoneWithSpeech(MainWindowHost& host, bool acted) {
    if (acted || !host.SpeechWaitsForMain()) host.SetSpeechText("");
}

}  // namespace orvalis::companion
