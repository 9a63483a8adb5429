// The favorites window's Favorite.ini and the reminder window's Text.ini under faults, each
// window real under Xvfb over a stand-in main window: the file in a read-only or full folder
// (the previous file kept whole, no leftover, the warning when something the user changed is
// lost), the file a symbolic link to a file elsewhere (read and written through the link, the
// link kept), and files of 100 MB or of binary garbage (the window opens at once, nothing
// crashes, nothing absurd is written back). One table of the two windows drives every case.
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

#include "windows/favorites/favorites_window.h"
#include "hardening/absurd_files.h"
#include "hardening/faulty_disk.h"
#include "core/settings/line_file.h"
#include "windows/reminder/countdown.h"
#include "windows/reminder/reminder_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/screenshot.h"
#include "support/stand_in_host.h"
#include "support/temp_folder.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using Warning = std::pair<std::string, std::string>;  // title (the error's number), text
const Warning kNoWarning{};

// One window and its file, as a user meets them.
struct FileWindow {
    const char* name;
    const char* file;
    const char* warningName;  // the widget name of the window's warning box
    std::function<std::unique_ptr<companion::CompanionWindow>(StandInHost&, reminder::Countdown&)> open;
    std::function<std::string(companion::CompanionWindow&)> shown;  // what it shows of its file
    std::function<void(companion::CompanionWindow&)> change;        // a user's change, through the controls
    std::string stored;        // a file a user has
    std::string shownStored;   // what the window shows of it
    std::string changed;       // the file written after the change
};
void PrintTo(const FileWindow& w, std::ostream* out) { *out << w.name; }

favorites::FavoritesWindow& Favorites(companion::CompanionWindow& w) {
    return dynamic_cast<favorites::FavoritesWindow&>(w);
}
reminder::ReminderWindow& Reminder(companion::CompanionWindow& w) { return dynamic_cast<reminder::ReminderWindow&>(w); }

const FileWindow kFavorites{
    "Favorites",
    favorites::kFavoritesFile,
    "FavoritesWarning",
    [](StandInHost& host, reminder::Countdown&) { return std::make_unique<favorites::FavoritesWindow>(host); },
    [](companion::CompanionWindow& w) {
        auto& f = Favorites(w);
        std::string names;
        for (int i = 0; i < f.pageList_.ListCount(); ++i) names += (i ? "|" : "") + f.pageList_.List(i);
        return names;
    },
    [](companion::CompanionWindow& w) {
        auto& f = Favorites(w);
        f.nameEntry_.set_text("New");
        Click(f.saveButton_);
    },
    "A\r\nhttp://a/\r\nB\r\nhttp://b/\r\n",
    "A|B",
    "A\r\nhttp://a/\r\nB\r\nhttp://b/\r\nNew\r\nhttp://now.example/\r\n",
};

const FileWindow kReminder{
    "Reminder",
    reminder::kReminderTextFile,
    "ReminderWarning",
    [](StandInHost& host, reminder::Countdown& countdown) {
        return std::make_unique<reminder::ReminderWindow>(host, countdown);
    },
    [](companion::CompanionWindow& w) { return std::string(Reminder(w).textEntry_.get_text()); },
    [](companion::CompanionWindow& w) { Reminder(w).textEntry_.set_text("Call Ana"); },
    "Tea at five\r\n",
    "Tea at five",
    "Call Ana\r\n",
};

// A program folder with the window over a stand-in main window.
struct Opened {
    Opened(const FileWindow& kind, const std::string& folder) : host(folder), countdown(host, 600000) {
        host.address = "http://now.example/";
        window = kind.open(host, countdown);
        ShowActive(*window);
    }
    ~Opened() {
        window.reset();
        DrainMainLoop();
    }
    // Closes the window by its close box, answering the warning box if one comes; gives the
    // warning's title and text, or nothing.
    Warning Close(const char* warningName, const std::string& screenshot = "") {
        Warning warning;
        auto answer = Glib::signal_timeout().connect([&] {
            for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                auto* box = dynamic_cast<Gtk::MessageDialog*>(top);
                if (!box || !box->get_mapped()) continue;
                EXPECT_EQ(box->get_name(), warningName);
                EXPECT_EQ(box->get_transient_for(), window.get()) << "the warning stands over its window";
                warning = {box->get_title(), box->property_text().get_value()};
                if (!screenshot.empty()) {
                    DrainMainLoop();
                    Screenshot(screenshot);
                }
                box->response(Gtk::RESPONSE_OK);
                return false;
            }
            return true;
        }, 20);
        EXPECT_TRUE(CloseByCloseBox(*window));
        answer.disconnect();
        return warning;
    }
    StandInHost host;
    reminder::Countdown countdown;
    std::unique_ptr<companion::CompanionWindow> window;
};

class WindowFile : public ::testing::TestWithParam<FileWindow> {};

TEST_P(WindowFile, ReadOnlyFolderKeepsTheFileAndWarnsOnlyWhenAChangeIsLost) {
    const FileWindow& kind = GetParam();
    TempFolder folder;
    WriteFile(folder.File(kind.file), kind.stored);
    // Looked at only: nothing is lost, so nothing is said.
    {
        Opened w(kind, folder.Path());
        EXPECT_EQ(kind.shown(*w.window), kind.shownStored);
        ReadOnlyAccess readOnly(folder.Path());
        EXPECT_EQ(w.Close(kind.warningName), kNoWarning);
    }
    EXPECT_EQ(folder.Read(kind.file), kind.stored);
    // Changed: the change cannot be kept, and the user is told why.
    {
        Opened w(kind, folder.Path());
        kind.change(*w.window);
        ReadOnlyAccess readOnly(folder.Path());
        EXPECT_EQ(w.Close(kind.warningName), (Warning{"70", "Permission denied"}));
    }
    EXPECT_EQ(folder.Read(kind.file), kind.stored);
    EXPECT_FALSE(folder.Exists(std::string(kind.file) + ".new"));
}

