#include "windows/download_manager/download_job.h"

#include <glibmm/main.h>

#include "engine/failure_codes.h"
#include "engine/partial_download.h"
#include "windows/download_manager/download_figures.h"
#include "windows/download_manager/download_folder.h"
#include "windows/download_manager/download_folders.h"
#include "windows/download_manager/fetchable_url.h"
#include "windows/download_manager/free_file_name.h"
#include "windows/download_manager/part_file.h"
#include "windows/download_manager/proxy_ini.h"

namespace orvalis::download_manager {

namespace {

constexpr unsigned kProgressRefreshMs = 50;

// Why a download that received nothing for the idle limit was given up.
std::string IdleReason(int seconds) {
    return "No data for " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

DownloadJob::DownloadJob(companion::MainWindowHost& host, int idleLimitSeconds)
    : host_(host), idleLimitSeconds_(idleLimitSeconds) {
    speedTimer.SignalTick().connect(sigc::mem_fun(*this, &DownloadJob::SpeedTick));
    CreateConnection();
}

DownloadJob::~DownloadJob() { Release(); }

void DownloadJob::CreateConnection() {
    engine::DataConnectionEvents events;
    events.Connected = [this](int32_t) { Connected(); };
    events.Disconnected = [this](int32_t) { Disconnected(); };
    events.DownloadFailed = [this](int32_t Why, int32_t) { DownloadFailed(Why); };
    events.BytesReceived = [this](int64_t n, int32_t) { BytesReceived(n); };
    connection = std::make_unique<engine::DataConnection>(std::move(events));
}

void DownloadJob::Release() {
    progressRefresh_.disconnect();
    idleTimer_.disconnect();
    speedTimer.SetEnabled(false);
    queued_ = false;
    // Releasing the connection closes its socket and its file and raises no event.
    connection.reset();
    if (downloading_) {
        downloading_ = false;
        ReleaseUnusedReservation(reservedName_);
    }
    reservedName_.clear();
}

void DownloadJob::ForgetLastFile() {
    lastFinal_.clear();
    used_ = false;
    status_ = kWaitingText;
    reason_.clear();
    receivedBytes_ = 0;
    length_ = -1;
    receivedKilobytes = 0;
    speed.Reset();
    speedKBs_ = 0;
    speedTimer.SetEnabled(false);
}

// --- starting ------------------------------------------------------------------------------

void DownloadJob::Queue(const std::string& url, const std::string& typed) {
    queuedUrl_ = url;
    queuedName_ = typed;
    queued_ = true;
    used_ = true;
    downloading_ = true;
    finalName_ = SaveInPath(DownloadFolder(), typed);
    lastUrl_ = url;
    SetStatus(kQueuedText, "");
}

std::string DownloadJob::Start(const std::string& url, const std::string& typed) {
    if (!connection) return "";
    queued_ = false;
    used_ = true;
    SetUpConnection();
    // A running download is aborted: its part and record stay, so the choice below finds them.
    restarting_ = true;
    connection->Disconnect();
    restarting_ = false;
    if (!connection) return "";
    bool reserved = false;
    const std::string file = ChooseFile(url, typed, reserved);
    engine::DataConnection& c = *connection;
    c.SetFilename(file);
    // Its folder is looked in at the next start, should the download stop before its end.
    if (IsFetchableUrl(url)) RememberFolderOf(host_.SettingsFolder(), finalName_);
    c.SetHttpUser("");
    c.SetHttpPass("");
    c.SetUseHttpAuthorization(true);
    const std::optional<engine::ResumePoint> resume = SetUpResume(file, url);
    lastUrl_ = url;
    downloadFailed_ = false;  // the aborted download's failure above was its last word
    stopping_ = false;
    idleTimedOut_ = false;
    reservedName_ = reserved ? file : "";
    recordPending_ = true;
    resumeNote_ = resume ? ResumeText(resume->from) : "";
    StartFigures(resume);
    downloading_ = true;
    SetReason(resumeNote_);
    c.FetchURLString(url);
    // A failure FetchURLString raises at once (an address it refuses, a file it cannot make)
    // has run its handler here.
    if (!connection) return finalName_;
    c.SetMaxDownload(-1);
    return finalName_;
}

void DownloadJob::SetUpConnection() {
    const ProxyIni proxy = ReadProxyIni(host_.SettingsFolder());
    engine::DataConnection& c = *connection;
    c.SetDownloadType(0);
    c.SetUseTempFile(false);
    c.SetProxyType(proxy.type);
    c.SetProxyHostname(proxy.host);
    c.SetProxyPort(proxy.port);
    c.SetProxyUsername(proxy.user);
    c.SetProxyPassword(proxy.password);
    c.SetProxyAuthentication(Socks5Method(proxy));
    // The proxy resolves names (SOCKS4a, SOCKS5); a numeric address goes as it stands.
    c.SetProxyUseRemoteDNS(true);
    c.SetAutoRedirect(true);
    c.SetAllowCache(false);
    c.SetUseResume(false);
}

// The name: a repeat of the last download goes over its own file; a part of this address goes
// on; a name taken by the user's file (or another download's part) gives way to a free
// "stem (n).ext". Returns the file written to.
std::string DownloadJob::ChooseFile(const std::string& url, const std::string& typed, bool& reserved) {
    const std::string final = SaveInPath(DownloadFolder(), typed);
    replaceFinal_ = false;
    if (!TakesPart(final)) {
        finalName_ = partName_ = final;
        return final;
    }
    MoveOldPartial(final, url);
    if (final == lastFinal_ && url == lastUrl_) {
        finalName_ = final;
        replaceFinal_ = true;
    } else if (!IsFetchableUrl(url)) {
        finalName_ = final;  // refused before any file is touched
    } else {
        const PartChoice choice = ChoosePartFile(final, url);
        finalName_ = choice.final;
        reserved = choice.reserved;
    }
    partName_ = PartFileOf(finalName_);
    return partName_;
}

// A part that holds the first part of this very address goes on from its end; anything else is
// written anew, and a record of an earlier download there no longer describes it.
std::optional<engine::ResumePoint> DownloadJob::SetUpResume(const std::string& file, const std::string& url) {
    engine::DataConnection& c = *connection;
    const std::optional<engine::ResumePoint> resume = engine::FindResumePoint(file, url);
    if (!resume) engine::ForgetPartialDownload(file);
    c.SetResumeFrom(resume ? resume->from : 0);
    c.SetResumeValidator(resume ? resume->validator : "");
    c.SetResumeLength(resume ? resume->length : -1);
    c.SetUseResume(true);
    c.SetPacketSize(10000);
    return resume;
}

// The figures of this try: from nothing, or from what the part holds; the speed counts only
// what arrives now.
void DownloadJob::StartFigures(const std::optional<engine::ResumePoint>& resume) {
    speed.Reset();
    speedKBs_ = 0;
    speedTimer.SetEnabled(false);
    receivedBytes_ = resume ? resume->from : 0;
    length_ = resume ? resume->length : -1;
    receivedKilobytes = KilobyteFigure(receivedBytes_);
    speed.previousKB = receivedKilobytes;
    cleared_signal_.emit();
    EmitProgress();
    speed_signal_.emit();
    ArmIdleTimer();
}

void DownloadJob::Stop() {
    if (queued_) {
        queued_ = false;
        downloading_ = false;
        SetStatus(kCancelledText, "");
        ended_signal_.emit(false);
        return;
    }
    if (!downloading_ || !connection) return;
    stopping_ = true;
    connection->Disconnect();
}

void DownloadJob::ShowUnfinished(const std::string& url, const std::string& final, int64_t have, int64_t length) {
    used_ = true;
    lastUrl_ = url;
    finalName_ = final;
    partName_ = PartFileOf(final);
    receivedBytes_ = have;
    length_ = length;
    receivedKilobytes = KilobyteFigure(have);
    SetStatus(kUnfinishedText, "Resume goes on at " + SizeText(have));
    EmitProgress();
}

void DownloadJob::ShowEnded(const DownloadJob& other) {
    used_ = true;
    lastUrl_ = other.lastUrl_;
    lastFinal_ = other.lastFinal_;
    finalName_ = other.finalName_;
    partName_ = other.partName_;
    receivedBytes_ = other.receivedBytes_;
    length_ = other.length_;
    receivedKilobytes = other.receivedKilobytes;
    SetStatus(other.status_.c_str(), other.reason_);
    EmitProgress();
}

// --- what it shows -----------------------------------------------------------------------------

std::string DownloadJob::ProgressText() const {
    if (!used_) return kInitialProgressText;
    return download_manager::ProgressText(receivedBytes_, length_);
}

void DownloadJob::SetStatus(const char* text, const std::string& reason) {
    status_ = text;
    reason_ = reason;
    status_signal_.emit();
}

void DownloadJob::SetReason(const std::string& reason) {
    reason_ = reason;
    status_signal_.emit();
}

void DownloadJob::EmitProgress() {
    progressRefresh_.disconnect();
    progressPending_ = false;
    progressShownAt_ = g_get_monotonic_time();
    progress_signal_.emit();
}

void DownloadJob::ShowSpeed(double kbs) {
    speedKBs_ = kbs;
    speed_signal_.emit();
}

void DownloadJob::SpeedTick() { ShowSpeed(speed.Tick(receivedKilobytes)); }

void DownloadJob::DownloadEnded(bool failed) {
    const bool wasRunning = downloading_;
    downloading_ = false;
    idleTimer_.disconnect();
    if (progressPending_) EmitProgress();
    // Nothing arrives any more: the speed says so.
    speedTimer.SetEnabled(false);
    ShowSpeed(0);
    if (failed) ReleaseUnusedReservation(reservedName_);
    reservedName_.clear();
    // A restart keeps its place: it has not ended.
    if (wasRunning && !restarting_) ended_signal_.emit(!failed);
}

void DownloadJob::ArmIdleTimer() {
    // A fast download reports thousands of times a second: each report only notes the time,
    // and the one timer looks at it when it runs out.
    lastActivity_ = g_get_monotonic_time();
    if (!idleTimer_.connected())
        idleTimer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DownloadJob::IdleLimitReached),
                                                    static_cast<unsigned>(idleLimitSeconds_) * 1000u);
}

bool DownloadJob::IdleLimitReached() {
    const gint64 limit = gint64{idleLimitSeconds_} * 1000000;
    const gint64 quiet = g_get_monotonic_time() - lastActivity_;
    if (quiet < limit) {
        idleTimer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DownloadJob::IdleLimitReached),
                                                    static_cast<unsigned>((limit - quiet + 999) / 1000));
        return false;
    }
    // Stopped here, the download reports failure 1, which the failure's handler turns into
    // what it is: the connection gave nothing (failure 0).
    idleTimedOut_ = true;
    if (connection) connection->Disconnect();
    return false;
}

