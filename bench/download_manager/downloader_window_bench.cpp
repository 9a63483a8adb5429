// One download through the download manager window, under a display: the time from the click
// on Download to "Uspjesno skinuto", how long clicks wait while it runs, how long the main loop
// ever goes without running, and how often the window's figures change.
//
//   downloader_window_bench URL FILE [CLICK_INTERVAL_MS]
//   downloader_window_bench --unanswered
//
// Every CLICK_INTERVAL_MS (default 250) a real pointer click (XTest, through the display
// server) lands on the address box; its latency is the time from sending it to the window's
// handler seeing the press. A timer of high priority asks to run every millisecond: the time
// between two of its runs is a gap in which the loop ran nothing else (one long step holds
// it, or the machine gave the process no processor); busy_* is the part of each gap the
// loop's thread spent running. Prints one line:
//   wall_s=... mib_s=... bytes=... clicks=... click_median_ms=... click_max_ms=...
//   loop_p99_ms=... loop_max_ms=... busy_p99_ms=... busy_max_ms=... speed_tick_max_s=...
//   progress_max_s=...
// With --unanswered the window downloads from a host that never answers its connect (a full
// accept queue on 127.0.0.1) until the connect gives up, and prints
//   connect_s=... status=... loop_p99_ms=... loop_max_ms=... busy_p99_ms=... busy_max_ms=...
#include <gdk/gdk.h>
#include <gtkmm/main.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "windows/download_manager/download_manager_window.h"
#include "support/main_loop_wait.h"
#include "support/pointer_click.h"
#include "support/stand_in_host.h"
#include "support/temp_folder.h"
#include "support/unanswered_listener.h"

using namespace orvalis;

