// Start-up time: from the start of a process to the first DocumentComplete of a local page, in
// a process that prepares the web engine and builds the main window over the real browser
// control as the program does (pages in the sandbox when it can start);
// and the peak memory of that process (the engine's own web process not counted). Runs the
// child several times and prints the medians.
//
//   shell_startup_bench [runs]        (needs a display; use xvfb-run without one)
#include <gtkmm/main.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "web/web_engine.h"
#include "web/web_sandbox.h"
#include "web/webkit_browser.h"
#include "windows/main_window/main_window.h"

extern char** environ;

namespace {

using namespace orvalis;

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Passes the events on to the window, and notes the first DocumentComplete.
class Watch : public web::BrowserEvents {
public:
    web::BrowserEvents* inner = nullptr;
    bool done = false;
    void OnBeforeNavigate2(const std::string& u) override { inner->OnBeforeNavigate2(u); }
    void OnDocumentComplete(const std::string& u) override {
        inner->OnDocumentComplete(u);
        done = true;
    }
    void OnProgressChange(std::int32_t p, std::int32_t m) override { inner->OnProgressChange(p, m); }
    void OnDownloadBegin() override { inner->OnDownloadBegin(); }
    void OnDownloadComplete() override { inner->OnDownloadComplete(); }
};

class WatchedBrowser : public web::BrowserControl {
public:
    explicit WatchedBrowser(std::string folder, Watch& watch) : real_(std::move(folder)), watch_(watch) {}
    void SetEvents(web::BrowserEvents* e) override {
        watch_.inner = e;
        real_.SetEvents(e ? &watch_ : nullptr);
    }
    void Navigate2(const std::string& a) override { real_.Navigate2(a); }
    void GoBack() override { real_.GoBack(); }
    void GoForward() override { real_.GoForward(); }
    void GoHome() override { real_.GoHome(); }
    void Refresh() override { real_.Refresh(); }
    void Stop() override { real_.Stop(); }
    void ExecWB(int c, int o) override { real_.ExecWB(c, o); }
    std::string LocationURL() const override { return real_.LocationURL(); }
    void SetFocus() override { real_.SetFocus(); }
    Gtk::Widget& Widget() override { return real_.Widget(); }

private:
    web::WebKitBrowser real_;
    Watch& watch_;
};

int Child(const std::string& folder, const std::string& page) {
    // As the program starts: the sandbox's trial beside the toolkit's start, then the engine
    // prepared (sandbox, cookies kept in the folder) before the window's view.
    web::SandboxProbe sandbox;
    Gtk::Main kit;
    web::PrepareWebEngine(sandbox.Result(), folder);
    Watch watch;
    main_window::MainWindow window({folder, page}, std::make_unique<WatchedBrowser>(folder, watch));
    window.show();
    while (!watch.done) g_main_context_iteration(nullptr, TRUE);
    double at = NowMs();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", at, usage.ru_maxrss);
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") return Child(argv[2], argv[3]);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    auto folder = std::filesystem::temp_directory_path() / ("orvalis-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "page.html") << "<html><head><title>Local</title></head><body><h1>A local page</h1>"
                                           "<p>Start-up benchmark.</p></body></html>";
    std::string page = (folder / "page.html").string();

    std::vector<double> times, memory;
    for (int i = 0; i < runs; ++i) {
        int out[2];
        if (pipe(out) != 0) return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string self = "/proc/self/exe", flag = "--child", dir = folder.string();
        char* args[] = {argv[0], flag.data(), dir.data(), page.data(), nullptr};
        pid_t pid = 0;
        double start = NowMs();
        if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, environ) != 0) return 1;
        close(out[1]);
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        double at = 0;
        long kb = 0;
        if (std::sscanf(text.c_str(), "%lf %ld", &at, &kb) != 2) {
            std::fprintf(stderr, "run %d failed\n", i);
            continue;
        }
        times.push_back(at - start);
        memory.push_back(kb / 1024.0);
        std::printf("run %d: %.1f ms to DocumentComplete, peak %.1f MiB\n", i + 1, at - start, kb / 1024.0);
    }
    std::filesystem::remove_all(folder);
    if (times.empty()) return 1;
    std::printf("median of %zu runs: start-up %.1f ms, peak memory %.1f MiB\n", times.size(), Median(times),
                Median(memory));
    return 0;
}
