// The process ends with its last shown window: a closed main window neither keeps it alive
// nor ends a companion window that outlives it.
#include <gtest/gtest.h>
#include <gtkmm/application.h>

#include "windows/main_window/main_window.h"
#include "windows/main_window/program_lifetime.h"
#include "tests/support/stand_in_browser.h"
#include "support/temp_folder.h"

namespace orvalis::testing {
namespace {

TEST(ProgramLifetime, MainWindowClosedFirstTheCompanionKeepsTheProgramUntilItCloses) {
    TempFolder folder;
    auto app = Gtk::Application::create(Glib::ustring(), Gio::APPLICATION_NON_UNIQUE);
    std::unique_ptr<main_window::MainWindow> main;
    std::unique_ptr<Gtk::Window> companion;  // stands for the download manager window
    std::vector<std::string> seen;
    bool timedOut = false;
    app->signal_activate().connect([&] {
        main = std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder.Path(), ""},
                                                 std::make_unique<StandInBrowser>());
        companion = std::make_unique<Gtk::Window>();
        main_window::JoinProgram(*main);
        main_window::JoinProgram(*companion);
        main->show();
        companion->show();
        Glib::signal_idle().connect_once([&] { main->close(); });
        Glib::signal_timeout().connect([&] {
            if (main->get_visible()) return true;
            seen.push_back("main closed; history " + std::string(folder.Exists("CfgIE.ini") ? "written" : "missing"));
            seen.push_back("windows left " + std::to_string(app->get_windows().size()));
            seen.push_back(std::string("companion ") + (companion->get_visible() ? "shown" : "gone"));
            // The companion still reads the main window's voice channel.
            main->speechText_.set_text("x");
            companion->hide();
            return false;
        }, 20);
        Glib::signal_timeout().connect_once([&] {
            timedOut = true;
            app->quit();
        }, 20000);
    });
    char name[] = "program_lifetime_tests";
    char* argv[] = {name, nullptr};
    int status = app->run(1, argv);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(seen, (std::vector<std::string>{"main closed; history written", "windows left 1", "companion shown"}));
    main.reset();
}

}  // namespace
}  // namespace orvalis::testing
