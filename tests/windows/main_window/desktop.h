#pragma once
// The desktop around the window under test: a real window manager on the test display (so
// maximise and restore are done as a user's desktop does them), real input through the X test
// extension (xdotool), and what the screen shows.
#include <gdk/gdk.h>
#include <cstdlib>
#include <glib.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/main_loop_wait.h"

namespace orvalis::testing {

inline bool HaveProgram(const char* name) {
    gchar* path = g_find_program_in_path(name);
    bool found = path != nullptr;
    g_free(path);
    return found;
}

// Runs a program to its end; its output, or empty when it failed.
inline std::string RunProgram(const std::vector<std::string>& argv) {
    std::vector<gchar*> args;
    for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
    args.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    bool ok = g_spawn_sync(nullptr, args.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                           nullptr, &out, nullptr, &status, nullptr);
    std::string text = out ? out : "";
    g_free(out);
    return ok && g_spawn_check_wait_status(status, nullptr) ? text : std::string();
}

// Real input: xdotool through the X test extension, then the events are handled.
inline void Xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunProgram(argv);
    gdk_display_sync(gdk_display_get_default());
    DrainMainLoop();
}

// The screen place of the point (x, y) of `widget`.
inline void ScreenPoint(Gtk::Widget& widget, int x, int y, int& rootX, int& rootY) {
    auto* top = widget.get_toplevel();
    int wx = 0, wy = 0;
    widget.translate_coordinates(*top, x, y, wx, wy);
    int ox = 0, oy = 0;
    top->get_window()->get_origin(ox, oy);
    rootX = ox + wx;
    rootY = oy + wy;
}

// A click of the left button at (x, y) of `widget`, as the pointer gives it.
inline void Click(Gtk::Widget& widget, int x, int y) {
    int rx = 0, ry = 0;
    ScreenPoint(widget, x, y, rx, ry);
    // The pointer arrives from a pixel away, so the widget sees it come.
    Xdo({"mousemove", "--sync", std::to_string(rx + 1), std::to_string(ry + 1)});
    Xdo({"mousemove", "--sync", std::to_string(rx), std::to_string(ry)});
    Xdo({"click", "1"});
}

// True once the X server shows `window` where the window manager placed it. The toolkit's own
// "mapped" comes at once with show(); under a window manager the window is reparented, placed
// and only then mapped, and a point read before that lies where the window no longer is.
inline bool OnScreen(Gtk::Window& window) {
    return window.get_mapped() && window.get_window() &&
           !(window.get_window()->get_state() & Gdk::WINDOW_STATE_WITHDRAWN);
}

// The window stands centred on `parent` (within `slack` pixels), as a window placed on its
// parent does once the window manager has framed and placed it: until then it may still be
// moved, and a point read from it would miss.
inline bool CentredOn(Gtk::Window& window, Gtk::Window& parent, int slack = 40) {
    if (!window.get_window() || !parent.get_window()) return false;
    int ax = 0, ay = 0, px = 0, py = 0;
    window.get_window()->get_origin(ax, ay);
    parent.get_window()->get_origin(px, py);
    const int dx = (ax + window.get_allocated_width() / 2) - (px + parent.get_allocated_width() / 2);
    const int dy = (ay + window.get_allocated_height() / 2) - (py + parent.get_allocated_height() / 2);
    return std::abs(dx) <= slack && std::abs(dy) <= slack;
}

// A window manager on the test display for as long as this object lives: openbox, which keeps
// the window frames and maximises as desktops do. Usable() is false when none could be started
// (openbox missing, or another one already runs: then that one is used).
class WindowManager {
public:
    WindowManager() {
        if (Running()) {
            usable_ = true;
            return;
        }
        if (!HaveProgram("openbox")) return;
        gchar* argv[] = {const_cast<gchar*>("openbox"), const_cast<gchar*>("--sm-disable"), nullptr};
        if (!g_spawn_async(nullptr, argv, nullptr,
                           GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                       G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &pid_, nullptr))
            return;
        usable_ = RunUntil([&] { return Running(); }, 10000);
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            g_spawn_close_pid(pid_);
        }
    }
    bool Usable() const { return usable_; }

    // True when a window manager has announced itself on the root window and is still there:
    // one that has ended leaves its announcement on the root window, naming a window that is
    // gone.
    static bool Running() {
        std::string out = RunProgram({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        auto at = out.find("window id # ");
        if (at == std::string::npos) return false;
        std::string id = out.substr(at + 12);
        id = id.substr(0, id.find_first_of(" \n,"));
        return !RunProgram({"xprop", "-id", id, "_NET_SUPPORTING_WM_CHECK"}).empty();
    }

private:
    GPid pid_ = 0;
    bool usable_ = false;
};

// What the screen shows of `window`'s client area: a picture as large as the client area.
inline Glib::RefPtr<Gdk::Pixbuf> ClientAreaOnScreen(Gtk::Window& window) {
    gdk_display_sync(gdk_display_get_default());
    int ox = 0, oy = 0;
    window.get_window()->get_origin(ox, oy);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), ox, oy, window.get_allocated_width(),
                                                 window.get_allocated_height());
    return Glib::wrap(shot);
}

}  // namespace orvalis::testing
