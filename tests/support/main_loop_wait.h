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

// As RunUntil, for a condition that is costly to look at (a screenshot of the window): it is
// looked at no more often than every `everyMs`, so between looks the loop serves the engine,
// whose frames come in many small messages. Looking after every message starves the engine
// of a slow process (the sanitizer build) so badly that a grown page is never drawn.
inline bool RunUntilLookingEvery(int everyMs, const std::function<bool()>& done, int timeoutMs = 20000) {
    gint64 next = 0;
    return RunUntil([&] {
        if (g_get_monotonic_time() < next) return false;
        bool ok = done();
        next = g_get_monotonic_time() + static_cast<gint64>(everyMs) * 1000;
        return ok;
    }, timeoutMs);
}

// Runs everything that is ready now, without waiting.
inline void DrainMainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace orvalis::testing
