#pragma once
// The main window: the browser control with its toolbar, the address box with history and
// completion, the page-load feedback and the status bar. Companion windows reach its controls
// and fields directly.
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "windows/download_manager/download_manager_window.h"
#include "windows/companion/main_window_host.h"
#include "desktop/activity_picture.h"
#include "web/browser_control.h"
#include "desktop/drop_down_box.h"
#include "desktop/gui_timer.h"
#include "desktop/progress_bar.h"
#include "core/speech_recognizer.h"
#include "desktop/status_bar.h"
#include "desktop/stretched_picture.h"
#include "windows/main_window/address_history.h"
#include "windows/main_window/find_bar.h"
#include "windows/main_window/key_table.h"
#include "desktop/design_canvas.h"
#include "windows/main_window/main_layout.h"
#include "core/settings/history_file.h"
#include "core/settings/settings_files.h"
#include "windows/reminder/countdown.h"

namespace orvalis::main_window {

// The settings files and their errors belong to the shared settings module.
using namespace orvalis::settings;

struct StartupContext {
    std::string programFolder;   // pictures, the start page (and the settings, see below)
    std::string commandLine;     // the program's arguments joined with blanks
    std::string settingsFolder{};  // the settings files; empty: the program folder
    // Shown once in the status panel when the first page has loaded (pages run unsandboxed).
    std::string startupNotice{};
    unsigned reminderMinuteMs = reminder::Countdown::kOneMinuteMs;  // one minute of the reminder
    // Makes the speech recogniser at the first Start; empty: the desktop's microphone with the
    // program folder's command word model.
    std::function<std::unique_ptr<core::SpeechRecognizer>()> makeRecognizer = nullptr;
};

class MainWindow : public Gtk::Window, public companion::MainWindowHost, private web::BrowserEvents {
public:
    // Builds the window and runs its start-up sequence; `browser` becomes `Browser`.
    MainWindow(StartupContext context, std::unique_ptr<web::BrowserControl> browser);
    ~MainWindow() override;

    // --- controls; each one's widget name (set_name) is the one the window's CSS, the
    // accessibility tree and the tests know it by ---
    desktop::StretchedPicture background_;
    Gtk::Button backButton_, forwardButton_, refreshButton_, homeButton_, stopButton_, myPageButton_;
    Gtk::Button favoritesButton_, optionsButton_, alarmButton_, downloadManagerButton_, savePageButton_, aboutButton_;
    desktop::ActivityPicture activityPicture_;
    Gtk::Label addressLabel_;
    desktop::DropDownBox addressBox_;
    Gtk::Button openButton_;
    desktop::ProgressBar progressBar_;
    Gtk::Button voiceStartButton_, voiceStopButton_;
    desktop::StatusBar statusBar_;
    Gtk::CheckButton downloadSwitch_;  // never shown: the download hand-off is on
    Gtk::Entry speechText_;            // never shown: recognised text not yet consumed
    desktop::GuiTimer speechTimer_{1000};
    // The reminder's countdown (its timer, the minutes left, the alarm text, the alarm
    // picture): the main window runs the countdown.
    reminder::Countdown reminder_;

    web::BrowserControl& Browser() override { return *browser_; }

    // --- state ---
    bool suppressCompletion_ = false;
    // The recogniser: none until the first Start, then alive until the window goes.
    std::unique_ptr<core::SpeechRecognizer> recognizer_;
    bool voiceHeld_ = false;  // a lesson holds the recogniser, which was listening before it
    bool speechRunning_ = false;
    std::int16_t speechInsertPos_ = 0;
    DownloadExtensions downloadExtensions_{};

    // The address box text. The program's own writes are shown as written, never completed.
    std::string AddressText() const override;
    void SetAddressText(const std::string& text);
    // The address box's list.
    const AddressHistory& History() const { return history_; }
    // Empties the list; from then on it is the whole history (the options window's Delete all).
    void ClearHistory() override;

