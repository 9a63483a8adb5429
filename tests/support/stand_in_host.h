#pragma once
// A stand-in main window for testing a companion window on its own: a real top-level window
// with the channels of companion::MainWindowHost as plain fields, and a stand-in browser that
// records its calls.
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "windows/companion/main_window_host.h"
#include "desktop/gui_timer.h"
#include "tests/support/stand_in_browser.h"

namespace orvalis::testing {

class StandInHost : public companion::MainWindowHost {
public:
    explicit StandInHost(std::string programFolder) : folder_(std::move(programFolder)) {
        window_.set_title("Stand-in main window");
    }

    std::string address;
    std::string statusText;
    std::string statusPicture;
    desktop::PanelStyle clockStyle = desktop::kPanelTime;
    bool downloadSwitch = true;
    std::string speechText;
    // How often a poller has looked at `speechText`: each tick of a window's poller looks.
    mutable int speechReads = 0;
    desktop::GuiTimer timSpeech{1000};
    int historyCleared = 0;
    StandInBrowser browser;

    Gtk::Window& Window() override { return window_; }
    const std::string& ProgramFolder() const override { return folder_; }
    // The settings folder: the program folder unless a test gives one of its own.
    std::string settingsFolder;
    const std::string& SettingsFolder() const override { return settingsFolder.empty() ? folder_ : settingsFolder; }
    std::string AddressText() const override { return address; }
    void ShowAddress(const std::string& text) override { address = text; }
    void ClearHistory() override { ++historyCleared; }
    web::BrowserControl& Browser() override { return browser; }
    void SetStatusText(const std::string& text) override { statusText = text; }
    void SetStatusPicture(const std::string& file, const std::string&) override { statusPicture = file; }
    desktop::PanelStyle ClockStyle() const override { return clockStyle; }
    void SetClockStyle(desktop::PanelStyle style) override { clockStyle = style; }
    bool DownloadSwitch() const override { return downloadSwitch; }
    void SetDownloadSwitch(bool on) override { downloadSwitch = on; }
    std::string SpeechText() const override {
        ++speechReads;
        return speechText;
    }
    void SetSpeechText(const std::string& text) override { speechText = text; }
    bool SpeechTimerOn() const override { return timSpeech.Enabled(); }
    // The desktop notices of finished downloads asked for, in order.
    std::vector<std::string> finishedNotices;
    void NotifyDownloadFinished(const std::string& path) override { finishedNotices.push_back(path); }
    // Each hold and release of the main window's recogniser, in order (true: held).
    std::vector<bool> voiceHolds;
    void HoldVoice(bool held) override { voiceHolds.push_back(held); }
    // Where the windows' recognisers listen (default: the microphone).
    voice::AudioSource voiceSource;
    voice::AudioSource VoiceSource() const override { return voiceSource; }

private:
    std::string folder_;
    // Declared after browser, so destroyed before it: a browser widget placed inside is still
    // alive when the window goes.
    Gtk::Window window_;
};

}  // namespace orvalis::testing
