#pragma once
// The progress line on standard error: bytes, length when known, speed; a few times a second.
#include <glib.h>

#include <cstdint>

namespace orvalis::engine::tools {

class ProgressLine {
public:
    void Start() { start_ = g_get_monotonic_time(); }
    // `received`: the bytes the download holds; `realReceived`: those it fetched itself (what
    // the speed counts); `length` -1 when unknown. The `last` line is always shown.
    void Show(int64_t received, int64_t length, int64_t realReceived, bool last);

private:
    gint64 start_ = 0;
    gint64 lastShown_ = 0;
};

}  // namespace orvalis::engine::tools
