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
#include <gtkmm/dialog.h>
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
#include "windows/companion/main_window_host.h"
#include "desktop/design_canvas.h"
#include "desktop/gui_timer.h"

namespace orvalis::download_manager {

class frmDownloader : public Gtk::Dialog {
    // The download the design's controls show; first, since the state below refers to it.
    DownloadJob viewJob_;

public:
    // Builds the window and runs its load. Not shown yet: see ShowModeless.
    // `idleLimitSeconds`: how long a download may go without a byte before it fails.
    // `simultaneous`: how many downloads run at once.
    explicit frmDownloader(companion::MainWindowHost& host, int idleLimitSeconds = kIdleLimitSeconds,
                           int simultaneous = kSimultaneousDownloads);
    ~frmDownloader() override;
    frmDownloader(const frmDownloader&) = delete;
    frmDownloader& operator=(const frmDownloader&) = delete;

    // --- controls, named as the window's design names them ---
    Gtk::Label Label1;
    Gtk::Entry txtURL;
    CaptionFrame fraSaveIn{"Save in"};
    Gtk::Fixed Picture1;
    Gtk::Entry txtFilename;
    CaptionFrame fraStatus{"Status"};
    Gtk::Label lblDownloadStatus;
    ProgressPicture picProgress;
    Gtk::Label Label2, lblStatus, Label3, lblBrzina, Label4;
    Gtk::Button cmdFetch, cmdPrekini;
    platform::GuiTimer& tmBrzine;
    platform::GuiTimer timSpeech{1000};
    // Beyond the design: a folder chooser beside the file's name, and the reason in plain view.
    Gtk::Button cmdChooseFolder;
    Gtk::Label lblReason;

    // --- state of the download on show ---
    std::unique_ptr<engine::DataConnection>& RemoteFile;
    double& receivedKB;
    SpeedMeter& speed;  // previousKB, speedSamples, sampleCount

    // Shown without a modal loop, usable while another window of the program is modal. The
    // window is never modal: browsing goes on while it downloads.
    void ShowModeless();
    // Between its load and its unload.
    bool IsOpen() const { return loaded_; }
    // What the toolkit says: modal over its parent, and holding the input grab a modal loop
    // would take (for checks that nothing made it so).
    bool ShownModal() const { return get_modal(); }
    bool InModalLoop() const { return gtk_grab_get_current() == GTK_WIDGET(const_cast<frmDownloader*>(this)->gobj()); }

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
    void Place(Gtk::Widget& widget, int left, int top, int width, int height);
    void ApplyStyle();
    void ConnectHandlers();
    void BindViewJob();

    void Form_Load();
    void Form_Unload();
    bool Form_Delete(GdkEventAny* event);

    void txtURL_Change();
    void cmdFetch_Click() { Download(); }
    void cmdPrekini_Click() { Cancel(); }
    void cmdChooseFolder_Click();
    void timSpeech_Timer();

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

    companion::MainWindowHost& host_;
    platform::DesignCanvas canvas_;
    Gtk::Box below_{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow rowsScroll_;
    Gtk::Box rowsBox_{Gtk::ORIENTATION_VERTICAL};
    Glib::RefPtr<Gtk::WindowGroup> ownGroup_;
    std::unique_ptr<Gtk::FileChooserDialog> chooser_;
    std::string chosenFolder_;
    int idleLimitSeconds_;
    bool loaded_ = false;
    sigc::signal<void> closed_;
    DownloadQueue queue_;
    // The downloads of the list besides the one on show, and the rows (which refer to them, so
    // they go first).
    std::vector<std::unique_ptr<DownloadJob>> jobs_;
    std::vector<std::unique_ptr<DownloadRow>> rows_;
};

}  // namespace orvalis::download_manager
