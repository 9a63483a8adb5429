#pragma once
// The download manager window. Its upper part is the design's window for one download (an
// address, the file to write, the state, amount, progress bar and speed of that download);
// below it, the reason a download failed in plain view, and, as soon as it holds more than that
// one download, the list of all downloads, each row with its own figures, reason and buttons.
// A link handed off while a download runs joins the list and starts (at most
// kSimultaneousDownloads at once; the rest wait in order). Downloads a previous run left
// unfinished are listed when the window loads, with Resume.
//
// The window loads when it is built (it takes the address from the main window's address
// box), and unloads when it closes, by Cancel, by its close box or by close() from code:
// every download stops and the part of each file written so far stays.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/windowgroup.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_connection.h"
#include "windows/download_manager/caption_frame.h"
#include "windows/download_manager/download_job.h"
#include "windows/download_manager/download_queue.h"
#include "windows/download_manager/download_row.h"
#include "windows/download_manager/progress_picture.h"
#include "windows/download_manager/speed_meter.h"
#include "windows/companion/command_words.h"
#include "windows/companion/companion_window.h"

namespace orvalis::download_manager {

class DownloadManagerWindow : public companion::CompanionWindow {
    // The download the design's controls show; first, since the state below refers to it.
    DownloadJob viewJob_;

public:
    // Builds the window and runs its load. Not shown yet: see ShowModeless.
    // `idleLimitSeconds`: how long a download may go without a byte before it fails.
    // `simultaneous`: how many downloads run at once.
    explicit DownloadManagerWindow(companion::MainWindowHost& host, int idleLimitSeconds = kIdleLimitSeconds,
                                   int simultaneous = kSimultaneousDownloads);
    ~DownloadManagerWindow() override;
    DownloadManagerWindow(const DownloadManagerWindow&) = delete;
    DownloadManagerWindow& operator=(const DownloadManagerWindow&) = delete;

    // The words its voice poller answers to, in the order it tests them.
    static std::vector<const companion::CommandWord*> VoiceWords();

    // --- controls ---
    Gtk::Label urlLabel_;
    Gtk::Entry urlEntry_;
    CaptionFrame saveInFrame_{"Save in"};
    Gtk::Fixed saveInBox_;
    Gtk::Entry fileNameEntry_;
    CaptionFrame statusFrame_{"Status"};
    Gtk::Label progressLabel_;
    ProgressPicture progressPicture_;
    Gtk::Label statusCaption_, statusLabel_, speedCaption_, speedLabel_, speedUnitLabel_;
    Gtk::Button downloadButton_, cancelButton_;
    desktop::GuiTimer& speedTimer;
    // Beyond the design: a folder chooser beside the file's name, and the reason in plain view.
    Gtk::Button chooseFolderButton_;
    Gtk::Label reasonLabel_;

    // --- state of the download on show ---
    std::unique_ptr<engine::DataConnection>& connection;
    double& receivedKilobytes;
    SpeedMeter& speed;  // previousKB, speedSamples, sampleCount

    // Shown without a modal loop, usable while another window of the program is modal. The
    // window is never modal: browsing goes on while it downloads.
    void ShowModeless();
    // Between its load and its unload.
    bool IsOpen() const { return !Closed(); }
    // What the toolkit says: modal over its parent, and holding the input grab a modal loop
    // would take (for checks that nothing made it so).
    bool ShownModal() const { return get_modal(); }
    bool InModalLoop() const {
        return gtk_grab_get_current() == GTK_WIDGET(const_cast<DownloadManagerWindow*>(this)->gobj());
    }

    // --- operations, the same for a click and for the voice command ---
    void Download();
    void Cancel();
    // Another address handed off while the window is open. With no download under way the
    // window takes it as if it had just opened with it (its name proposed, its state texts as
    // at the load; the download it showed keeps its row in the list); while a download runs,
    // the address joins the list as a download of its own, started at once or queued. False
    // when the window is closed.
    bool TakeAddress(const std::string& address);
    // A download of its own in the list: started now, or queued behind the running ones.
    DownloadJob& AddDownload(const std::string& address);

    // Said in the status tooltip while a Download continues a partial file ("Resuming at
    // 42.1 MB"); "" otherwise.
    const std::string& ResumeNote() const { return viewJob_.ResumeNote(); }
    // The name the file of the last Download takes ("" before the first).
    const std::string& LastFilename() const { return viewJob_.FinalName(); }
    // The download the design's controls show.
    DownloadJob& ViewJob() { return viewJob_; }
    // Every row of the list, in order (the download on show among them once it has started).
    std::vector<DownloadRow*> Rows() const;
    // The design's part of the window (the controls at their design places).
    Gtk::Widget& DesignArea() { return canvas_; }
    DownloadQueue& Queue() { return queue_; }
    // Emitted once the window has unloaded and gone from the screen.
    sigc::signal<void>& SignalClosed() { return closed_; }


private:
    void BuildControls();
    void PlaceDesignControls();
    void PlaceStatusFrame();
    void PlaceButtons();
    void BuildBelow();
    void ConnectHandlers();
    void BindViewJob();

    void Load();
    void OnClose() override;
    void OnLeftScreen() override;
    void OnVoiceTick() override;

    void OnUrlChanged();
    void ChooseFolder();

    // The folder new names are proposed in: the one chosen, else the download folder.
    std::string Folder() const;
    void ShowFilename(const std::string& name);
    void ShowViewStatus();
    void ShowViewProgress();
    // The list: a row for `job`, shown once it holds more than the download on show alone.
    DownloadRow& AddRow(DownloadJob& job);
    void RemoveRow(DownloadJob& job);
    void UpdateList();
    void ListUnfinished();
    // A download has started into `job`'s part: a row that offered that part as unfinished
    // goes, since this download continues it.
    void DropUnfinishedOf(DownloadJob& job);
    void Resume(DownloadJob& job);
    void DownloadEnded(DownloadJob& job, bool whole);
    bool InFront() const;

    Gtk::Box below_{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow rowsScroll_;
    Gtk::Box rowsBox_{Gtk::ORIENTATION_VERTICAL};
    Glib::RefPtr<Gtk::WindowGroup> ownGroup_;
    std::unique_ptr<Gtk::FileChooserDialog> chooser_;
    std::string chosenFolder_;
    int idleLimitSeconds_;
    sigc::signal<void> closed_;
    DownloadQueue queue_;
    // The downloads of the list besides the one on show, and the rows (which refer to them, so
    // they go first).
    std::vector<std::unique_ptr<DownloadJob>> jobs_;
    std::vector<std::unique_ptr<DownloadRow>> rows_;
};

}  // namespace orvalis::download_manager
