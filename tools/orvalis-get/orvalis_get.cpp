// orvalis-get: one download with the browser's engine, from the command line, for scripting,
// diagnosing and benchmarking.
//
// Exit status: 0 when the download ended with Disconnected and no failure was raised;
// 10 + the first failure code otherwise (failure 4 gives 14, failure 11 gives 21, a secure
// connection that failed gives 22), with the failure's text and a reason in plain words (for
// https the certificate or TLS error) on standard error; 2 for a command line that cannot be
// used. --idle-timeout SECONDS ends a download that receives nothing for that long with
// failure 0. A redirect from https to http is followed, with a warning line. The --user login
// goes only to the scheme, host and port of the URL given; a redirect elsewhere goes without it.
// Progress (bytes, length, speed) goes to standard error a few times a second. A proxy
// password given with --proxy is never printed. A download into -o FILE (or, without -o, into
// the address's name in the current folder) is written beside it, as .FILE.orvalis-part, and
// replaces FILE only once it is whole: a failed or interrupted download leaves what FILE held,
// and its part, remembered beside it (partial_download.h), lets --continue fetch the rest;
// --continue leaves a file it cannot continue as it is (exit status 2).
#include <glib-unix.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/data_connection.h"
#include "engine/download_file.h"
#include "engine/failure_codes.h"
#include "engine/http_request.h"
#include "engine/partial_download.h"
#include "engine/url_parse.h"
#include "tools/orvalis-get/get_options.h"

namespace {

using orvalis::engine::DataConnection;

// Where a download into `file` is written until it has succeeded: ".NAME.orvalis-part" in the
// same folder, so the rename that ends it never crosses file systems.
std::string PartFile(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return file.substr(0, nameAt) + "." + file.substr(nameAt) + ".orvalis-part";
}
using orvalis::engine::DataConnectionEvents;
using orvalis::engine::tools::GetOptions;

// A new file beside `file`, named ".NAME.orvalis-XXXXXX", into `path`; with the mode of `old`
// (the file it is to replace) or, without one, the mode a new file gets. Nullptr on failure.
FILE* OpenBeside(const std::string& file, const struct stat* old, std::string& path) {
    const std::size_t slash = file.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string temp = file.substr(0, nameAt) + "." + file.substr(nameAt) + ".orvalis-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return nullptr;
    mode_t mode = 0;
    if (old) {
        mode = old->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        ::unlink(temp.c_str());
        return nullptr;
    }
    path = temp;
    return out;
}

constexpr gint64 kProgressIntervalUs = 250000;

class Get {
public:
    explicit Get(GetOptions options) : options_(std::move(options)), loop_(g_main_loop_new(nullptr, FALSE)) {}
    ~Get() { g_main_loop_unref(loop_); }

