/*
 * Prints a throttled progress line whose speed is the average since Start, not the current rate.
 */
#include "tools/orvalis-get/progress_line.h"

#include <cinttypes>
#include <cstdio>

namespace orvalis::engine::tools {

namespace {
constexpr gint64 kProgressIntervalUs = 250000;
}

void ProgressLine::Show(int64_t received, int64_t length, int64_t realReceived, bool last) {
    const gint64 now = g_get_monotonic_time();
    if (!last && now - lastShown_ < kProgressIntervalUs) return;
    lastShown_ = now;
    const double seconds = static_cast<double>(now - start_) / 1e6;
    // 512000 bytes in 2 s give 250.0 KiB/s; no elapsed time gives 0.
    const double speed = seconds > 0 ? static_cast<double>(realReceived) / seconds / 1024.0 : 0;
    // The carriage return overwrites the previous line; the trailing spaces cover leftovers of a
    // slightly longer one.
    if (length >= 0)
        std::fprintf(stderr, "\r%" PRId64 " / %" PRId64 " bytes, %.1f KiB/s   ", received, length, speed);
    else
        std::fprintf(stderr, "\r%" PRId64 " bytes, %.1f KiB/s   ", received, speed);
}

}  // namespace orvalis::engine::tools
