// A download killed with the real program (a copy of the executable in a program folder of
// its own) and resumed from the list the next start shows: the link clicked into an address
// box by real key presses, Download pressed with the real pointer, the program killed, and the
// main window started anew over the same download folder, its Resume clicked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "engine/partial_download.h"
#include "windows/download_manager/download_manager_window.h"
#include "windows/main_window/main_window.h"
#include "support/child_process.h"
#include "support/gtk_environment.h"
#include "support/http_server_fixture.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/pointer_click.h"
#include "support/process_tree.h"
#include "support/run_command.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"
#include "support/typed_address.h"
#include "tests/windows/download_manager/download_folder_env.h"
#include "tests/support/stand_in_browser.h"

ORVALIS_GTK_TEST_ENVIRONMENT();
ORVALIS_TEST_DOWNLOAD_FOLDER();

namespace orvalis::testing {
namespace {

namespace fs = std::filesystem;

int64_t SizeOf(const std::string& path) {
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

// Clicks at (x, y) of the first visible window named `title` of process `pid`, with the real
// pointer.
bool ClickInWindowOf(pid_t pid, const std::string& title, int x, int y) {
    CommandResult found = RunCommand({"timeout", "30", "xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid",
                                      std::to_string(pid), "--name", "^" + title + "$"});
    std::istringstream lines(found.out);
    std::string window;
    std::getline(lines, window);
    if (window.empty()) return false;
    CommandResult geometry = RunCommand({"xdotool", "getwindowgeometry", "--shell", window});
    int left = -1, top = -1;
    std::istringstream values(geometry.out);
    for (std::string line; std::getline(values, line);) {
        if (line.rfind("X=", 0) == 0) left = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) top = std::stoi(line.substr(2));
    }
    if (left < 0 || top < 0) return false;
    return RunCommand({"xdotool", "mousemove", "--sync", std::to_string(left + x), std::to_string(top + y)}).exitStatus == 0 &&
           RunCommand({"xdotool", "click", "1"}).exitStatus == 0;
}

TEST(UnfinishedDownload, ANumberedNameKilledWithTheProgramResumesFromTheListAtTheNextStart) {
    if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    HttpServerFixture nginx;
    LoopbackHttpServer pages;
    pages.Serve("/start.html", PageThatTellsItsLoad());
    TempFolder program, home;
    fs::copy_file(std::string(ORVALIS_PROGRAM_DIR) + "/Orvalis", program.File("Orvalis"));
    ::chmod(program.File("Orvalis").c_str(), 0755);
    program.Write("Moja.ini", "http://127.0.0.1/\r\nTrue\r\n 1 \r\n");
    program.Write("Extenzije.ini", "mkv\r\n");
    for (const char* sub : {".cache", ".local/share"}) fs::create_directories(home.File(sub));
    // A newer version of a film the user has three of already.
    const std::string bytes = TestBytes(600000, 81);
    nginx.ServeFile("movie.mkv", bytes, 1700000000);
    for (const char* name : {"movie.mkv", "movie (1).mkv", "movie (2).mkv"}) Downloads().Folder().Write(name, name);
    const std::string url = nginx.Url("/slow/movie.mkv");
    const std::string part = Downloads().File("movie (3).mkv.part");

    // The program shares this test's download folder (its user-dirs.dirs).
    pid_t session = StartInSession({"env", "HOME=" + home.Path(), "XDG_CONFIG_HOME=" + std::string(g_getenv("XDG_CONFIG_HOME")),
                                    "XDG_CACHE_HOME=" + home.File(".cache"), "XDG_DATA_HOME=" + home.File(".local/share"),
                                    "NO_AT_BRIDGE=1", "dbus-run-session", "--", program.File("Orvalis"),
                                    pages.Url("/start.html")},
                                   program.File("run.log"));
    ASSERT_GT(session, 0);
    std::vector<pid_t> found;
    RunUntil([&] { return !(found = DescendantsNamed(session, "Orvalis")).empty(); }, 30000);
    ASSERT_FALSE(found.empty());
    const pid_t pid = found.front();
    ASSERT_TRUE(RunUntil([&] {
        auto r = pages.Requests();
        return std::find(r.begin(), r.end(), "/loaded/start.html") != r.end();
    }, 30000));
    ASSERT_TRUE(TypeAddressInto(pid, url));
    // The hand-off's manager, its Download pressed (the design's place of the button).
    Screenshot("program-manager-opened");
    ASSERT_TRUE(ClickInWindowOf(pid, "Download manager", 40, 170)) << program.Read("run.log");
    const bool written = RunUntil([&] { return SizeOf(part) > 64 * 1024 && engine::ReadPartialRecord(part); }, 30000);
    if (!written) Screenshot("program-manager-after-click");
    ASSERT_TRUE(written) << program.Read("run.log");
    // Nothing incomplete under the name the film is for.
    EXPECT_FALSE(Downloads().Folder().Exists("movie (3).mkv"));
    ::kill(pid, SIGKILL);
    StopSession(session);
    const int64_t kept = SizeOf(part);
    ASSERT_LT(kept, static_cast<int64_t>(bytes.size()));

    // The next start lists it, under the name it got, with Resume.
    auto stand = std::make_unique<StandInBrowser>();
    main_window::MainWindow main(main_window::StartupContext{program.Path(), ""}, std::move(stand));
    main.show();
    ASSERT_TRUE(RunUntil([&] { return main.OpenDownloadManager() && main.OpenDownloadManager()->get_mapped(); }));
    download_manager::DownloadManagerWindow& m = *main.OpenDownloadManager();
    ASSERT_EQ(m.Rows().size(), 1u);
    download_manager::DownloadRow& row = *m.Rows().front();
    EXPECT_EQ(row.nameLabel_.get_text(), "movie (3).mkv");
    EXPECT_EQ(row.stateLabel_.get_text(), download_manager::kUnfinishedText);
    EXPECT_TRUE(row.resumeButton_.is_sensitive());
    m.present();
    ASSERT_TRUE(RunUntil([&] { return m.is_active(); }));
    // The pointer seen on the button first: a tooltip the pointer's last place raised could
    // take a click sent at once.
    ASSERT_TRUE(MovePointerTo(row.resumeButton_, 10, 8));
    ASSERT_TRUE(RunUntil([&] { return (row.resumeButton_.get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; }));
    Screenshot("unfinished-download-listed");
    ASSERT_TRUE(ClickAt(row.resumeButton_, 10, 8));
    ASSERT_TRUE(RunUntil([&] { return Downloads().Folder().Exists("movie (3).mkv"); }, 30000))
        << row.stateLabel_.get_text();
    EXPECT_TRUE(Downloads().Folder().Read("movie (3).mkv") == bytes);
    EXPECT_FALSE(Downloads().Folder().Exists("movie (3).mkv.part"));
    EXPECT_FALSE(Downloads().Folder().Exists(".movie (3).mkv.part.orvalis-partial"));
    EXPECT_FALSE(Downloads().Folder().Exists("movie (4).mkv"));
    EXPECT_EQ(Downloads().Folder().Read("movie (2).mkv"), "movie (2).mkv");
    // Only the rest went over the wire. The server logs a request once it has ended it, which
    // may be after the client saw the last byte.
    ASSERT_TRUE(RunUntil([&] { return nginx.RangeLogLines("/slow/movie.mkv").size() >= 2; }));
    const std::vector<std::string> log = nginx.RangeLogLines("/slow/movie.mkv");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(0u, log[1].find("/slow/movie.mkv 206 " + std::to_string(bytes.size() - kept) + " \"bytes=" +
                              std::to_string(kept) + "-\"")) << log[1];
    if (HasFailure()) std::cerr << "program output:\n" << program.Read("run.log");
    Downloads().Empty();
}

}  // namespace
}  // namespace orvalis::testing