    int Run() {
        connection_.emplace(Events());
        NameOutput();
        Configure();
        if (!OpenOutput() || !PrepareFile()) return 2;
        start_ = g_get_monotonic_time();
        const guint signalWatch = g_unix_signal_add(SIGINT, &Get::OnInterrupt, this);
        ArmIdleTimer();
        const guint termWatch = g_unix_signal_add(SIGTERM, &Get::OnInterrupt, this);
        if (autoNamed_) std::printf("%s\n", options_.output->c_str());
        std::fflush(stdout);
        connection_->FetchURLString(options_.url);
        if (!done_) {
            g_main_loop_run(loop_);
        }
        g_source_remove(signalWatch);
        g_source_remove(termWatch);
        if (idleTimer_) g_source_remove(idleTimer_);
        idleTimer_ = 0;
        Finish();
        connection_.reset();
        return firstFailure_ ? 10 + *firstFailure_ : 0;
    }

private:
    DataConnectionEvents Events() {
        DataConnectionEvents e;
        e.Connected = [this](int32_t) { ArmIdleTimer(); };
        e.QuerySent = [this](int32_t) {
            ArmIdleTimer();
            OnRequestSent();
        };
        e.Disconnected = [this](int32_t) { End(); };
        e.DownloadFailed = [this](int32_t why, int32_t) {
            // The stop that follows an idle timeout is that timeout's consequence, not a
            // second failure.
            if (!(idleTimedOut_ && why == 1)) {
                if (!firstFailure_) firstFailure_ = why;
                std::fprintf(stderr, "\nFailed (%d): %s\n%s\n", why, DataConnection::FailureToString(why).c_str(),
                             Reason(why).c_str());
            }
            // Only a refused status goes on: its body still comes, and then the end.
            if (why != 4 || !connection_ || !connection_->IsConnected()) End();
        };
        e.BytesReceived = [this](int64_t count, int32_t) {
            if (recordPending_) NoteFirstDelivery();
            ArmIdleTimer();
            Progress(count, false);
        };
        e.StreamBytes = [this](int32_t count, std::span<const uint8_t> bytes, int32_t) {
            WriteOut(bytes.data(), static_cast<std::size_t>(count));
        };
        e.ObjectMoved = [](const std::string& url, int32_t) {
            std::fprintf(stderr, "\nMoved to: %s\n", url.c_str());
        };
        return e;
    }

    // What a failure means for this download, in plain words.
    std::string Reason(int32_t why) const {
        const DataConnection& c = *connection_;
        const std::string host = c.ProxyType() != 0 ? c.ProxyHostname() + ":" + std::to_string(c.ProxyPort())
                                                    : c.Hostname() + ":" + std::to_string(c.Port());
        switch (why) {
            case 0:
                if (c.HTTPReply() == 0) return "The server closed the connection without sending a complete HTTP reply.";
                return "The connection ended after " + std::to_string(c.ReceivedBytes()) + " of " +
                       std::to_string(c.DownloadLength()) + " bytes; run again with " +
                       (options_.output && c.DownloadType() == 0 ? "--continue" : "--resume-from") + " to continue.";
            case 1:
                return "Stopped before the download was complete.";
            case 3:
                return "The connection broke while the request was being sent.";
            case 4:
                // The engine's own sentence where it gives one: a length that is not a number,
                // a redirect loop, a header without end, no HTTP reply at all.
                if (!c.FailureReason().empty() && c.FailureReason().rfind("HTTP ", 0) != 0 &&
                    !(c.HTTPReply() == orvalis::engine::kProxyLoginWanted && c.ProxyType() != 0))
                    return c.FailureReason();
                if (c.HTTPReply() == 999) return orvalis::engine::kNotHttpReason;
                if (c.HTTPReply() == 206 || c.HTTPReply() == 200)
                    return "The reply's length or range does not fit the request (HTTP " +
                           std::to_string(c.HTTPReply()) + "); nothing was written.";
                if (c.HTTPReply() == orvalis::engine::kProxyLoginWanted && c.ProxyType() != 0)
                    return "The proxy at " + host + " answered " + c.FailureReason() + ".";
                if (!c.FailureReason().empty() && c.FailureReason().rfind("HTTP ", 0) == 0)
                    return "The server answered " + c.FailureReason() + " instead of the file.";
                return "The server answered HTTP " + std::to_string(c.HTTPReply()) + " instead of the file.";
            case 5:
                return "Nothing answers at " + host + ", or the host name is unknown.";
            case 6: {
                const std::string file = c.DownloadType() == 0 ? c.Filename() : "the output";
                if (c.FileError() == ENOSPC || c.FileError() == EDQUOT) return "The disk is full: " + file + " could not be written.";
                if (c.FileError() == 0 && c.HTTPReply() == 206)
                    return file + " holds fewer bytes than --resume-from asks to continue from.";
                if (c.FileError() != 0) return "Cannot write " + file + ": " + std::strerror(c.FileError()) + ".";
                return "Cannot write " + file + ".";
            }
            case 7:
                if (!c.FailureReason().empty())
                    return "The proxy at " + host + " refused the tunnel to " + c.Hostname() + ":" +
                           std::to_string(c.Port()) + ": " + c.FailureReason();
                return "The proxy at " + host + " cannot be reached or stopped taking data.";
            case 8:
                return "The proxy refused to connect to " + c.Hostname() + ":" + std::to_string(c.Port()) + ".";
            case 9:
                return "The proxy accepts none of the login methods offered.";
            case 10:
                return "The proxy refused the user name or password.";
            case 11:
                if (c.HTTPReply() >= 300 && c.HTTPReply() < 400) return orvalis::engine::kUnfetchableRedirectReason;
                return orvalis::engine::kUnfetchableUrlReason;
            case 12:
                return "No secure connection to " + c.Hostname() + ":" + std::to_string(c.Port()) + ": " +
                       c.FailureReason();
            default:
                return "";
        }
    }

