// The main window's settings files under faults: CfgIE.ini in a read-only or full folder (the
// previous file kept whole, the warning at shutdown), Moja.ini written into the same (the
// previous file kept whole, the error to the caller), settings files that are symbolic links
// to files elsewhere (written through the link, the link kept), and settings files of 100 MB
// or of binary garbage (start-up finishes and nothing crashes).
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "hardening/absurd_files.h"
#include "hardening/faulty_disk.h"
#include "core/settings/line_file.h"
#include "core/settings/settings_files.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/main_loop_wait.h"
#include "tests/support/stand_in_browser.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

constexpr char kMoja[] = "http://my.example/\r\nFalse\r\n 1 \r\n";
constexpr char kExtensions[] = "zip,rar\r\nexe\r\n";
constexpr char kHistory[] = "A\r\nB\r\nC\r\n";

// The main window over a given program folder, with a stand-in browser control.
struct Window {
    explicit Window(const std::string& folder) {
        auto stand = std::make_unique<StandInBrowser>();
        window = std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder, ""}, std::move(stand));
    }
    ~Window() {
        window.reset();
        DrainMainLoop();
    }
    void Show() {
        window->show();
        RunUntil([&] { return window->get_mapped(); });
        DrainMainLoop();
    }
    // Closes the window by its close box, answering the warning if one comes, and gives the
    // warning's title and text ("" when none came).
    std::pair<std::string, std::string> Close() {
        if (!window->get_realized()) Show();
        std::pair<std::string, std::string> warning;
        auto answer = Glib::signal_timeout().connect([&] {
            for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                auto* box = dynamic_cast<Gtk::MessageDialog*>(top);
                if (!box || !box->get_mapped()) continue;
                warning = {box->get_title(), box->property_text().get_value()};
                box->response(Gtk::RESPONSE_OK);
                return false;
            }
            return true;
        }, 20);
        window->close();
        EXPECT_TRUE(RunUntil([&] { return !window->get_visible(); }));
        answer.disconnect();
        return warning;
    }
    std::vector<std::string> History() const { return window->History().Entries(); }
    std::unique_ptr<main_window::MainWindow> window;
};

// No new file of a failed write is left behind: only the files that were there before.
bool NoNewFileLeft(const TempFolder& folder, const std::string& name) {
    for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
        if (e.path().filename().string().rfind("." + name + ".", 0) == 0 || e.path().filename() == name + ".new") return false;
    return true;
}

void WriteSettings(const std::string& folder) {
    WriteFile(folder + "/Moja.ini", kMoja);
    WriteFile(folder + "/Extenzije.ini", kExtensions);
    WriteFile(folder + "/CfgIE.ini", kHistory);
}

TEST(HistoryFault, ReadOnlyFolderKeepsTheFileAndWarns) {
    TempFolder folder;
    WriteSettings(folder.Path());
    Window w(folder.Path());
    EXPECT_EQ(w.History(), (std::vector<std::string>{"C", "B", "A"}));
    w.Show();
    std::pair<std::string, std::string> warning;
    {
        ReadOnlyAccess readOnly(folder.Path());
        warning = w.Close();
    }
    EXPECT_EQ(warning, (std::pair<std::string, std::string>{"70", "Permission denied"}));
    EXPECT_EQ(folder.Read("CfgIE.ini"), kHistory);
    EXPECT_TRUE(NoNewFileLeft(folder, "CfgIE.ini"));
}

TEST(HistoryFault, FullFolderKeepsTheFileAndWarns) {
    FullFolder disk(64 * 1024);
    WriteSettings(disk.Path());
    Window w(disk.Path());
    w.Show();
    disk.Fill();
    const auto warning = w.Close();
    disk.EndLimit();
    SCOPED_TRACE(disk.How());
    EXPECT_EQ(warning, (std::pair<std::string, std::string>{"61", "Disk full"}));
    EXPECT_EQ(disk.Folder().Read("CfgIE.ini"), kHistory);
    EXPECT_TRUE(NoNewFileLeft(disk.Folder(), "CfgIE.ini"));
}

TEST(MojaFault, ReadOnlyOrFullFolderKeepsTheFileAndReportsTheError) {
    {
        TempFolder folder;
        WriteFile(folder.File("Moja.ini"), kMoja);
        ReadOnlyAccess readOnly(folder.Path());
        try {
            settings::WriteMoja(folder.Path(), "http://new/", true, false);
            ADD_FAILURE() << "writing into a read-only folder succeeded";
        } catch (const settings::FileError& e) {
            EXPECT_EQ(e.Number(), settings::kPermissionDenied);
        }
        EXPECT_EQ(folder.Read("Moja.ini"), kMoja);
    }
    {
        FullFolder disk(64 * 1024);
        WriteFile(disk.Folder().File("Moja.ini"), kMoja);
        disk.Fill();
        int number = 0;
        try {
            settings::WriteMoja(disk.Path(), "http://new/", true, false);
        } catch (const settings::FileError& e) {
            number = e.Number();
        }
        disk.EndLimit();
        EXPECT_EQ(number, settings::kDiskFull) << disk.How();
        EXPECT_EQ(disk.Folder().Read("Moja.ini"), kMoja);
        EXPECT_TRUE(NoNewFileLeft(disk.Folder(), "Moja.ini"));
    }
}

