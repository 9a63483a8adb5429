#pragma once
// Screenshots for a person to look at: with ORVALIS_SCREENSHOTS set to a folder, a test can
// photograph the whole display at a moment it chooses (ImageMagick's `import`). Without it
// nothing happens, so test runs leave no files behind.
#include <glib.h>

#include <string>

#include "support/main_loop_wait.h"

namespace orvalis::testing {

inline void Screenshot(const std::string& name) {
    const char* folder = g_getenv("ORVALIS_SCREENSHOTS");
    if (!folder || !*folder) return;
    // Let the windows draw themselves first.
    gint64 until = g_get_monotonic_time() + 400 * 1000;
    RunUntil([&] { return g_get_monotonic_time() >= until; });
    std::string path = std::string(folder) + "/" + name + ".png";
    const gchar* argv[] = {"import", "-window", "root", path.c_str(), nullptr};
    g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr);
}

}  // namespace orvalis::testing
