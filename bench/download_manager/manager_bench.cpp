// Several downloads through the download manager window at once, under a display: every
// address joins the window's list as a download of its own (as links handed off during a
// download do), at most the window's limit run at once, and the rest wait their turn.
//
//   manager_bench URL...
//
// Downloads into the desktop's download folder (the caller points XDG_CONFIG_HOME at a
// user-dirs.dirs of its own). Prints one line:
//   wall_s=... files=... done=... failed=... max_running=...
#include <gtkmm/main.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "windows/download_manager/download_manager_window.h"
#include "support/main_loop_wait.h"
#include "support/stand_in_host.h"
#include "support/temp_folder.h"

using namespace orvalis;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: manager_bench URL...\n");
        return 2;
    }
    Gtk::Main kit(argc, argv);
    testing::TempFolder program;
    testing::StandInHost host(program.Path());
    download_manager::DownloadManagerWindow window(host);
    window.ShowModeless();
    testing::RunUntil([&] { return window.get_mapped(); });
    std::vector<download_manager::DownloadJob*> jobs;
    int maxRunning = 0;
    const gint64 start = g_get_monotonic_time();
    for (int i = 1; i < argc; ++i) jobs.push_back(&window.AddDownload(argv[i]));
    const auto ended = [&] {
        maxRunning = std::max(maxRunning, window.Queue().Running());
        return std::none_of(jobs.begin(), jobs.end(), [](auto* j) { return j->Downloading(); });
    };
    testing::RunUntil(ended, 24 * 3600 * 1000);
    const double wall = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    const long done = std::count_if(jobs.begin(), jobs.end(), [](auto* j) { return j->Succeeded(); });
    std::printf("wall_s=%.2f files=%zu done=%ld failed=%ld max_running=%d\n", wall, jobs.size(), done,
                static_cast<long>(jobs.size()) - done, maxRunning);
    window.close();
    return done == static_cast<long>(jobs.size()) ? 0 : 1;
}
