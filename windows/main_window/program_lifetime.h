#pragma once
// The process lives while at least one of its windows is shown. Each top-level window of the
// program joins the running application; when the last one is hidden the main loop ends, so a
// closed main window neither keeps the process alive behind no visible window nor ends a
// companion window that outlives it.
namespace Gtk {
class Window;
}

namespace orvalis::main_window {

// No effect when no application is running (a window built by a test).
void JoinProgram(Gtk::Window& window);

}  // namespace orvalis::main_window
