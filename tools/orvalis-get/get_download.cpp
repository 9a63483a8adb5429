#include "tools/orvalis-get/get_download.h"

#include <glib-unix.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <vector>

#include "engine/partial_download.h"
#include "engine/url_parse.h"
#include "tools/orvalis-get/connection_setup.h"
#include "tools/orvalis-get/exit_status.h"
#include "tools/orvalis-get/failure_reason.h"
#include "tools/orvalis-get/file_part.h"
#include "tools/orvalis-get/output_file.h"

namespace orvalis::engine::tools {

GetDownload::GetDownload(GetOptions options)
    : options_(std::move(options)), loop_(g_main_loop_new(nullptr, FALSE)) {}

GetDownload::~GetDownload() { g_main_loop_unref(loop_); }

int GetDownload::Run() {
    connection_.emplace(Events());
    NameOutput();
    Configure();
    if (!OpenOutput() || !PrepareFile()) return kExitUnusable;
    progress_.Start();
    const guint signalWatch = g_unix_signal_add(SIGINT, &GetDownload::OnInterrupt, this);
    ArmIdleTimer();
    const guint termWatch = g_unix_signal_add(SIGTERM, &GetDownload::OnInterrupt, this);
    if (autoNamed_) std::printf("%s\n", options_.output->c_str());
    std::fflush(stdout);
    connection_->FetchURLString(options_.url);
    if (!done_) g_main_loop_run(loop_);
    g_source_remove(signalWatch);
    g_source_remove(termWatch);
    if (idleTimer_) g_source_remove(idleTimer_);
    idleTimer_ = 0;
    Finish();
    connection_.reset();
    return ExitStatusFor(firstFailure_);
}

DataConnectionEvents GetDownload::Events() {
    DataConnectionEvents e;
    e.Connected = [this](int32_t) { ArmIdleTimer(); };
    e.QuerySent = [this](int32_t) {
        ArmIdleTimer();
        OnRequestSent();
    };
    e.Disconnected = [this](int32_t) { End(); };
    e.DownloadFailed = [this](int32_t why, int32_t) { OnFailed(why); };
    e.BytesReceived = [this](int64_t count, int32_t) { OnBytesReceived(count); };
    e.StreamBytes = [this](int32_t count, std::span<const uint8_t> bytes, int32_t) {
        output_.Write(bytes.data(), static_cast<std::size_t>(count));
    };
    e.ObjectMoved = [](const std::string& url, int32_t) { std::fprintf(stderr, "\nMoved to: %s\n", url.c_str()); };
    return e;
}

void GetDownload::OnFailed(int32_t why) {
    // The stop that follows an idle timeout is that timeout's consequence, not a second failure.
    if (!(idleTimedOut_ && why == 1)) {
        if (!firstFailure_) firstFailure_ = why;
        const bool intoNamedFile = options_.output && connection_->DownloadType() == 0;
        std::fprintf(stderr, "\nFailed (%d): %s\n%s\n", why, DataConnection::FailureToString(why).c_str(),
                     FailureReasonFor(why, *connection_, intoNamedFile).c_str());
    }
    // Only a refused status goes on: its body still comes, and then the end.
    if (why != 4 || !connection_ || !connection_->IsConnected()) End();
}

void GetDownload::OnBytesReceived(int64_t count) {
    if (recordPending_) {
        recordPending_ = false;
        NoteFirstDelivery(*connection_, options_.url, options_.continueDownload);
    }
    ArmIdleTimer();
    progress_.Show(count, connection_->DownloadLength(), connection_->RealReceivedBytes(), false);
}

// Each request of the download (the first, and one per redirect followed) is sent from the URL
// it stands for; leaving https for http is said out loud, and so is a login that stays behind
// because the redirect leads to another server.
void GetDownload::OnRequestSent() {
    const DataConnection& c = *connection_;
    const bool secure = IsSecureUrl(c.URL());
    if (lastRequestSecure_ && !secure)
        std::fprintf(stderr, "\nWarning: redirected from https to http; %s is fetched without encryption\n",
                     c.URL().c_str());
    lastRequestSecure_ = secure;
    if (options_.user && (!c.HttpUser().empty() || !c.HttpPass().empty()) && !c.SendsLogin())
        std::fprintf(stderr, "\nNote: the login is not sent to %s://%s:%d, which is not the server it was given for\n",
                     secure ? "https" : "http", c.Hostname().c_str(), c.Port());
}

// Restarted by every sign of life; when it runs out the download ends with failure 0.
void GetDownload::ArmIdleTimer() {
    if (!options_.idleTimeout || done_) return;
    if (idleTimer_) g_source_remove(idleTimer_);
    idleTimer_ = g_timeout_add_seconds(static_cast<guint>(*options_.idleTimeout), &GetDownload::OnIdle, this);
}

gboolean GetDownload::OnIdle(gpointer self) {
    auto* get = static_cast<GetDownload*>(self);
    get->idleTimer_ = 0;
    if (!get->firstFailure_) get->firstFailure_ = 0;
    std::fprintf(stderr, "\nFailed (0): %s\nNo data arrived for %d seconds.\n", DataConnection::FailureToString(0).c_str(),
                 *get->options_.idleTimeout);
    get->idleTimedOut_ = true;
    get->connection_->Disconnect();
    get->End();
    return G_SOURCE_REMOVE;
}

gboolean GetDownload::OnInterrupt(gpointer self) {
    auto* get = static_cast<GetDownload*>(self);
    if (get->connection_ && get->connection_->IsConnected())
        get->connection_->Disconnect();
    else
        get->End();
    return G_SOURCE_CONTINUE;
}

// Without -o a file download goes to the current folder under the address's name, never over
// a file that is there.
void GetDownload::NameOutput() {
    if (options_.output || options_.memory || options_.stream) return;
    options_.output = OutputNameFor(options_.url, NameTaken);
    autoNamed_ = true;
}

// A file download into FILE goes through its part (file_part.h); --resume-from writes into
// FILE itself, which the user says holds the first bytes, and so does a FILE that is no
// regular file (output_file.h).
void GetDownload::Configure() {
    DataConnection& c = *connection_;
    SetDownloadType(c, options_);
    throughPart_ = c.DownloadType() == 0 && options_.output && !options_.resumeFrom && GoesThroughPart(*options_.output);
    ApplyOptions(c, options_, throughPart_ ? PartFile(*options_.output) : options_.output.value_or(""));
}

// Memory and stream downloads are written by this tool (body_output.h).
bool GetDownload::OpenOutput() {
    if (connection_->DownloadType() == 0) return true;
    return output_.Open(options_.output);
}

bool GetDownload::PrepareFile() {
    if (!throughPart_) return true;
    recordPending_ = true;
    return PrepareFilePart(*connection_, *options_.output, options_.url, options_.continueDownload);
}

void GetDownload::End() {
    done_ = true;
    g_main_loop_quit(loop_);
}

void GetDownload::Finish() {
    DataConnection& c = *connection_;
    if (c.DownloadType() == 1) {
        std::vector<uint8_t> bytes;
        if (c.GetBuffer(bytes) > 0) output_.Write(bytes.data(), bytes.size());
    }
    output_.Close();
    progress_.Show(c.ReceivedBytes(), c.DownloadLength(), c.RealReceivedBytes(), true);
    const std::string over = c.SecureProtocol().empty() ? "" : " over " + c.SecureProtocol();
    std::fprintf(stderr, "\n%s: HTTP %d, %" PRId64 " bytes received%s\n", firstFailure_ ? "Failed" : "Done",
                 c.HTTPReply(), c.ReceivedBytes(), over.c_str());
    if (output_.WriteFailed() && !firstFailure_) firstFailure_ = 6;
    SettleFiles();
}

// What the download wrote takes its place, or goes; a failed rename is failure 6. A whole file
// leaves nothing to continue (a record in FILE itself included).
void GetDownload::SettleFiles() {
    if (!output_.Settle(!firstFailure_)) firstFailure_ = 6;
    if (throughPart_ && !SettleFilePart(*options_.output, firstFailure_.has_value())) firstFailure_ = 6;
    if (!firstFailure_ && connection_->DownloadType() == 0 && options_.output) ForgetPartialDownload(*options_.output);
}

}  // namespace orvalis::engine::tools