// --- the connection's events -------------------------------------------------------------------

void DownloadJob::Connected() {
    ArmIdleTimer();
    SetStatus(kConnectedText, resumeNote_);
}

void DownloadJob::Disconnected() {
    // The end of a refused reply's body (an error page, which the connection keeps out of the
    // file): the failure stands.
    if (downloadFailed_) {
        DownloadEnded(true);
        return;
    }
    recordPending_ = false;
    // The file is whole: it takes its name, and nothing is left to resume.
    if (partName_ != finalName_) {
        const std::string taken = GiveFinalName(partName_, finalName_, replaceFinal_);
        if (taken.empty()) {
            const int error = errno;
            downloadFailed_ = true;
            SetStatus(kFailedText, engine::FailureToString(engine::kCannotCreateFile) + " (" + partName_ +
                                       ": " + g_strerror(error) + ")");
            DownloadEnded(true);
            return;
        }
        engine::ForgetPartialDownload(partName_);
        finalName_ = taken;
    }
    // A record of an earlier, unfinished download under this name describes nothing now.
    engine::ForgetPartialDownload(finalName_);
    lastFinal_ = finalName_;
    SetStatus(kDoneText, "");
    DownloadEnded(false);
}

void DownloadJob::DownloadFailed(int32_t Why) {
    downloadFailed_ = true;
    if (progressPending_) EmitProgress();
    // The engine's own words, and its reason where it gives one (a certificate refused, a
    // proxy's answer to CONNECT, the server's status: "HTTP 404 Not Found").
    std::string why = connection ? connection->FailureReason() : "";
    if (idleTimedOut_ && Why == engine::kAborted) {
        Why = engine::kClosedEarly;
        why = IdleReason(idleLimitSeconds_);
    }
    std::string reason = engine::FailureToString(Why);
    if (!why.empty()) reason += " (" + why + ")";
    if (stopping_ && Why == engine::kAborted)
        SetStatus(kCancelledText, "");
    else
        SetStatus(kFailedText, reason);
    // A file that could not be made is not this download's: the next Start treats the name
    // like any other.
    if (Why == engine::kCannotCreateFile) lastFinal_.clear();
    // A refused reply's body is still to come; any other failure is the download's end (a
    // refused proxy login or SOCKS request among them, though the connection still says it
    // is connected).
    if (Why != engine::kBadReply || !connection || !connection->IsConnected()) DownloadEnded(true);
}