TEST(SymbolicLinks, SettingsAreWrittenThroughTheLinkAndTheLinkStays) {
    TempFolder program, elsewhere;
    WriteFile(elsewhere.File("history.txt"), kHistory);
    WriteFile(elsewhere.File("moja.txt"), kMoja);
    ::chmod(elsewhere.File("moja.txt").c_str(), 0600);
    WriteFile(program.File("Extenzije.ini"), kExtensions);
    std::filesystem::create_symlink(elsewhere.File("history.txt"), program.File("CfgIE.ini"));
    // A relative link, through a second link, as a user's dotfile setup may have it.
    std::filesystem::create_symlink("moja.txt", elsewhere.File("moja-link.txt"));
    std::filesystem::create_symlink(elsewhere.File("moja-link.txt"), program.File("Moja.ini"));

    Window w(program.Path());
    EXPECT_EQ(w.History(), (std::vector<std::string>{"C", "B", "A"}));  // read through the link
    EXPECT_EQ(w.Close().first, "");
    settings::WriteMoja(program.Path(), "http://new/", true, false);

    EXPECT_TRUE(std::filesystem::is_symlink(program.File("CfgIE.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(program.File("Moja.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere.File("moja-link.txt")));
    EXPECT_EQ(ReadFile(elsewhere.File("history.txt")), "C\r\nB\r\nA\r\n");
    EXPECT_EQ(ReadFile(elsewhere.File("moja.txt")), "http://new/\r\nTrue\r\n 0 \r\n");
    struct stat st {};
    ASSERT_EQ(::stat(elsewhere.File("moja.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file behind the link keeps its permissions";

    // A link whose file does not exist yet: the write creates that file, the link stays.
    std::filesystem::remove(elsewhere.File("history.txt"));
    Window again(program.Path());
    EXPECT_EQ(again.Close().first, "");
    EXPECT_TRUE(std::filesystem::is_symlink(program.File("CfgIE.ini")));
    EXPECT_TRUE(std::filesystem::exists(elsewhere.File("history.txt")));
}

// Start-up over settings files that are far too big or not text at all: it finishes, the
// window shows, the history holds at most the list's 32,767 entries, and shutdown writes back
// only what the list holds (never a line that is no address).
struct Absurd {
    const char* name;
    std::function<std::string()> moja, extensions, history;
    long entries = -1;  // the history's size after start-up, where it is known (-1: any up to the limit)
};

void PrintTo(const Absurd& a, std::ostream* out) { *out << a.name; }

class AbsurdSettings : public ::testing::TestWithParam<Absurd> {};

TEST_P(AbsurdSettings, StartUpFinishesAndNothingCrashes) {
    const Absurd& a = GetParam();
    TempFolder folder;
    WriteFile(folder.File("Moja.ini"), a.moja());
    WriteFile(folder.File("Extenzije.ini"), a.extensions());
    WriteFile(folder.File("CfgIE.ini"), a.history());
    const auto before = std::chrono::steady_clock::now();
    const double cpuBefore = ProcessCpuSeconds();
    Window w(folder.Path());
    w.Show();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    // The figures go to the output (the soak and start-up benchmarks measure speed); the test
    // itself asks only that start-up finishes with a usable window.
    std::printf("%s: start-up to a shown window %.2f s wall, %.2f s processor, %zu history entries\n", a.name,
                seconds, cpu, w.History().size());
    RecordProperty("startup_seconds", std::to_string(seconds));
    RecordProperty("startup_cpu_seconds", std::to_string(cpu));
    EXPECT_LE(w.History().size(), 32767u);
    if (a.entries >= 0) EXPECT_EQ(static_cast<long>(w.History().size()), a.entries);
    const std::size_t kept = w.History().size();
    w.Close();
    const std::string written = folder.Read("CfgIE.ini");
    if (a.entries >= 0) EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')), kept);
    // Written back: at most the list's entries, none longer than an address can be (a line
    // read as Windows-1252 may take up to three bytes a character in UTF-8).
    std::size_t lines = 0, longest = 0;
    for (std::size_t at = 0; at < written.size(); ++lines) {
        const std::size_t end = std::min(written.find("\r\n", at), written.size());
        longest = std::max(longest, end - at);
        at = end + 2;
    }
    EXPECT_LE(lines, 32767u);
    EXPECT_LE(longest, 3 * settings::kLongestLine);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AbsurdSettings,
    ::testing::Values(
        Absurd{"HistoryOf100MBOfLines", [] { return std::string(kMoja); }, [] { return std::string(kExtensions); },
               [] { return ManyLines(k100MB); }, 32767},
        // One line of 100 MB is no address: left out, and not written back at shutdown.
        Absurd{"HistoryOneLineOf100MB", [] { return std::string(kMoja); }, [] { return std::string(kExtensions); },
               [] { return std::string(k100MB, 'a'); }, 0},
        Absurd{"MojaAndExtensionsOf100MB", [] { return std::string(k100MB, '7'); },
               [] { return std::string(k100MB, ','); }, [] { return std::string(kHistory); }},
        Absurd{"BinaryGarbageEverywhere", [] { return Garbage(1 << 20, 1); }, [] { return Garbage(1 << 20, 2); },
               [] { return Garbage(1 << 20, 3); }},
        Absurd{"GarbageHistoryBehindGoodSettings", [] { return std::string(kMoja); },
               [] { return std::string(kExtensions); }, [] { return Garbage(8 << 20, 4); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvalis::testing