    // --- what companion windows use (companion::MainWindowHost) ---
    Gtk::Window& Window() override { return *this; }
    void ShowAddress(const std::string& text) override;
    void SetStatusText(const std::string& text) override { statusBar_.SetPanelText(1, text); }
    void SetStatusPicture(const std::string& file, const std::string& description) override {
        statusBar_.SetPanelPicture(1, file, description);
    }
    desktop::PanelStyle ClockStyle() const override { return statusBar_.Style(2); }
    void SetClockStyle(desktop::PanelStyle style) override { statusBar_.SetPanelStyle(2, style); }
    // A desktop notification for the finished file at `path` (when the desktop has a
    // notification server on the session bus; nothing otherwise).
    void NotifyDownloadFinished(const std::string& path) override;
    bool DownloadSwitch() const override { return downloadSwitch_.get_active(); }
    void SetDownloadSwitch(bool on) override { downloadSwitch_.set_active(on); }
    std::string SpeechText() const override { return speechText_.get_text(); }
    void SetSpeechText(const std::string& text) override { speechText_.set_text(text); }
    bool SpeechTimerOn() const override { return speechTimer_.Enabled(); }
    bool SpeechWaitsForMain() const override;
    // A lesson of "Teach my voice" listens: the recogniser lets go of the microphone until it ends.
    void HoldVoice(bool held) override;

    void SetSpeechRunning(bool running);
    // The recognition event: `phrase` goes into speechText_ at speechInsertPos_.
    void OnPhraseRecognized(const std::string& phrase);
    // The voice command "exit": every open window of the program closes as its close box
    // closes it (each running its own closing steps), this window last, and the program ends.
    void ExitProgram();

    // --- operations, the same for a click and for the voice command ---
    void Open();
    void Back();
    void Forward();
    void Home();
    void RefreshPage();
    void StopLoading();
    void MyPage();
    void SavePage();
    // The companion windows of the toolbar, each shown modal over this window.
    void Favorites();
    void Options();
    void Alarm();
    void DownloadManager();
    void About();
    // The download manager as the hand-off shows it: not modal, the call returns at once. An
    // open window comes forward and takes the address box text unless it is downloading; false
    // then, and the address went nowhere.
    bool ShowDownloadManagerModeless();
    // The open download manager window, or nullptr.
    download_manager::DownloadManagerWindow* OpenDownloadManager() const;
    // Opens the download manager, not modal, when the download folder holds unfinished
    // downloads (run once the window has loaded).
    void OfferUnfinishedDownloads();

    // --- beyond the design: the keys of other browsers, find in page, zoom ---
    // The address box takes the focus with all its text selected.
    void SelectAddress();
    void OpenFindBar();
    void CloseFindBar();
    // One zoom step in (+1) or out (-1), or back to 100% (0).
    void StepZoom(int direction);
    FindBar& Finder() { return findBar_; }

    // The layout as last applied, in twips.
    const MainLayout& Layout() const { return layout_; }
    // How many times the layout has run (tests wait for a resize to be laid out).
    int LayoutCount() const { return layoutCount_; }
    // Whether the page area's settling pass (one pixel less, then its place again) is still to
    // come or under way; tests measure the page area's place once it is over.
    bool BrowserSettling() const { return settleBrowser_.connected() || endNudge_.connected() || nudgeBrowser_; }
    // Lays the window out again for its current size and place.
    void LayOut();

    const std::string& ProgramFolder() const override { return context_.programFolder; }
    const std::string& SettingsFolder() const override {
        return context_.settingsFolder.empty() ? context_.programFolder : context_.settingsFolder;
    }

protected:
    bool on_delete_event(GdkEventAny* event) override;

private:
    // construction
    void BuildControls();
    void SetUpWindow();
    void PlacePictureButton(std::size_t index);  // the toolbar's button `index`
    void BuildAddressRow();
    void BuildStatusRow();
    void BuildFindBar();
    void Place(Gtk::Widget& widget, const TwipRect& rect);
    void ApplyStyle();
    void SetFocusOrder();
    void ConnectHandlers();
    void KeepOpenTheDefault();

    // start-up and shutdown
    void RunStartup();
    void OpenStartPage();
    void SaveOnClose();
    std::vector<std::string> HistoryToWrite() const;
    // Saves the list now (merged with what other instances saved); the address box takes the
    // merged list. Throws FileError.
    void SaveHistory();

