// The download manager as the main window owns it: the switch, the Stop of the announced
// navigation, and a manager that outlives the closed main window and keeps the program alive.
#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <filesystem>

#include "windows/download_manager/download_manager_window.h"
#include "windows/main_window/main_window.h"
#include "windows/main_window/program_lifetime.h"
#include "support/http_server_fixture.h"
#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "tests/windows/download_manager/download_folder_env.h"
#include "tests/support/stand_in_browser.h"

ORVALIS_TEST_DOWNLOAD_FOLDER();

namespace orvalis::testing {
namespace {

struct MainWindowFiles {
    MainWindowFiles(bool downloaderOn) {
        folder.Write("Moja.ini", std::string("http://127.0.0.1/\r\nTrue\r\n") + (downloaderOn ? " 1 " : " 0 ") + "\r\n");
        folder.Write("Extenzije.ini", "bin,exe\r\n");
    }
    TempFolder folder;
};

int64_t SizeOf(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

TEST(DownloadManagerOwnership, TheSwitchDecidesAndAHandOffStopsTheNavigation) {
    Gtk::Main kit;
    for (bool on : {false, true}) {
        MainWindowFiles files(on);
        auto stand = std::make_unique<StandInBrowser>();
        StandInBrowser* browser = stand.get();
        main_window::MainWindow main(main_window::StartupContext{files.folder.Path(), ""}, std::move(stand));
        browser->calls.clear();
        browser->events->OnBeforeNavigate2("http://127.0.0.1:1/file.bin");
        EXPECT_EQ(main.OpenDownloadManager() != nullptr, on) << on;
        EXPECT_EQ(std::count(browser->calls.begin(), browser->calls.end(), "Stop"), on ? 1 : 0) << on;
        // A listed extension on an address the download engine refuses stays with the browser.
        if (auto* m = main.OpenDownloadManager()) m->close();
        DrainMainLoop();
        browser->calls.clear();
        browser->events->OnBeforeNavigate2("file:///tmp/file.bin");
        EXPECT_EQ(main.OpenDownloadManager(), nullptr);
        EXPECT_TRUE(browser->calls.empty());
    }
}

TEST(DownloadManagerOwnership, OutlivesTheClosedMainWindowAndEndsTheProgramWhenClosed) {
    HttpServerFixture server;
    MainWindowFiles files(true);
    auto app = Gtk::Application::create(Glib::ustring(), Gio::APPLICATION_NON_UNIQUE);
    std::unique_ptr<main_window::MainWindow> main;
    std::vector<std::string> seen;
    bool timedOut = false;
    app->signal_activate().connect([&] {
        auto stand = std::make_unique<StandInBrowser>();
        StandInBrowser* browser = stand.get();
        main = std::make_unique<main_window::MainWindow>(main_window::StartupContext{files.folder.Path(), ""}, std::move(stand));
        main_window::JoinProgram(*main);
        main->show();
        main->speechTimer_.SetEnabled(true);  // voice commands on: the manager arms its poller
        Glib::signal_idle().connect_once([&, browser] {
            browser->events->OnBeforeNavigate2(server.Url("/huge.bin"));
            download_manager::DownloadManagerWindow* m = main->OpenDownloadManager();
            if (!m) {
                app->quit();
                return;
            }
            // The manager has armed its poller; it keeps polling with the main window's off,
            // and no other poller takes the word first.
            main->speechTimer_.SetEnabled(false);
            m->downloadButton_.clicked();
            RunUntil([&] { return m->receivedKilobytes > 0; });
            main->close();
            RunUntil([&] { return !main->get_visible(); });
            seen.push_back(std::string("history ") + (files.folder.Exists("CfgIE.ini") ? "written" : "missing"));
            seen.push_back(std::string("manager ") + (m->get_visible() ? "shown" : "gone"));
            const double before = m->receivedKilobytes;
            RunUntil([&] { return m->receivedKilobytes > before + 1000; });
            seen.push_back(m->receivedKilobytes > before ? "still downloading" : "stalled");
            // The manager's poller reads the closed main window's voice channel.
            main->speechText_.set_text("Cancel");
        });
        Glib::signal_timeout().connect_once([&] {
            timedOut = true;
            app->quit();
        }, 60000);
    });
    char name[] = "downloader_lifetime_tests";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(app->run(1, argv), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(seen, (std::vector<std::string>{"history written", "manager shown", "still downloading"}));
    EXPECT_EQ(main->OpenDownloadManager(), nullptr);
    EXPECT_EQ(main->speechText_.get_text(), "");
    // The partial file stays, beside the name it is for.
    EXPECT_GT(SizeOf(Downloads().File("huge.bin.part")), 0);
    EXPECT_EQ(SizeOf(Downloads().File("huge.bin")), -1);
    main.reset();
    Downloads().Empty();
}

}  // namespace
}  // namespace orvalis::testing
