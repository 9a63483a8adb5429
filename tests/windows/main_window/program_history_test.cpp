// The address history of the real program (a copy of the executable in a program folder of its
// own, which keeps its settings beside it), with addresses typed by real key presses: what was
// typed survives a kill, and two instances each keep what they added when they close
// together. The next start is the main window itself over the same folder, whose drop-down
// list is looked at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "windows/main_window/main_window.h"
#include "support/child_process.h"
#include "support/gtk_environment.h"
#include "support/main_loop_wait.h"
#include "support/process_tree.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "support/typed_address.h"
#include "support/loopback_http_server.h"
#include "support/window_close.h"
#include "tests/support/stand_in_browser.h"

namespace orvalis::testing {
namespace {

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace fs = std::filesystem;

class ProgramHistory : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        fs::copy_file(std::string(ORVALIS_PROGRAM_DIR) + "/Orvalis", program_.File("Orvalis"));
        ::chmod(program_.File("Orvalis").c_str(), 0755);
        for (const char* file : {"Moja.ini", "Extenzije.ini"})
            fs::copy_file(std::string(ORVALIS_DEFAULTS_DIR) + "/" + file, program_.File(file));
        for (const char* sub : {".config", ".cache", ".local/share"}) fs::create_directories(home_.File(sub));
        for (const char* page : {"/start.html", "/one.html", "/two.html"}) server_.Serve(page, PageThatTellsItsLoad());
    }
    void TearDown() override {
        for (pid_t pid : running_) StopSession(pid);
        if (HasFailure()) std::cerr << "program output:\n" << program_.Read("run.log");
    }

    pid_t Start() {
        // A session bus of its own that ends with it, and no accessibility bus: one started
        // from this home would be announced on the shared display and outlive the home.
        pid_t pid = StartInSession({"env", "HOME=" + home_.Path(), "XDG_CONFIG_HOME=" + home_.File(".config"),
                                    "XDG_CACHE_HOME=" + home_.File(".cache"), "XDG_DATA_HOME=" + home_.File(".local/share"),
                                    "NO_AT_BRIDGE=1", "dbus-run-session", "--", program_.File("Orvalis"), Url("/start.html")},
                                   program_.File("run.log"));
        if (pid > 0) running_.push_back(pid);
        return pid;
    }
    // The program itself below the session that `Start` started.
    static pid_t ProgramOf(pid_t session) {
        std::vector<pid_t> found;
        RunUntil([&] { return !(found = DescendantsNamed(session, "Orvalis")).empty(); }, 30000);
        return found.empty() ? -1 : found.front();
    }
    // Types `address` into the program's address box and waits until the history file holds it.
    void TypeAndSee(pid_t pid, const std::string& path) {
        const std::string address = Url(path);
        ASSERT_TRUE(TypeAddressInto(pid, address)) << "no window of the program to type into";
        EXPECT_TRUE(RunUntil([&] { return program_.Read("CfgIE.ini").find(address + "\r\n") != std::string::npos; }, 20000))
            << address << " not saved; the file holds: " << ::testing::PrintToString(program_.Read("CfgIE.ini"));
        WaitForLoad(path);
    }
    // The drop-down list of the main window started anew over the same folder.
    std::vector<std::string> DropDownAtTheNextStart() {
        auto window = std::make_unique<main_window::MainWindow>(main_window::StartupContext{program_.Path(), ""},
                                                         std::make_unique<StandInBrowser>());
        std::vector<std::string> items;
        for (std::size_t i = 0; i < window->addressBox_.ItemCount(); ++i) items.push_back(window->addressBox_.Item(i));
        window.reset();
        DrainMainLoop();
        return items;
    }
    static bool Holds(const std::vector<std::string>& list, const std::string& entry) {
        return std::find(list.begin(), list.end(), entry) != list.end();
    }

    std::string Url(const std::string& path) const { return server_.Url(path); }
    // Waits until the page at `path` has been loaded (it asks for "/loaded" + its path).
    void WaitForLoad(const std::string& path) {
        EXPECT_TRUE(RunUntil([&] {
            auto r = server_.Requests();
            return std::find(r.begin(), r.end(), "/loaded" + path) != r.end();
        }, 30000)) << path << " did not load";
    }

    LoopbackHttpServer server_;
    TempFolder program_, home_;
    std::vector<pid_t> running_;
};

