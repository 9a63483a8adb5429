// The installed program started the way a user starts it: by a user who cannot write the
// installed folder (when the test runs as root, as the unprivileged user "nobody"), with a
// fresh home folder. It shows its start page from the installed folder in the engine's
// sandbox, keeps its settings and cookies under $XDG_DATA_HOME/orvalis, and writes its history
// there when its window is closed. It runs on a display of its own: a fresh home's session
// bus and accessibility bus, started for the display, end with it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "install_fixture.h"
#include "support/own_display.h"
#include "support/process_tree.h"
#include "support/window_close.h"

namespace orvalis::testing {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;

bool WaitFor(const std::function<bool()>& done, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// A sanitizer setting as the program's user can use it: a suppressions file it names may lie
// in a folder that user cannot enter, so a readable copy beside the installed program is named.
std::string ReadableBy(const std::string& copyPath, const std::string& settings) {
    const std::string key = "suppressions=";
    size_t at = settings.find(key);
    if (at == std::string::npos) return settings;
    size_t start = at + key.size(), end = settings.find(':', start);
    const std::string original = settings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::error_code ec;
    fs::copy_file(original, copyPath, fs::copy_options::overwrite_existing, ec);
    if (ec) return settings;
    ::chmod(copyPath.c_str(), 0644);
    return settings.substr(0, start) + copyPath + (end == std::string::npos ? "" : settings.substr(end));
}

TEST(InstalledProgram, StartsShowsItsStartPageAndKeepsSettingsPerUser) {
    OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no display of its own (Xvfb)";
    InstalledCopy copy;
    ASSERT_TRUE(copy.Ok()) << copy.result.err;
    const std::string folder = copy.Path("lib/orvalis");
    const bool root = ::geteuid() == 0;

    // A fresh home of the user who runs it, and the display's key for them.
    std::string home = copy.root.File("home");
    fs::create_directories(home);
    std::string xauthority = home + "/.Xauthority";
    if (const char* xa = std::getenv("XAUTHORITY")) fs::copy_file(xa, xauthority);
    if (root) {
        for (const auto& p : {home, xauthority})
            if (fs::exists(p)) {
                EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
            }
    } else {
        // Not root: the installed folder is made read-only, as a system folder is for users.
        ::chmod(folder.c_str(), 0555);
    }

    // The start page being opened is seen on the installed file itself.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (folder + "/start.html").c_str(), IN_OPEN), 0);

    const std::string program = copy.Path("bin/orvalis");
    const std::string envHome = "HOME=" + home, envXauth = "XAUTHORITY=" + xauthority,
                      envDisplay = "DISPLAY=" + display.Name();
    std::vector<std::string> sanitizerSettings;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            sanitizerSettings.push_back(std::string(name) + "=" + ReadableBy(copy.root.File(name), value));
    pid_t pid = ::fork();
    if (pid == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
        if (::chdir(home.c_str()) != 0) ::_exit(126);
        const char* argv[] = {program.c_str(), nullptr};
        std::vector<const char*> envp = {envHome.c_str(), envXauth.c_str(), envDisplay.c_str(), "PATH=/usr/bin:/bin"};
        // A sanitizer build's program keeps the run's report settings (its leak suppressions).
        for (const std::string& kept : sanitizerSettings) envp.push_back(kept.c_str());
        envp.push_back(nullptr);
        ::execve(program.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp.data()));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    bool startPageOpened = WaitFor([&] {
        char buf[4096];
        return ::read(watch, buf, sizeof buf) > 0;
    }, 60);
    ::close(watch);
    EXPECT_TRUE(startPageOpened);

    // The start page runs in the engine's sandbox (for a user who is not root, bubblewrap
    // makes a user namespace too).
    std::vector<pid_t> web;
    EXPECT_TRUE(WaitFor([&] { return !(web = DescendantsNamed(pid, "WebKitWebProcess")).empty(); }, 30));
    for (pid_t p : web) EXPECT_NE(NamespaceOf(p, "mnt"), NamespaceOf(pid, "mnt")) << "web process " << p;

    const std::string own = home + "/.local/share/orvalis";
    EXPECT_TRUE(WaitFor([&] { return fs::exists(own + "/Moja.ini") && fs::exists(own + "/Extenzije.ini"); }, 30));
    EXPECT_TRUE(WaitFor([&] { return CloseWindowsOf(pid, display.Name()) > 0; }, 30)) << "no window of the program";
    int status = 0;
    bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "the program did not end when its window closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_TRUE(fs::exists(own + "/CfgIE.ini")) << "history not written under XDG_DATA_HOME";
    EXPECT_FALSE(fs::exists(folder + "/CfgIE.ini")) << "written into the installed folder";
    // The cookie database lies with the user's settings, private to the user.
    struct stat cookies {};
    EXPECT_EQ(::stat((own + "/cookies.sqlite").c_str(), &cookies), 0);
    EXPECT_EQ(cookies.st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::exists(folder + "/cookies.sqlite"));
    if (!root) ::chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace orvalis::testing
