// The whole road of a file association: the user ticks html in the options window and presses
// OK; the desktop (GIO, through `gio open`, as a file manager does on a double click) then
// starts the program from the program folder with the document, and the main window shows it.
// The program is the real one, copied into a program folder whose path holds blanks; the page
// asks a loopback server for a picture, which tells that the browser really shows it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "options_fixture.h"
#include "support/gtk_environment.h"
#include "support/loopback_http_server.h"
#include "support/run_command.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

constexpr char kEntryId[] = "orvalis-A-sample-extension.NewExt.desktop";

// The processes whose executable is `exe` (a file only this test has): the program the desktop
// started for us.
std::vector<pid_t> ProcessesOf(const std::string& exe) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        auto target = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError || target.string() != exe) continue;
        // A zombie has finished already.
        std::string stat = ReadFile(entry.path().string() + "/stat");
        auto close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
        pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

class StartedProgram {
public:
    explicit StartedProgram(std::string exe) : exe_(std::move(exe)) {}
    ~StartedProgram() {
        for (pid_t pid : ProcessesOf(exe_)) ::kill(pid, SIGTERM);
        RunUntil([&] { return ProcessesOf(exe_).empty(); }, 10000);
        for (pid_t pid : ProcessesOf(exe_)) ::kill(pid, SIGKILL);
    }

private:
    std::string exe_;
};

TEST(DesktopOpen, AnHtmlFileOpenedByTheDesktopIsShownByOurProgram) {
    if (!HaveProgram("gio")) GTEST_SKIP() << "gio is not installed";
    XdgSandbox xdg;
    // A program folder with blanks in its path, holding the real program.
    TempFolder root;
    std::string programFolder = root.File("My Programs/Orvalis Browser");
    std::filesystem::create_directories(programFolder);
    std::filesystem::copy_file(std::string(ORVALIS_PROGRAM_DIR) + "/Orvalis", programFolder + "/Orvalis");
    ::chmod((programFolder + "/Orvalis").c_str(), 0755);
    StandInHost host(programFolder);
    host.Window().show();

    auto form = std::make_unique<options::frmSetings>(host);
    form->show();
    RunUntil([&] { return form->get_mapped(); });
    form->chkHTML.clicked();
    form->CmdOK.clicked();
    ASSERT_FALSE(form->get_visible());
    form.reset();

    // The desktop's default for text/html is now our entry.
    CommandResult mime = RunCommand({"gio", "mime", "text/html"});
    std::string firstLine = mime.out.substr(0, mime.out.find('\n'));
    EXPECT_NE(firstLine.find(kEntryId), std::string::npos) << mime.out << mime.err;

    LoopbackHttpServer server;
    server.Serve("/shown.png", HttpResource::Of("image/png", ""));
    TempFolder docs;
    std::filesystem::create_directories(docs.File("my pages"));
    std::string page = docs.File("my pages/page one.html");
    {
        std::ofstream(page, std::ios::binary)
            << "<!DOCTYPE html><html><head><title>Opened</title></head><body><p>Opened by the desktop</p>"
               "<img src=\"" << server.Url("/shown.png") << "\"></body></html>";
    }

    StartedProgram started(programFolder + "/Orvalis");
    CommandResult open = RunCommand({"gio", "open", page});
    EXPECT_EQ(open.exitStatus, 0) << open.out << open.err;
    auto shown = [&] {
        for (const auto& r : server.Requests())
            if (r.find("/shown.png") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(RunUntil(shown, 60000)) << "the page was not shown";
    EXPECT_FALSE(ProcessesOf(programFolder + "/Orvalis").empty()) << "our program is not the one that opened it";
}

}  // namespace
}  // namespace orvalis::testing