namespace {

// The main thread's own processor time so far, in microseconds.
gint64 ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<gint64>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The gaps between runs of a 1 ms timer of high priority, while it is on, and how much of each
// gap the loop's thread spent running: on a busy machine a gap can be the scheduler's (the
// process waited for a processor), and only the running part is the program's own stall.
class LoopGapMeter {
public:
    LoopGapMeter() {
        last_ = g_get_monotonic_time();
        lastCpu_ = ThreadCpuUs();
        timer_ = g_timeout_add_full(G_PRIORITY_HIGH, 1, &LoopGapMeter::OnTick, this, nullptr);
    }
    ~LoopGapMeter() { Stop(); }
    void Stop() {
        if (timer_) g_source_remove(timer_);
        timer_ = 0;
    }
    double Percentile(double p) const { return PercentileOf(gaps_, p); }
    double Max() const { return gaps_.empty() ? 0 : *std::max_element(gaps_.begin(), gaps_.end()); }
    double BusyPercentile(double p) const { return PercentileOf(busy_, p); }
    double BusyMax() const { return busy_.empty() ? 0 : *std::max_element(busy_.begin(), busy_.end()); }

private:
    static double PercentileOf(const std::vector<double>& values, double p) {
        if (values.empty()) return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
    }
    static gboolean OnTick(gpointer self) {
        auto* meter = static_cast<LoopGapMeter*>(self);
        const gint64 now = g_get_monotonic_time(), cpu = ThreadCpuUs();
        meter->gaps_.push_back(static_cast<double>(now - meter->last_) / 1000.0);
        meter->busy_.push_back(static_cast<double>(cpu - meter->lastCpu_) / 1000.0);
        meter->last_ = now;
        meter->lastCpu_ = cpu;
        return G_SOURCE_CONTINUE;
    }
    guint timer_ = 0;
    gint64 last_ = 0, lastCpu_ = 0;
    std::vector<double> gaps_, busy_;
};

// The longest time between two of the given moments, in seconds.
double LongestInterval(const std::vector<gint64>& at) {
    double longest = 0;
    for (std::size_t i = 1; i < at.size(); ++i) longest = std::max(longest, static_cast<double>(at[i] - at[i - 1]) / 1e6);
    return longest;
}

bool Ended(const download_manager::DownloadManagerWindow& window) {
    const std::string s = window.statusLabel_.get_text();
    return s == download_manager::kDoneText || (s == download_manager::kFailedText && !window.connection->IsConnected());
}

int Unanswered(download_manager::DownloadManagerWindow& window) {
    testing::UnansweredListener host;
    if (!host.Listening()) {
        std::fprintf(stderr, "bench: no listener for the unanswered connect\n");
        return 1;
    }
    window.urlEntry_.set_text("http://127.0.0.1:" + std::to_string(host.Port()) + "/big.bin");
    LoopGapMeter loop;
    const gint64 start = g_get_monotonic_time();
    window.downloadButton_.clicked();
    testing::RunUntil([&] { return window.statusLabel_.get_text() == download_manager::kFailedText; }, 60000);
    loop.Stop();
    std::printf("connect_s=%.3f status=\"%s\" loop_p99_ms=%.1f loop_max_ms=%.1f busy_p99_ms=%.1f busy_max_ms=%.1f\n",
                static_cast<double>(g_get_monotonic_time() - start) / 1e6, window.statusLabel_.get_text().c_str(),
                loop.Percentile(0.99), loop.Max(), loop.BusyPercentile(0.99), loop.BusyMax());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool unanswered = argc == 2 && std::strcmp(argv[1], "--unanswered") == 0;
    if (argc < 3 && !unanswered) {
        std::fprintf(stderr, "usage: %s URL FILE [CLICK_INTERVAL_MS] | --unanswered\n", argv[0]);
        return 2;
    }
    const std::string url = unanswered ? "" : argv[1], file = unanswered ? "" : argv[2];
    const int interval = argc > 3 ? std::max(20, std::atoi(argv[3])) : 250;
    Gtk::Main kit(argc, argv);
    testing::TempFolder programFolder;
    testing::StandInHost host(programFolder.Path());
    host.address = url;
    download_manager::DownloadManagerWindow window(host);
    window.ShowModeless();
    testing::RunUntil([&] { return window.get_mapped(); });
    testing::RunUntil([] { return false; }, 300);
    testing::TempFolder downloads;
    window.fileNameEntry_.set_text(unanswered ? downloads.Path() + "/never.bin" : file);
    if (unanswered) return Unanswered(window);

    std::vector<double> latencies;
    gint64 sentAt = 0;
    window.urlEntry_.signal_button_press_event().connect(
        [&](GdkEventButton*) {
            if (sentAt) latencies.push_back((g_get_monotonic_time() - sentAt) / 1000.0);
            sentAt = 0;
            return false;
        },
        false);
    sigc::connection clicker = Glib::signal_timeout().connect([&] {
        if (sentAt) return true;  // the previous click has not arrived yet
        sentAt = g_get_monotonic_time();
        testing::ClickAt(window.urlEntry_, 20, 5);
        return true;
    }, static_cast<unsigned>(interval));

    // When the speed figure's timer runs and when the progress text changes.
    std::vector<gint64> speedTicks, progressChanges;
    window.speedTimer.SignalTick().connect([&] { speedTicks.push_back(g_get_monotonic_time()); });
    window.progressLabel_.property_label().signal_changed().connect(
        [&] { progressChanges.push_back(g_get_monotonic_time()); });

    LoopGapMeter loop;
    const gint64 start = g_get_monotonic_time();
    window.downloadButton_.clicked();
    const bool done = testing::RunUntil([&] { return Ended(window); }, 600000);
    const double wall = (g_get_monotonic_time() - start) / 1e6;
    loop.Stop();
    clicker.disconnect();
    if (!done || window.statusLabel_.get_text() != download_manager::kDoneText) {
        std::fprintf(stderr, "bench: the download did not succeed (%s)\n", window.statusLabel_.get_text().c_str());
        return 1;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    const double worst = latencies.empty() ? 0 : latencies.back();
    std::printf("wall_s=%.3f mib_s=%.1f bytes=%llu clicks=%zu click_median_ms=%.1f click_max_ms=%.1f "
                "loop_p99_ms=%.1f loop_max_ms=%.1f busy_p99_ms=%.1f busy_max_ms=%.1f speed_tick_max_s=%.2f "
                "progress_max_s=%.2f\n",
                wall, static_cast<double>(bytes) / 1048576.0 / wall, static_cast<unsigned long long>(bytes),
                latencies.size(), median, worst, loop.Percentile(0.99), loop.Max(), loop.BusyPercentile(0.99),
                loop.BusyMax(), LongestInterval(speedTicks), LongestInterval(progressChanges));
    return 0;
}
