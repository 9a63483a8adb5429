// A run of the program as main() runs it (the application, the main window joined to it),
// with a stand-in recogniser that hears "exit" once voice commands are on, and one companion
// window whose closing step leaves a file behind. Exits with the application's status; 3 when
// the program did not end by itself.
#include <gtkmm/application.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "windows/main_window/main_window.h"
#include "windows/main_window/program_lifetime.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/stand_in_recognizer.h"

int main(int argc, char** argv) {
    using namespace orvalis;
    if (argc != 2) return 2;
    std::string folder = argv[1];
    auto app = Gtk::Application::create(Glib::ustring(), Gio::APPLICATION_NON_UNIQUE);
    testing::StandInRecognizer::Log log;
    std::unique_ptr<main_window::MainWindow> window;
    std::unique_ptr<Gtk::Window> companion;
    app->signal_activate().connect([&] {
        window = std::make_unique<main_window::MainWindow>(
            main_window::StartupContext{.programFolder = folder, .makeRecognizer = testing::StandInRecognizer::Factory(log)},
            std::make_unique<testing::StandInBrowser>());
        companion = std::make_unique<Gtk::Window>();
        companion->signal_delete_event().connect([&](GdkEventAny*) {
            std::ofstream(folder + "/companion-closed") << "closed\n";
            return false;
        }, false);
        main_window::JoinProgram(*window);
        main_window::JoinProgram(*companion);
        window->show();
        companion->show();
        Glib::signal_timeout().connect_once([&] {
            window->voiceStartButton_.clicked();
            log.live->Hear("exit");
        }, 200);
        Glib::signal_timeout().connect_once([] { std::_Exit(3); }, 30000);
    });
    char* name[] = {argv[0], nullptr};
    int status = app->run(1, name);
    window.reset();
    return status;
}
