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
#include "support/process_tree.h"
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
        std::string stat = ReadProcFile(entry.path().string() + "/stat");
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

// Ticks html in the options window of a program whose folder is `programFolder` (holding a
// copy of the real program) and presses OK.
void AssociateHtml(const std::string& programFolder) {
    std::filesystem::create_directories(programFolder);
    std::filesystem::copy_file(std::string(ORVALIS_PROGRAM_DIR) + "/Orvalis", programFolder + "/Orvalis",
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod((programFolder + "/Orvalis").c_str(), 0755);
    StandInHost host(programFolder);
    host.Window().show();
    options::OptionsWindow form(host);
    form.show();
    RunUntil([&] { return form.get_mapped(); });
    form.htmlBox_.clicked();
    form.okButton_.clicked();
    ASSERT_FALSE(form.get_visible());
}

TEST(DesktopOpen, AnHtmlFileOpenedByTheDesktopIsShownByOurProgram) {
    if (!HaveProgram("gio")) GTEST_SKIP() << "gio is not installed";
    XdgSandbox xdg;
    LoopbackHttpServer server;
    TempFolder root, docs;
    std::filesystem::create_directories(docs.File("my pages"));
    std::string page = docs.File("my pages/page one.html");

    struct Opener {
        std::vector<std::string> argv;
        std::string programFolder;
    };
    // As a file manager opens it (GIO), and as the desktop's generic shell-script opener does
    // (xdg-open, which cuts the Exec line at blanks), from program folders whose paths hold
    // blanks and quotes, and from a plain one.
    const Opener openers[] = {{{"gio", "open"}, root.File("My Programs/Orvalis Browser")},
                              {{"xdg-open"}, root.File("my \"own\" programs/it's Orvalis")},
                              {{"xdg-open"}, root.File("programs/orvalis")}};
    for (const auto& opener : openers) {
        const std::string& name = opener.argv[0];
        if (!HaveProgram(name)) continue;
        AssociateHtml(opener.programFolder);

        // The desktop's default for text/html is now our entry.
        CommandResult mime = RunCommand({"gio", "mime", "text/html"});
        std::string firstLine = mime.out.substr(0, mime.out.find('\n'));
        EXPECT_NE(firstLine.find(kEntryId), std::string::npos) << mime.out << mime.err;
        if (HaveProgram("xdg-mime")) {
            CommandResult query = RunCommand({"xdg-mime", "query", "default", "text/html"});
            EXPECT_EQ(query.out, std::string(kEntryId) + "\n") << opener.programFolder << query.err;
        }

        std::string path = "/shown.png?" + name + std::to_string(&opener - openers);
        {
            std::ofstream(page, std::ios::binary | std::ios::trunc)
                << "<!DOCTYPE html><html><head><title>Opened</title></head><body><p>Opened by the desktop</p>"
                   "<img src=\"" << server.Url(path) << "\"></body></html>";
        }
        StartedProgram started(opener.programFolder + "/Orvalis");
        std::vector<std::string> argv = opener.argv;
        argv.push_back(page);
        ASSERT_TRUE(StartCommand(argv)) << name;
        auto shown = [&] {
            for (const auto& r : server.Requests())
                if (r == path) return true;
            return false;
        };
        EXPECT_TRUE(RunUntil(shown, 60000)) << name << ": the page was not shown";
        EXPECT_FALSE(ProcessesOf(opener.programFolder + "/Orvalis").empty()) << name << ": not our program";
    }
}

}  // namespace
}  // namespace orvalis::testing
