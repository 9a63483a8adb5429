#pragma once
// One download of orvalis-get, from the options to the exit status: the connection's events
// turned into messages on standard error, the idle timeout, Ctrl+C, and the files settled at
// the end.
#include <glib.h>

#include <cstdint>
#include <optional>

#include "engine/data_connection.h"
#include "tools/orvalis-get/body_output.h"
#include "tools/orvalis-get/get_options.h"
#include "tools/orvalis-get/progress_line.h"

namespace orvalis::engine::tools {

class GetDownload {
public:
    explicit GetDownload(GetOptions options);
    ~GetDownload();
    GetDownload(const GetDownload&) = delete;
    GetDownload& operator=(const GetDownload&) = delete;

    // The download, to its end; the exit status (exit_status.h).
    int Run();

private:
    DataConnectionEvents Events();
    void OnFailed(int32_t why);
    void OnBytesReceived(int64_t count);
    void OnRequestSent();
    void ArmIdleTimer();
    static gboolean OnIdle(gpointer self);
    static gboolean OnInterrupt(gpointer self);
    void NameOutput();
    void Configure();
    bool OpenOutput();
    bool PrepareFile();
    void End();
    void Finish();
    void SettleFiles();

    GetOptions options_;
    bool autoNamed_ = false;    // no -o: the file was named after the address
    bool throughPart_ = false;  // the download is written beside FILE until it succeeds
    GMainLoop* loop_;
    std::optional<DataConnection> connection_;
    std::optional<int32_t> firstFailure_;
    bool done_ = false;
    bool lastRequestSecure_ = false;
    bool idleTimedOut_ = false;
    bool recordPending_ = false;  // the first delivery has yet to say what the file holds
    guint idleTimer_ = 0;
    BodyOutput output_;
    ProgressLine progress_;
};

}  // namespace orvalis::engine::tools
