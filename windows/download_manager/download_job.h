#pragma once
// One download of the download manager: an address fetched into a file through its own
// connection, with what a person watching it wants to know (its state, how much arrived, how
// fast, and why it failed). The design's window shows one of them; each row of the manager's
// list shows one.
//
// The file is written as "NAME.part" beside its name and takes the name when it is whole
// (part_file.h); a download that stops (Stop, a failure, the program closed or killed) leaves
// its part and its record, and the next Start of the same address under the same name goes on
// from there.
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/data_connection.h"
#include "engine/partial_download.h"
#include "windows/download_manager/speed_meter.h"
#include "windows/companion/main_window_host.h"
#include "desktop/gui_timer.h"

namespace orvalis::download_manager {

// The texts of the connection's state.
inline constexpr char kWaitingText[] = "Waiting....";
inline constexpr char kConnectedText[] = "Spojen";
inline constexpr char kDoneText[] = "Uspjesno skinuto";
inline constexpr char kFailedText[] = "Greska pri skidanju...";
// Beyond one download at a time: one that waits for a free place, one stopped by its user,
// one a previous run left unfinished.
inline constexpr char kQueuedText[] = "Queued";
inline constexpr char kCancelledText[] = "Cancelled";
inline constexpr char kUnfinishedText[] = "Unfinished";
inline constexpr char kInitialProgressText[] = "Downloaded 0 KB from 0 KB";
// A download that receives nothing for this long (connected or not) is given up.
inline constexpr int kIdleLimitSeconds = 60;

class DownloadJob : public sigc::trackable {
public:
    DownloadJob(companion::MainWindowHost& host, int idleLimitSeconds = kIdleLimitSeconds);
    ~DownloadJob();
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // Starts (or restarts) the download of `url` under the name `typed` (as "Save in" holds it:
    // a relative name is taken inside the download folder); a running download is aborted
    // first (its failure is reported). Gives the name the whole file will take.
    std::string Start(const std::string& url, const std::string& typed);
    // Waits for a free place: the download is started later by StartQueued.
    void Queue(const std::string& url, const std::string& typed);
    std::string StartQueued() { return Start(queuedUrl_, queuedName_); }
    // Stops a running (or queued) download, as its user asked: what was written stays, to be
    // resumed. The state says "Cancelled".
    void Stop();
    // The connection goes, raising nothing; a name reserved for a download that wrote nothing
    // is given back. No download can start afterwards.
    void Release();
    // A download an earlier run left unfinished, shown until it is resumed.
    void ShowUnfinished(const std::string& url, const std::string& final, int64_t have, int64_t length);
    // Shows how `other` ended (a row that keeps a download the window's own part let go of).
    void ShowEnded(const DownloadJob& other);
    // The last download's file is the user's now: the next Start does not write it anew.
    void ForgetLastFile();

    // --- the state (the connection, the kilobytes that arrived, the speed and its timer) ---
    std::unique_ptr<engine::DataConnection> connection;
    double receivedKilobytes = 0;
    SpeedMeter speed;
    desktop::GuiTimer speedTimer{1000};

    // From Start (or Queue) to the download's end.
    bool Downloading() const { return downloading_; }
    bool Queued() const { return queued_; }
    // A download was started or queued (or left by a previous run): there is something to show.
    bool Used() const { return used_; }
    bool Succeeded() const { return status_ == kDoneText; }
    // What the state label shows (one of the texts above).
    const std::string& StatusText() const { return status_; }
    // Why it failed, or where a resumed download goes on; "" otherwise.
    const std::string& Reason() const { return reason_; }
    // "Downloaded 1.5 KB from 97.65 KB" with the figures of the current try.
    std::string ProgressText() const;
    int64_t ReceivedBytes() const { return receivedBytes_; }
    // The length the bar measures against (0 or less: unknown).
    int64_t Length() const { return length_; }
    // KB/s as last measured; 0 while nothing runs.
    double SpeedKBs() const { return speedKBs_; }
    // The address and the name of the latest download ("" before the first).
    const std::string& Url() const { return lastUrl_; }
    const std::string& FinalName() const { return finalName_; }
    const std::string& PartName() const { return partName_; }
    // The resume note of the running download ("Resuming at 42.1 MB"), "" when it starts afresh.
    const std::string& ResumeNote() const { return resumeNote_; }

    // The state text or the reason changed.
    sigc::signal<void>& SignalStatus() { return status_signal_; }
    // New figures (at most every 50 ms while bytes arrive, and at once at a state's change).
    sigc::signal<void>& SignalProgress() { return progress_signal_; }
    // Cleared (a new try): the bar starts empty.
    sigc::signal<void>& SignalCleared() { return cleared_signal_; }
    // A new speed figure.
    sigc::signal<void>& SignalSpeed() { return speed_signal_; }
    // The download ended (done, failed or stopped); true when the file is whole under its name.
    sigc::signal<void, bool>& SignalEnded() { return ended_signal_; }

private:
    void CreateConnection();
    // Start's steps: the connection's settings, the file to write, where it resumes, and the
    // figures of the new try.
    void SetUpConnection();
    std::string ChooseFile(const std::string& url, const std::string& typed, bool& reserved);
    std::optional<engine::ResumePoint> SetUpResume(const std::string& file, const std::string& url);
    void StartFigures(const std::optional<engine::ResumePoint>& resume);
    void SetStatus(const char* text, const std::string& reason);
    void SetReason(const std::string& reason);
    void EmitProgress();
    void ShowSpeed(double kbs);
    // The running download has reported its end.
    void DownloadEnded(bool failed);
    void NoteFirstDelivery();
    void ArmIdleTimer();
    bool IdleLimitReached();
    void SpeedTick();

    void Connected();
    void Disconnected();
    void DownloadFailed(int32_t why);
    void BytesReceived(int64_t count);

    companion::MainWindowHost& host_;
    int idleLimitSeconds_;
    std::string status_ = kWaitingText;
    std::string reason_;
    std::string lastUrl_;
    std::string lastFinal_;  // the name the last download's whole file took, for a repeat
    std::string finalName_, partName_;
    std::string reservedName_;
    std::string queuedUrl_, queuedName_;
    std::string resumeNote_;
    bool replaceFinal_ = false;
    bool downloading_ = false;
    bool queued_ = false;
    bool used_ = false;
    bool downloadFailed_ = false;
    bool stopping_ = false;
    bool restarting_ = false;  // a Start aborts the download it replaces
    bool idleTimedOut_ = false;
    bool recordPending_ = false;
    int64_t receivedBytes_ = 0;
    int64_t length_ = -1;
    double speedKBs_ = 0;
    gint64 lastActivity_ = 0;
    gint64 progressShownAt_ = 0;
    bool progressPending_ = false;
    sigc::connection idleTimer_;
    sigc::connection progressRefresh_;
    sigc::signal<void> status_signal_, progress_signal_, cleared_signal_, speed_signal_;
    sigc::signal<void, bool> ended_signal_;
};

}  // namespace orvalis::download_manager