    // Restarted by every sign of life; when it runs out the download ends with failure 0.
    void ArmIdleTimer() {
        if (!options_.idleTimeout || done_) return;
        if (idleTimer_) g_source_remove(idleTimer_);
        idleTimer_ = g_timeout_add_seconds(static_cast<guint>(*options_.idleTimeout), &Get::OnIdle, this);
    }

    static gboolean OnIdle(gpointer self) {
        auto* get = static_cast<Get*>(self);
        get->idleTimer_ = 0;
        if (!get->firstFailure_) get->firstFailure_ = 0;
        std::fprintf(stderr, "\nFailed (0): %s\nNo data arrived for %d seconds.\n",
                     DataConnection::FailureToString(0).c_str(), *get->options_.idleTimeout);
        get->idleTimedOut_ = true;
        get->connection_->Disconnect();
        get->End();
        return G_SOURCE_REMOVE;
    }

    // Without -o a file download goes to the current folder under the address's name, never
    // over a file that is there.
    void NameOutput() {
        if (options_.output || options_.memory || options_.stream) return;
        options_.output = orvalis::engine::tools::OutputNameFor(options_.url, [](const std::string& name) {
            struct stat st {};
            return ::lstat(name.c_str(), &st) == 0 || ::lstat(PartFile(name).c_str(), &st) == 0;
        });
        autoNamed_ = true;
    }

    // A file download into FILE is written beside it (PartFile) and takes FILE's name only once
    // it has succeeded: a failed or interrupted download leaves what FILE held, and its part
    // stays beside it, with its record, for --continue. --resume-from writes into FILE itself,
    // which the user says holds the first bytes, and so does a FILE that is no regular file (a
    // device such as /dev/null, a pipe), which a rename must never replace. A symbolic link to
    // a file stays a link: the file it leads to is replaced.
    bool WritesThroughPart() const { return throughPart_; }

    void ChooseWayToFile() {
        throughPart_ = false;
        if (connection_->DownloadType() != 0 || !options_.output || options_.resumeFrom) return;
        struct stat st {};
        if (::lstat(options_.output->c_str(), &st) != 0) {
            throughPart_ = errno == ENOENT;
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            char* real = ::realpath(options_.output->c_str(), nullptr);
            struct stat target {};
            if (real && ::stat(real, &target) == 0 && S_ISREG(target.st_mode)) {
                options_.output = std::string(real);
                throughPart_ = true;
            }
            std::free(real);
            return;
        }
        throughPart_ = S_ISREG(st.st_mode);
    }

