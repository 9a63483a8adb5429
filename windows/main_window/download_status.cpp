/*
 * Builds the status text from a download's stage; the running stage leaves the switch to work out
 * a percentage or a byte count.
 */
#include "windows/main_window/download_status.h"

#include <glib.h>

namespace orvalis::main_window {

namespace {

// A negative count is shown as 0; GLib allocates the text, so it is copied before being freed.
std::string Size(std::int64_t bytes) {
    gchar* text = g_format_size(static_cast<guint64>(bytes < 0 ? 0 : bytes));
    std::string size = text;
    g_free(text);
    return size;
}

}  // namespace

std::string EngineDownloadText(const web::EngineDownload& download) {
    using Stage = web::EngineDownload::Stage;
    switch (download.stage) {
        case Stage::Finished:
            return "Downloaded " + download.name;
        case Stage::Failed:
            return "Download of " + download.name + " failed" +
                   (download.reason.empty() ? std::string() : ": " + download.reason);
        case Stage::Running:
            break;
    }
    std::string so_far;
    if (download.total > 0) {
        std::int64_t received = download.received < 0 ? 0 : download.received;
        if (received > download.total) received = download.total;
        // Multiplying first keeps the integer division useful: 2 of 3 bytes gives 200 / 3 = 66,
        // not 0.
        so_far = std::to_string(received * 100 / download.total) + " %";
    } else {
        so_far = Size(download.received);
    }
    return "Downloading " + download.name + ": " + so_far;
}

}  // namespace orvalis::main_window