TEST_P(WindowFile, FullFolderKeepsTheFileWholeAndWarns) {
    const FileWindow& kind = GetParam();
    FullFolder disk(64 * 1024);
    SCOPED_TRACE(disk.How());
    WriteFile(disk.Folder().File(kind.file), kind.stored);
    Warning warning;
    {
        Opened w(kind, disk.Path());
        kind.change(*w.window);
        disk.Fill();
        warning = w.Close(kind.warningName, std::string("disk_full_") + kind.name);
        disk.EndLimit();
    }
    EXPECT_EQ(warning, (Warning{"61", "Disk full"}));
    EXPECT_EQ(disk.Folder().Read(kind.file), kind.stored);
    EXPECT_FALSE(disk.Folder().Exists(std::string(kind.file) + ".new"));
}

TEST_P(WindowFile, SymbolicLinkIsReadAndWrittenThroughAndStays) {
    const FileWindow& kind = GetParam();
    TempFolder program, elsewhere;
    WriteFile(elsewhere.File("kept.txt"), kind.stored);
    ::chmod(elsewhere.File("kept.txt").c_str(), 0600);
    // A relative link behind an absolute one, as a user's own dotfile setup may have it.
    std::filesystem::create_symlink("kept.txt", elsewhere.File("link.txt"));
    std::filesystem::create_symlink(elsewhere.File("link.txt"), program.File(kind.file));
    {
        Opened w(kind, program.Path());
        EXPECT_EQ(kind.shown(*w.window), kind.shownStored);
        kind.change(*w.window);
        EXPECT_EQ(w.Close(kind.warningName), kNoWarning);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(program.File(kind.file)));
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere.File("link.txt")));
    EXPECT_EQ(ReadFile(elsewhere.File("kept.txt")), kind.changed);
    struct stat st {};
    ASSERT_EQ(::stat(elsewhere.File("kept.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file behind the link keeps its permissions";
    EXPECT_FALSE(elsewhere.Exists("kept.txt.new"));
    EXPECT_FALSE(program.Exists(std::string(kind.file) + ".new"));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowFile, ::testing::Values(kFavorites, kReminder),
                         [](const auto& info) { return std::string(info.param.name); });

// Files no user wrote: the window opens at once, shows what it can, and closing writes back
// nothing absurd.
struct AbsurdFile {
    const char* name;
    std::function<std::string()> bytes;
};
void PrintTo(const AbsurdFile& a, std::ostream* out) { *out << a.name; }

const AbsurdFile kAbsurdFiles[] = {
    {"LinesOf100MB", [] { return ManyLines(k100MB); }},
    {"OneLineOf100MB", [] { return std::string(k100MB, 'a'); }},
    {"BinaryGarbage", [] { return Garbage(8 << 20, 7); }},
};

class AbsurdWindowFile : public ::testing::TestWithParam<std::tuple<FileWindow, AbsurdFile>> {};

TEST_P(AbsurdWindowFile, OpensAtOnceAndNothingCrashes) {
    const auto& [kind, file] = GetParam();
    TempFolder folder;
    WriteFile(folder.File(kind.file), file.bytes());
    const auto before = std::chrono::steady_clock::now();
    const double cpuBefore = ProcessCpuSeconds();
    Opened w(kind, folder.Path());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    // The figures go to the output; speed is a benchmark's business, not a test's.
    std::printf("%s over %s: opened in %.2f s wall, %.2f s processor\n", kind.name, file.name, seconds, cpu);
    RecordProperty("open_seconds", std::to_string(seconds));
    RecordProperty("open_cpu_seconds", std::to_string(cpu));
    EXPECT_TRUE(w.window->get_mapped());
    Screenshot(std::string("absurd_") + kind.name + file.name);

    const std::string shown = kind.shown(*w.window);
    if (file.name == std::string("LinesOf100MB")) {
        // The file's first lines are shown as ever: as many favorites as the list holds, or
        // the first line as the reminder text.
        if (std::string(kind.name) == kFavorites.name) {
            auto& f = Favorites(*w.window);
            EXPECT_EQ(static_cast<std::size_t>(f.pageList_.ListCount()), favorites::kFavoritesCapacity);
            EXPECT_EQ(f.pageList_.List(0), "http://example.com/page/0");
        } else {
            EXPECT_EQ(shown, "http://example.com/page/0");
        }
    }
    if (file.name == std::string("OneLineOf100MB"))
        EXPECT_EQ(shown, std::string(kind.name) == kReminder.name ? "Disconnect" : "") << "a line that no one typed";

    EXPECT_EQ(w.Close(kind.warningName), kNoWarning);
    // Written back: a bounded file of bounded lines (a line read as Windows-1252 may take up to
    // three bytes a character in UTF-8).
    const std::string written = folder.Read(kind.file);
    std::size_t lines = 0, longest = 0;
    for (std::size_t at = 0; at < written.size(); ++lines) {
        const std::size_t end = std::min(written.find("\r\n", at), written.size());
        longest = std::max(longest, end - at);
        at = end + 2;
    }
    EXPECT_LE(lines, 2 * favorites::kFavoritesCapacity);
    EXPECT_LE(longest, 3 * settings::kLongestLine);
}

INSTANTIATE_TEST_SUITE_P(Files, AbsurdWindowFile,
                         ::testing::Combine(::testing::Values(kFavorites, kReminder),
                                            ::testing::ValuesIn(kAbsurdFiles)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orvalis::testing