    void Configure() {
        DataConnection& c = *connection_;
        if (options_.memory) c.SetDownloadType(1);
        if (options_.stream) c.SetDownloadType(2);
        ChooseWayToFile();
        if (options_.output && c.DownloadType() == 0) {
            c.SetUseTempFile(false);
            c.SetFilename(WritesThroughPart() ? PartFile(*options_.output) : *options_.output);
        }
        if (options_.resumeFrom) {
            c.SetResumeFrom(*options_.resumeFrom);
            c.SetUseResume(true);
        }
        if (options_.maxDownload) c.SetMaxDownload(*options_.maxDownload);
        if (options_.noRedirect) c.SetAutoRedirect(false);
        if (options_.user) {
            const std::size_t colon = options_.user->find(':');
            c.SetHttpUser(options_.user->substr(0, colon));
            c.SetHttpPass(colon == std::string::npos ? "" : options_.user->substr(colon + 1));
            c.SetUseHttpAuthorization(true);
        }
        if (options_.packetSize) c.SetPacketSize(*options_.packetSize);
        if (options_.caFile) c.SetCaFile(*options_.caFile);
        if (const auto& p = options_.proxy) {
            c.SetProxyType(p->ProxyType);
            c.SetProxyHostname(p->ProxyHostname);
            c.SetProxyPort(p->ProxyPort);
            c.SetProxyUsername(p->ProxyUsername);
            c.SetProxyPassword(p->ProxyPassword);
            c.SetProxyUseRemoteDNS(p->ProxyUseRemoteDNS);
            c.SetProxyAuthentication(p->ProxyAuthentication);
        }
    }

    // A download into a named file: --continue picks up a partial download of this URL beside
    // it (or, as earlier versions and the download manager left one, in FILE itself); anything
    // else starts afresh and forgets what an earlier download recorded.
    bool PrepareFile() {
        if (!WritesThroughPart()) return true;
        DataConnection& c = *connection_;
        const std::string& file = *options_.output;
        const std::string part = PartFile(file);
        recordPending_ = true;
        if (!options_.continueDownload) {
            orvalis::engine::ForgetPartialDownload(part);
            ::unlink(part.c_str());
            return true;
        }
        auto resume = orvalis::engine::FindResumePoint(part, options_.url);
        if (!resume) {
            if (const auto inFile = orvalis::engine::FindResumePoint(file, options_.url)) {
                // The part lies in FILE itself: it moves beside it, with its record.
                if (std::rename(file.c_str(), part.c_str()) == 0) {
                    orvalis::engine::ForgetPartialDownload(file);
                    if (orvalis::engine::RememberPartialDownload(part, options_.url, inFile->validator, inFile->length))
                        resume = orvalis::engine::FindResumePoint(part, options_.url);
                }
            }
        }
        if (!resume) {
            struct stat st {};
            if (::stat(file.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > 0)) {
                std::fprintf(stderr,
                             "orvalis-get: %s holds no partial download of %s (it is whole, or not made by a "
                             "download of that URL); it is left as it is. Leave out --continue to replace it.\n",
                             file.c_str(), options_.url.c_str());
                return false;
            }
            orvalis::engine::ForgetPartialDownload(part);
            ::unlink(part.c_str());
            return true;
        }
        c.SetResumeFrom(resume->from);
        c.SetResumeValidator(resume->validator);
        c.SetResumeLength(resume->length);
        c.SetUseResume(true);
        std::fprintf(stderr, "Resuming at %" PRId64 " of %" PRId64 " bytes\n", resume->from, resume->length);
        return true;
    }

