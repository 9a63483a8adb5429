#pragma once
// Waiting for something the main loop will bring about (a browser event, a resize), with an
// upper bound, by running the loop until it has happened. No fixed sleeps.
#include <glib.h>

#include <functional>

namespace orvalis::testing {

// Runs the default main context until `done` is true or `timeoutMs` has passed; returns `done`.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    // A periodic wake-up so the condition is looked at even when no event arrives.
    guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = done();
    while (!ok && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        ok = done();
    }
    g_source_remove(tick);
    return ok;
}

// Runs everything that is ready now, without waiting.
inline void DrainMainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace orvalis::testing
