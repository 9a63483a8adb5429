#pragma once
// Waiting for a widget to be drawn, so that a click through the display or a screenshot meets
// what the widget shows.
#include <gtkmm/widget.h>

#include "support/main_loop_wait.h"

namespace orvalis::testing {

// Waits until `widget` has been drawn anew (a frame painted after this call). False when no
// frame came within `timeoutMs`.
inline bool WaitUntilDrawn(Gtk::Widget& widget, int timeoutMs = 10000) {
    bool drawn = false;
    sigc::connection painted = widget.signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
    }, true);
    widget.queue_draw();
    const bool ok = RunUntil([&] { return drawn; }, timeoutMs);
    painted.disconnect();
    return ok;
}

}  // namespace orvalis::testing