void DownloadJob::BytesReceived(int64_t count) {
    ArmIdleTimer();
    // A refused reply's error page is no part of the file: it moves no figure.
    if (downloadFailed_) return;
    if (recordPending_) NoteFirstDelivery();
    speedTimer.SetEnabled(true);
    receivedBytes_ = count;
    receivedKilobytes = KilobyteFigure(count);
    length_ = connection ? connection->DownloadLength() : -1;
    progressPending_ = true;
    // A fast download reports thousands of times a second; the figures follow at most every
    // kProgressRefreshMs, always the latest, and at once when the state changes.
    if (g_get_monotonic_time() - progressShownAt_ >= kProgressRefreshMs * 1000) {
        EmitProgress();
    } else if (!progressRefresh_.connected()) {
        progressRefresh_ = Glib::signal_timeout().connect(
            [this] {
                EmitProgress();
                return false;
            },
            kProgressRefreshMs);
    }
}

void DownloadJob::NoteFirstDelivery() {
    recordPending_ = false;
    if (!connection || connection->HTTPReply() != 200) return;
    // The server sent the whole resource: a resume asked for became a fresh start.
    if (!resumeNote_.empty()) {
        resumeNote_.clear();
        SetReason("");
        speed.previousKB = 0;  // the figures count from the start of the file again
    }
    if (!engine::RememberPartialDownload(partName_, lastUrl_, connection->ReplyValidator(),
                                           connection->CompleteLength()))
        engine::ForgetPartialDownload(partName_);
}

}  // namespace orvalis::download_manager
