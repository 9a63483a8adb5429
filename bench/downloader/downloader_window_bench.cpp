// One download through the download manager window, under a display: the time from the click
// on Download to "Uspjesno skinuto", and how long clicks wait while it runs.
//
//   downloader_window_bench URL FILE [CLICK_INTERVAL_MS]
//
// Every CLICK_INTERVAL_MS (default 250) a real pointer click (XTest, through the display
// server) lands on the address box; its latency is the time from sending it to the window's
// handler seeing the press. Prints one line:
//   wall_s=... mib_s=... bytes=... clicks=... click_median_ms=... click_max_ms=...
#include <gdk/gdk.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "downloader/frm_downloader.h"
#include "support/main_loop_wait.h"
#include "support/pointer_click.h"
#include "support/stand_in_host.h"
#include "support/temp_folder.h"

using namespace orvalis;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL FILE [CLICK_INTERVAL_MS]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1], file = argv[2];
    const int interval = argc > 3 ? std::max(20, std::atoi(argv[3])) : 250;
    Gtk::Main kit(argc, argv);
    testing::TempFolder programFolder;
    testing::StandInHost host(programFolder.Path());
    host.address = url;
    downloader::frmDownloader window(host);
    window.ShowModeless();
    testing::RunUntil([&] { return window.get_mapped(); });
    testing::RunUntil([] { return false; }, 300);
    window.txtFilename.set_text(file);

    std::vector<double> latencies;
    gint64 sentAt = 0;
    window.txtURL.signal_button_press_event().connect([&](GdkEventButton*) {
        if (sentAt) latencies.push_back((g_get_monotonic_time() - sentAt) / 1000.0);
        sentAt = 0;
        return false;
    }, false);
    sigc::connection clicker = Glib::signal_timeout().connect([&] {
        if (sentAt) return true;  // the previous click has not arrived yet
        sentAt = g_get_monotonic_time();
        testing::ClickAt(window.txtURL, 20, 5);
        return true;
    }, static_cast<unsigned>(interval));

    const gint64 start = g_get_monotonic_time();
    window.cmdFetch.clicked();
    const bool done = testing::RunUntil([&] {
        const std::string s = window.lblStatus.get_text();
        return s == downloader::kDoneText || (s == downloader::kFailedText && !window.RemoteFile->IsConnected());
    }, 600000);
    const double wall = (g_get_monotonic_time() - start) / 1e6;
    clicker.disconnect();
    if (!done || window.lblStatus.get_text() != downloader::kDoneText) {
        std::fprintf(stderr, "bench: the download did not succeed (%s)\n", window.lblStatus.get_text().c_str());
        return 1;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    const double worst = latencies.empty() ? 0 : latencies.back();
    std::printf("wall_s=%.3f mib_s=%.1f bytes=%llu clicks=%zu click_median_ms=%.1f click_max_ms=%.1f\n", wall,
                static_cast<double>(bytes) / 1048576.0 / wall, static_cast<unsigned long long>(bytes),
                latencies.size(), median, worst);
    return 0;
}
