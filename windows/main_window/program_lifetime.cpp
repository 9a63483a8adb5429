#include "windows/main_window/program_lifetime.h"

#include <gtkmm/application.h>
#include <gtkmm/window.h>

namespace orvalis::main_window {

void JoinProgram(Gtk::Window& window) {
    auto app = Glib::RefPtr<Gtk::Application>::cast_dynamic(Gio::Application::get_default());
    // gtkmm takes a window out of its application when the window is hidden, and the
    // application's run ends when no window is left.
    if (app) app->add_window(window);
}

}  // namespace orvalis::main_window
