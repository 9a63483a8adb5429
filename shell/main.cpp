// The program: the main window, shown, and the main loop until the last window has closed.
#include <gtkmm/application.h>

#include <memory>

#include "platform/program_folder.h"
#include "platform/webkit_browser.h"
#include "shell/command_line.h"
#include "shell/internet_e.h"
#include "shell/program_lifetime.h"

int main(int argc, char** argv) {
    using namespace orvalis;
    // No application id: one process per start, no bus name to register.
    auto app = Gtk::Application::create(Glib::ustring(), Gio::APPLICATION_NON_UNIQUE);
    shell::StartupContext context{platform::ProgramFolder(), shell::JoinCommandLine(argc, argv)};
    std::unique_ptr<shell::InternetE> window;
    app->signal_activate().connect([&] {
        window = std::make_unique<shell::InternetE>(
            context, std::make_unique<platform::WebKitBrowser>(context.programFolder));
        shell::JoinProgram(*window);
        window->show();
        window->Browser().SetFocus();
    });
    // The arguments are the start page's address, not files for the application to open.
    char* name[] = {argv[0], nullptr};
    int status = app->run(1, name);
    window.reset();
    return status;
}
