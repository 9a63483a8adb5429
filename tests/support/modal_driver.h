#pragma once
// Driving modal windows: a modal window's showing call returns only when it has closed, so a
// test says beforehand what to do once a window of a given class is on the screen. The steps
// run from inside the modal window's own loop, in order, each once.
#include <glibmm/main.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>

#include <deque>
#include <functional>
#include <string>

#include "support/main_loop_wait.h"

namespace orvalis::testing {

// The shown toplevel window of class W, or nullptr.
template <class W>
W* ShownWindow() {
    for (Gtk::Window* top : Gtk::Window::list_toplevels())
        if (auto* w = dynamic_cast<W*>(top); w && w->get_mapped()) return w;
    return nullptr;
}

// The shown file chooser once it has its folder filled in (the engine sets it after showing
// it), or nullptr.
inline Gtk::FileChooserDialog* ReadyFileChooser() {
    auto* chooser = ShownWindow<Gtk::FileChooserDialog>();
    return chooser && !chooser->get_current_folder().empty() ? chooser : nullptr;
}

class ModalDriver {
public:
    ModalDriver() {
        poll_ = Glib::signal_timeout().connect([this] { Step(); return true; }, 10);
    }
    ~ModalDriver() { poll_.disconnect(); }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Once a window of class W is shown (and the steps before have run): `action` on it.
    template <class W>
    ModalDriver& When(std::function<void(W&)> action) {
        steps_.push_back([this, action](bool& done) {
            W* w = ShownWindow<W>();
            if (!w) return;
            done = true;
            RunApart([action, w] { action(*w); });
        });
        return *this;
    }
    // Once `ready` holds: `action`.
    ModalDriver& WhenTrue(std::function<bool()> ready, std::function<void()> action) {
        steps_.push_back([this, ready, action](bool& done) {
            if (!ready()) return;
            done = true;
            RunApart(action);
        });
        return *this;
    }

    bool Done() const { return steps_.empty() && pending_ == 0; }
    // Runs the main loop until every step has run.
    bool Finish(int timeoutMs = 20000) {
        return RunUntil([this] { return Done(); }, timeoutMs);
    }

private:
    // An action runs from a source of its own: GLib does not run a source again while its
    // callback is running, so a modal window opened by the action would otherwise stop the
    // polling for the steps that are to run inside it.
    void RunApart(std::function<void()> action) {
        ++pending_;
        Glib::signal_idle().connect_once([this, action] {
            action();
            --pending_;
        });
    }

    void Step() {
        if (steps_.empty()) return;
        // Taken off first: a step may open a modal window, and the steps after it then run
        // inside that window's loop.
        auto step = steps_.front();
        steps_.pop_front();
        bool done = false;
        step(done);
        if (!done) steps_.push_front(step);
    }

    std::deque<std::function<void(bool&)>> steps_;
    int pending_ = 0;
    sigc::connection poll_;
};

}  // namespace orvalis::testing