TEST_F(ProgramHistory, TwoTypedAddressesSurviveAKill) {
    pid_t session = Start();
    ASSERT_GT(session, 0);
    pid_t pid = ProgramOf(session);
    ASSERT_GT(pid, 0);
    WaitForLoad("/start.html");
    TypeAndSee(pid, "/one.html");
    TypeAndSee(pid, "/two.html");
    // Killed: no closing step runs.
    ::kill(pid, SIGKILL);
    StopSession(session);
    running_.clear();

    std::vector<std::string> list = DropDownAtTheNextStart();
    EXPECT_TRUE(Holds(list, Url("/one.html")));
    EXPECT_TRUE(Holds(list, Url("/two.html")));
}

TEST_F(ProgramHistory, TwoInstancesClosingTogetherKeepWhatEachAdded) {
    program_.Write("CfgIE.ini", "http://stored.example/\r\n");
    const pid_t sessions[] = {Start(), Start()};
    ASSERT_GT(sessions[0], 0);
    ASSERT_GT(sessions[1], 0);
    pid_t first = ProgramOf(sessions[0]), second = ProgramOf(sessions[1]);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    WaitForLoad("/start.html");
    // Both have loaded their start page once the server has been asked twice.
    ASSERT_TRUE(RunUntil([&] {
        auto r = server_.Requests();
        return std::count(r.begin(), r.end(), "/loaded/start.html") == 2;
    }, 30000));
    TypeAndSee(first, "/one.html");
    TypeAndSee(second, "/two.html");

    // Both close boxes at once: each instance writes its history as it closes.
    ASSERT_TRUE(RunUntil([&] { return CloseWindowsOf(first) > 0; }, 30000));
    ASSERT_TRUE(RunUntil([&] { return CloseWindowsOf(second) > 0; }, 30000));
    for (pid_t pid : sessions) {  // a session ends as its program does, with its status
        int status = 0;
        EXPECT_TRUE(RunUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30000)) << "did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    running_.clear();
    // Nothing half-written is left (a close whose write failed would still show its warning).
    for (const auto& e : fs::directory_iterator(program_.Path()))
        EXPECT_EQ(e.path().filename().string().rfind(".CfgIE.ini", 0), std::string::npos) << e.path();

    std::vector<std::string> list = DropDownAtTheNextStart();
    EXPECT_TRUE(Holds(list, "http://stored.example/"));
    EXPECT_TRUE(Holds(list, Url("/one.html")));
    EXPECT_TRUE(Holds(list, Url("/two.html")));
}

// Two main windows over one settings folder stand for two instances: one's Delete all empties
// the history for good, though the other's list still holds every address it had, and that
// one's next address and its close bring none back; what it adds afterwards is kept.
TEST(TwoWindows, DeleteAllInOneIsNotUndoneByTheOther) {
    TempFolder folder;
    for (const char* file : {"Moja.ini", "Extenzije.ini"})
        fs::copy_file(std::string(ORVALIS_DEFAULTS_DIR) + "/" + file, folder.File(file));
    folder.Write("CfgIE.ini", "http://a.example/\r\nhttp://b.example/\r\n");
    auto start = [&] {
        return std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder.Path(), ""}, std::make_unique<StandInBrowser>());
    };
    auto open = [](main_window::MainWindow& w, const std::string& address) {
        w.SetAddressText(address);
        w.Open();
    };
    auto first = start(), second = start();
    open(*first, "http://first.example/");
    open(*second, "http://second.example/");
    // Each saw the other's address when it saved its own.
    EXPECT_EQ(folder.Read("CfgIE.ini"),
              "http://b.example/\r\nhttp://a.example/\r\nhttp://second.example/\r\nhttp://first.example/\r\n");

    first->ClearHistory();
    EXPECT_EQ(folder.Read("CfgIE.ini"), "");
    open(*second, "http://later.example/");
    EXPECT_EQ(folder.Read("CfgIE.ini"), "http://later.example/\r\n");
    EXPECT_EQ(second->History().Entries(), std::vector<std::string>{"http://later.example/"});
    for (auto* w : {second.get(), first.get()}) {
        w->show();
        EXPECT_TRUE(RunUntil([&] { return w->get_mapped(); }, 10000));
        w->close();  // as its close box does: the history is saved
        EXPECT_TRUE(RunUntil([&] { return !w->get_visible(); }, 10000));
    }
    EXPECT_EQ(folder.Read("CfgIE.ini"), "http://later.example/\r\n");
    first.reset();
    second.reset();
    DrainMainLoop();
}

}  // namespace
}  // namespace orvalis::testing