    // handlers
    // The buttons that open a modal window open it once the click has been handled: a click
    // can come inside a call another party waits on (a screen reader's "activate" over the
    // accessibility bus), and a modal loop run there would stop that party until it closed.
    void OpenAfterThisEvent(void (MainWindow::*open)());
    bool OnKeyPress(GdkEventKey* event);
    void RunKeyOperation(KeyOperation operation);
    // Find next (previous): the find bar's text again, or the find bar when it has none.
    void FindAgain(bool backwards);
    bool EscapeKey();
    bool OnBrowserScroll(GdkEventScroll* event);
    void StartVoice();
    void StopVoice();
    // What the recogniser listens without, if anything, in status panel 1.
    void SayListeningNotice();
    void PollSpeech();
    void RecognitionFailed(const std::string& what);
    std::string SpeechKey() const;
    // A window of ours is open in front of this one (a companion, a dialog).
    bool WindowInFront() const;
    // The text the poller left, at its last tick, for the window in front; one of this
    // window's words is acted on at the next tick.
    std::string speechLooked_;
    void OnAddressChanged();
    bool OnAddressKeyPress(GdkEventKey* event);
    // The layout for a client area of this size (pixels), run as the area is allocated.
    void LayOut(int clientWidth, int clientHeight);
    bool NudgeBrowser();

    // browser events
    void OnBeforeNavigate2(const std::string& url) override;
    void OnDocumentComplete(const std::string& url) override;
    void OnProgressChange(std::int32_t progress, std::int32_t progressMax) override;
    void OnDownloadBegin() override;
    void OnDownloadComplete() override;
    void OnTitleChange(const std::string& title) override;
    void OnLinkHover(const std::string& url) override;
    // The downloads the engine takes (the hand-off off, or a type it does not list): their
    // progress and their end in the status panel, and the notification of their end while
    // this window is not in front.
    void OnEngineDownload(const web::EngineDownload& download) override;

    // The download hand-off test, run with the address box text after BeforeNavigate2 has
    // written it: a listed extension stops the navigation and shows the download manager.
    void HandOffTest(const std::string& address);
    // After a hand-off the address box and the status panel return to the page the browser
    // still shows; `status` replaces the load status when it is not empty.
    void ReturnToPageShown(const std::string& status);

    void AddToHistory(const std::string& address);
    void SetNavigationButton(Gtk::Button& button, bool enabled);
    void ShowActivity(const char* file);
    Gtk::Entry& AddressEntry();

    StartupContext context_;
    std::unique_ptr<web::BrowserControl> browser_;
    desktop::DesignCanvas canvas_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    AddressHistory history_;
    // CfgIE.ini, shared with other instances: saved at every change of the list and at close.
    settings::HistoryFile historyFile_{SettingsFolder()};
    // False while this run's list does not hold the stored history (start-up ended early);
    // shutdown then adds the stored history back in front of it.
    bool historyComplete_ = false;
    // The stored history as start-up would have loaded it, while the list does not hold it.
    std::vector<std::string> storedHistory_;
    bool completing_ = false;
    int typingDepth_ = 0;  // inside the edit field's handling of a key
    bool changedWhileTyping_ = false;
    FindBar findBar_;
    TwipRect placedBrowser_;
    sigc::connection settleBrowser_;
    bool nudgeBrowser_ = false;
    sigc::connection endNudge_;
    sigc::connection zoomText_;
    std::string textBeforeZoom_;
    MainLayout layout_;
    int layoutCount_ = 0;
    // The last text an engine download gave the status panel, and whether a page's load
    // status has held the panel since a running download last wrote it.
    std::string engineDownloadText_;
    bool engineDownloadHeldBack_ = false;
    // The address the last navigation went to, and the address of an engine download that
    // spoke while a page loaded: when they are the same, that load was the link turning into
    // the download, and its end gives the panel to the download rather than to "Ready".
    std::string lastNavigation_;
    std::string downloadDuringLoad_;
    std::array<Gtk::Button*, kToolbarButtons> toolbar_{};  // in the layout's toolbar order
    // A window a button asked for, opened from the main loop once the click has returned.
    sigc::connection pendingOpen_;
    // The download manager window while it exists (one at a time). Owned here, since the
    // main window opens it both ways; last member, so it goes first, while everything it
    // may reach of this window still lives.
    bool BringDownloadManagerForward();
    download_manager::DownloadManagerWindow& NewDownloadManager();
    void ReleaseDownloadManager();
    std::unique_ptr<download_manager::DownloadManagerWindow> downloader_;
};

}  // namespace orvalis::main_window
