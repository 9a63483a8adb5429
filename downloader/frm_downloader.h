#pragma once
// The download manager window: one download connection, an address, the file to write, and
// the state, amount, progress bar and speed of the running download.
//
// The window loads when it is built (it takes the address from the main window's address
// box), and unloads when it closes, by Cancel, by its close box or by close() from code:
// the download stops and the part of the file written so far stays.
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/windowgroup.h>

#include <cstdint>
#include <memory>
#include <string>

#include "download/data_connection.h"
#include "downloader/caption_frame.h"
#include "downloader/progress_picture.h"
#include "downloader/speed_meter.h"
#include "host/main_window_host.h"
#include "platform/design_canvas.h"
#include "platform/gui_timer.h"

namespace orvalis::downloader {

// The texts the window shows for the connection's state.
inline constexpr char kWaitingText[] = "Waiting....";
inline constexpr char kConnectedText[] = "Spojen";
inline constexpr char kDoneText[] = "Uspjesno skinuto";
inline constexpr char kFailedText[] = "Greska pri skidanju...";
inline constexpr char kInitialProgressText[] = "Downloaded 0 KB from 0 KB";
// A download that receives nothing for this long (connected or not) is given up.
inline constexpr int kIdleLimitSeconds = 60;

class frmDownloader : public Gtk::Dialog {
public:
    // Builds the window and runs its load. Not shown yet: see ShowModal / ShowModeless.
    // `idleLimitSeconds`: how long a download may go without a byte before it fails.
    explicit frmDownloader(host::MainWindowHost& host, int idleLimitSeconds = kIdleLimitSeconds);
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
    platform::GuiTimer tmBrzine{1000};
    platform::GuiTimer timSpeech{1000};

    // --- state ---
    std::unique_ptr<download::DataConnection> RemoteFile;
    double receivedKB = 0;
    SpeedMeter speed;  // previousKB, speedSamples, sampleCount

    // Shown modal over the main window: returns when the window has closed.
    void ShowModal();
    // Shown without a modal loop, usable while another window of the program is modal.
    void ShowModeless();
    // Between its load and its unload.
    bool IsOpen() const { return loaded_; }
    // How it was shown; false before it is shown.
    bool ShownModal() const { return shownModal_; }
    // Inside ShowModal's loop: the window must not be destroyed yet.
    bool InModalLoop() const { return inModalLoop_; }

    // --- operations, the same for a click and for the voice command ---
    void Download();
    void Cancel();
    // Another address handed off while the window is open. With no download under way the
    // window takes it as if it had just opened with it (its name proposed, its state texts and
    // its own file as at the load) and returns true; a running download is kept, and the
    // address is not taken.
    bool TakeAddress(const std::string& address);

    // Said in the status tooltip while a Download continues a partial file ("Resuming at
    // 42.1 MB"); "" otherwise.
    const std::string& ResumeNote() const { return resumeNote_; }
    // The file the last Download handed to the connection ("" before the first).
    const std::string& LastFilename() const { return lastFilename_; }
    // Emitted once the window has unloaded and gone from the screen.
    sigc::signal<void>& SignalClosed() { return closed_; }

private:
    void BuildControls();
    void Place(Gtk::Widget& widget, int left, int top, int width, int height);
    void ApplyStyle();
    void ConnectHandlers();

    void Form_Load();
    void Form_Unload();
    bool Form_Delete(GdkEventAny* event);

    void txtURL_Change();
    void cmdFetch_Click() { Download(); }
    void cmdPrekini_Click() { Cancel(); }
    void tmBrzine_Timer();
    void timSpeech_Timer();

    void RemoteFile_Connected(int32_t ID);
    void RemoteFile_Disconnected(int32_t ID);
    void RemoteFile_DownloadFailed(int32_t Why, int32_t ID);
    void RemoteFile_BytesReceived(int64_t lByteCount, int32_t ID);
    void RemoteFile_ObjectMoved(const std::string& sNewUrl, int32_t ID);

    // The name to write to: txtFilename (a relative name taken inside the download folder),
    // or the first free "stem (n).ext" when that names a file of the user's that is not this
    // window's own previous download of the same address (`reserved` then tells that the
    // window made that name's file, empty).
    std::string FileToWrite(bool& reserved);
    // The running download has reported its end; a failed one gives back the name the window
    // reserved for it, unless something was written there.
    void DownloadEnded(bool failed);
    // Shows the progress text of the latest BytesReceived, if not shown yet.
    void ShowProgress();
    void ShowStatus(const char* text);
    void ShowFailureReason(const std::string& reason);
    // The first delivery of a download: a download that starts the file afresh remembers
    // itself beside it, so that it can be resumed; a resumed one keeps its record.
    void NoteFirstDelivery();
    // The wait for the running download's next byte starts again; it ends the download when
    // nothing arrives within the idle limit.
    void ArmIdleTimer();
    bool IdleLimitReached();

    host::MainWindowHost& host_;
    platform::DesignCanvas canvas_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    Glib::RefPtr<Gtk::WindowGroup> ownGroup_;
    std::string lastFilename_;
    std::string lastUrl_;  // the address of the last Download
    int idleLimitSeconds_;
    sigc::connection idleTimer_;
    bool idleTimedOut_ = false;
    gint64 lastActivity_ = 0;  // monotonic time of the running download's latest sign of life  // the running download is being stopped for want of data
    bool loaded_ = false;
    bool shownModal_ = false;
    bool inModalLoop_ = false;
    sigc::signal<void> closed_;
    // The running download has reported a failure. A refused reply (failure 4) is still read
    // to its end, and that end must not turn the failure into a success.
    bool downloadFailed_ = false;
    bool downloading_ = false;  // from the start of a download to its end
    std::string reservedName_;  // the free name made for the running download, if one was
    // Resuming: the running download continues the partial file it was started on.
    std::string resumeNote_;
    std::string downloadURL_;    // the address the running download was started for
    bool recordPending_ = false;  // its first BytesReceived has yet to say what the file holds
    int64_t progressLength_ = -1;  // DownloadLength at the latest BytesReceived
    bool progressPending_ = false;
    gint64 progressShownAt_ = 0;
    sigc::connection progressRefresh_;
};

}  // namespace orvalis::downloader
