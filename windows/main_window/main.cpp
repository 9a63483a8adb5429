// The program: the main window, shown, and the main loop until the last window has closed.
#include <gtkmm/application.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "web/accessibility_bus.h"
#include "web/session_bus.h"
#include "web/socket_folder.h"
#include "core/program_folder.h"
#include "core/settings_folder.h"
#include "web/web_engine.h"
#include "web/web_sandbox.h"
#include "web/webkit_browser.h"
#include "windows/main_window/command_line.h"
#include "windows/main_window/download_notice.h"
#include "windows/main_window/main_window.h"
#include "windows/main_window/startup_notice.h"
#include "windows/main_window/program_lifetime.h"

namespace {

constexpr char kUsage[] =
    "Usage: orvalis [ADDRESS]\n"
    "A desktop web browser. Opens ADDRESS (a web address, a file path or a file:// address),\n"
    "or the start page when none is given. The whole command line is the address, blanks\n"
    "included; an address in double quotes loses its first and last character.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Settings files are kept in the program folder when it is writable, else in\n"
    "$XDG_DATA_HOME/orvalis/ (~/.local/share/orvalis/).\n";

// The only options, and only as the whole command line: anything else is an address. The exit
// status when the command line was one of them.
std::optional<int> AnswerOption(int argc, char** argv) {
    if (argc != 2) return std::nullopt;
    if (std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::string_view(argv[1]) == "--version") {
        std::printf("Orvalis %s\n", ORVALIS_VERSION);
        return 0;
    }
    return std::nullopt;
}

// Before the toolkit starts: its bridge joins the accessibility bus when it loads, and the
// engine hands the bus into the page sandbox. The notice for the status panel when a bus is
// left out.
std::string LeaveOutBusesThatDoNotAnswer() {
    using namespace orvalis;
    std::string notice;
    // The session bus first: the accessibility bus's launcher is asked on it.
    if (std::string dead = web::ForgetSessionBusThatDoesNotAnswer(); !dead.empty()) {
        std::fprintf(stderr, "Orvalis: the session bus %s does not answer; starting without it\n", dead.c_str());
        notice = web::kNoSessionBusNotice;
    }
    if (web::AccessibilityBus bus = web::FindAccessibilityBus(); !bus.answers) {
        std::fprintf(stderr, "Orvalis: the accessibility bus %s (%s) does not answer; starting without it\n",
                     bus.address.c_str(), bus.source.c_str());
        notice = main_window::JoinNotices(notice, web::StartWithoutAccessibilityBridge());
    }
    return notice;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvalis;
    main_window::DeliverNotificationsToThisProcess();
    if (std::optional<int> status = AnswerOption(argc, argv)) return *status;
    // First: anything may ask GLib for its runtime folder, which it then keeps.
    if (web::RuntimeFolder sockets = web::KeepEngineSocketNamesShort(); !sockets.chosen.empty())
        std::fprintf(stderr, "Orvalis: the folder %s is too long for the web engine's sockets; using %s\n",
                     sockets.usual.c_str(), sockets.chosen.c_str());
    const std::string accessibilityNotice = LeaveOutBusesThatDoNotAnswer();
    // The sandbox's trial start runs while the toolkit starts up.
    web::SandboxProbe sandbox;
    // One process per start, each with its own window; the id names the desktop entry.
    auto app = main_window::CreateProgramApplication();
    std::string folder = core::ProgramFolder();
    main_window::StartupContext context{folder, main_window::JoinCommandLine(argc, argv), core::SettingsFolder(folder)};
    std::unique_ptr<main_window::MainWindow> window;
    app->signal_activate().connect([&] {
        // Before the first view: pages in the sandbox, cookies kept with the settings.
        context.startupNotice = main_window::JoinNotices(
            web::PrepareWebEngine(sandbox.Result(), context.settingsFolder).notice, accessibilityNotice);
        window = std::make_unique<main_window::MainWindow>(
            context, std::make_unique<web::WebKitBrowser>(context.programFolder));
        main_window::JoinProgram(*window);
        window->show();
        window->Browser().SetFocus();
    });
    // The arguments are the start page's address, not files for the application to open.
    char* name[] = {argv[0], nullptr};
    int status = app->run(1, name);
    window.reset();
    return status;
}