    // The part of a successful download takes FILE's name (with FILE's permissions when it
    // replaces one); a failed one stays beside FILE and says where.
    void SettlePart() {
        if (!WritesThroughPart()) return;
        const std::string& file = *options_.output;
        const std::string part = PartFile(file);
        if (firstFailure_) {
            struct stat st {};
            if (::stat(part.c_str(), &st) == 0 && st.st_size > 0)
                std::fprintf(stderr, "The part downloaded so far is kept in %s%s\n", part.c_str(),
                             ::access(orvalis::engine::PartialRecordPath(part).c_str(), F_OK) == 0
                                 ? "; run again with --continue -o FILE to fetch the rest"
                                 : "");
            return;
        }
        struct stat old {};
        if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::chmod(part.c_str(), old.st_mode & 07777);
        if (std::rename(part.c_str(), file.c_str()) != 0) {
            std::fprintf(stderr, "orvalis-get: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
            firstFailure_ = 6;
            return;
        }
        orvalis::engine::ForgetPartialDownload(part);
    }

    // The first delivery: a download that starts the file afresh is remembered beside it,
    // a resumed one keeps its record.
    void NoteFirstDelivery() {
        recordPending_ = false;
        const DataConnection& c = *connection_;
        if (c.HTTPReply() != 200) return;
        if (options_.continueDownload && c.ResumeFrom() > 0) {
            // A 200 to a resumed request is either a new version (If-Range did not match) or
            // a server that sends no parts at all (python's http.server; lighttpd to an
            // HTTP/1.0 request): the reply's own validator tells which.
            const bool sameVersion = !c.ResumeValidator().empty() && c.ReplyValidator() == c.ResumeValidator() &&
                                     (c.ResumeLength() < 0 || c.CompleteLength() == c.ResumeLength());
            if (sameVersion)
                std::fprintf(stderr, "The server does not send the rest of a file: downloading it whole again\n");
            else if (c.ReplyValidator().empty())
                std::fprintf(stderr, "The server sent the whole file: downloading it again from the start\n");
            else
                std::fprintf(stderr, "The file changed on the server: downloading it whole\n");
        }
        if (!orvalis::engine::RememberPartialDownload(c.Filename(), options_.url, c.ReplyValidator(),
                                                        c.CompleteLength()))
            orvalis::engine::ForgetPartialDownload(c.Filename());
    }

    // Memory and stream downloads are written by this tool: to -o FILE, else standard output.
    // A regular FILE (or a new one) is written under a temporary name beside it and takes
    // FILE's name only when the download has succeeded, so a failed download leaves what FILE
    // held untouched; a device or a pipe (-o /dev/null) is written directly.
    bool OpenOutput() {
        if (connection_->DownloadType() == 0) return true;
        if (!options_.output) {
            out_ = stdout;
            return true;
        }
        const std::string& file = *options_.output;
        struct stat st {};
        const bool exists = ::lstat(file.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode))
            out_ = std::fopen(file.c_str(), "wb");
        else
            out_ = OpenBeside(file, exists ? &st : nullptr, tempOutput_);
        if (!out_) std::fprintf(stderr, "orvalis-get: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
        return out_ != nullptr;
    }

    // The temporary output of a memory or stream download takes its name, or goes when the
    // download failed.
    void SettleOutput() {
        if (tempOutput_.empty()) return;
        if (!firstFailure_ && std::rename(tempOutput_.c_str(), options_.output->c_str()) != 0) {
            std::fprintf(stderr, "orvalis-get: cannot write %s: %s\n", options_.output->c_str(), std::strerror(errno));
            firstFailure_ = 6;
        }
        if (firstFailure_) ::unlink(tempOutput_.c_str());
        tempOutput_.clear();
    }

    void WriteOut(const uint8_t* data, std::size_t length) {
        if (out_ && length && std::fwrite(data, 1, length, out_) != length && !writeFailed_) {
            writeFailed_ = true;
            const int error = errno;
            std::fprintf(stderr, "\norvalis-get: writing the output failed: %s\n",
                         error == ENOSPC ? "the disk is full" : std::strerror(error));
        }
    }

    void Progress(int64_t count, bool last) {
        const gint64 now = g_get_monotonic_time();
        if (!last && now - lastProgress_ < kProgressIntervalUs) return;
        lastProgress_ = now;
        const double seconds = static_cast<double>(now - start_) / 1e6;
        const double speed = seconds > 0 ? static_cast<double>(connection_->RealReceivedBytes()) / seconds / 1024.0 : 0;
        const int64_t length = connection_->DownloadLength();
        if (length >= 0)
            std::fprintf(stderr, "\r%" PRId64 " / %" PRId64 " bytes, %.1f KiB/s   ", count, length, speed);
        else
            std::fprintf(stderr, "\r%" PRId64 " bytes, %.1f KiB/s   ", count, speed);
    }

    // Each request of the download (the first, and one per redirect followed) is sent from
    // the URL it stands for; leaving https for http is said out loud, and so is a login that
    // stays behind because the redirect leads to another server.
    void OnRequestSent() {
        const DataConnection& c = *connection_;
        const bool secure = orvalis::engine::IsSecureUrl(c.URL());
        if (lastRequestSecure_ && !secure)
            std::fprintf(stderr, "\nWarning: redirected from https to http; %s is fetched without encryption\n",
                         c.URL().c_str());
        lastRequestSecure_ = secure;
        if (options_.user && (!c.HttpUser().empty() || !c.HttpPass().empty()) && !c.SendsLogin())
            std::fprintf(stderr, "\nNote: the login is not sent to %s://%s:%d, which is not the server it was given for\n",
                         secure ? "https" : "http", c.Hostname().c_str(), c.Port());
    }

    void End() {
        done_ = true;
        g_main_loop_quit(loop_);
    }

    void Finish() {
        DataConnection& c = *connection_;
        if (c.DownloadType() == 1) {
            std::vector<uint8_t> bytes;
            if (c.GetBuffer(bytes) > 0) WriteOut(bytes.data(), bytes.size());
        }
        if (out_ && out_ != stdout && std::fclose(out_) != 0 && !writeFailed_) {
            writeFailed_ = true;
            std::fprintf(stderr, "\norvalis-get: writing the output failed: %s\n", std::strerror(errno));
        }
        if (out_ == stdout) std::fflush(stdout);
        out_ = nullptr;
        Progress(c.ReceivedBytes(), true);
        const std::string over = c.SecureProtocol().empty() ? "" : " over " + c.SecureProtocol();
        std::fprintf(stderr, "\n%s: HTTP %d, %" PRId64 " bytes received%s\n", firstFailure_ ? "Failed" : "Done",
                     c.HTTPReply(), c.ReceivedBytes(), over.c_str());
        if (writeFailed_ && !firstFailure_) firstFailure_ = 6;
        SettleOutput();
        SettlePart();
        // A whole file leaves nothing to continue (a record in FILE itself included).
        if (!firstFailure_ && c.DownloadType() == 0 && options_.output)
            orvalis::engine::ForgetPartialDownload(*options_.output);
    }

    static gboolean OnInterrupt(gpointer self) {
        auto* get = static_cast<Get*>(self);
        if (get->connection_ && get->connection_->IsConnected())
            get->connection_->Disconnect();
        else
            get->End();
        return G_SOURCE_CONTINUE;
    }

    GetOptions options_;
    bool autoNamed_ = false;  // no -o: the file was named after the address
    bool throughPart_ = false;  // the download is written beside FILE until it succeeds
    GMainLoop* loop_;
    std::optional<DataConnection> connection_;
    std::optional<int32_t> firstFailure_;
    bool done_ = false;
    bool writeFailed_ = false;
    bool lastRequestSecure_ = false;
    bool idleTimedOut_ = false;
    bool recordPending_ = false;  // the first delivery has yet to say what the file holds
    guint idleTimer_ = 0;
    FILE* out_ = nullptr;
    std::string tempOutput_;  // where a memory or stream download is written until it succeeds
    gint64 start_ = 0;
    gint64 lastProgress_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A closed output pipe is a failed write (failure 6), not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(orvalis::engine::tools::kUsage, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("orvalis-get %s\n", ORVALIS_VERSION);
        return 0;
    }
    std::string error;
    const auto options = orvalis::engine::tools::ParseGetOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "orvalis-get: %s\n%s", error.c_str(), orvalis::engine::tools::kUsage);
        return 2;
    }
    Get get(std::move(*options));
    return get.Run();
}
