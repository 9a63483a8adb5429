/*
 * Turns the raw progress count into the panel's text, using integers throughout so that halves are
 * exact.
 */
#include "windows/main_window/progress_text.h"

namespace orvalis::main_window {

std::int64_t ProgressPercent(std::int32_t progress) {
    std::int64_t p = progress;
    std::int64_t q = p / 10000, r = p % 10000;  // r has the sign of p
    if (r < 0) {
        // Makes r non-negative: -15,000 gives q -1, r -5,000, then -2 and 5,000, a half that stays
        // at even -2.
        q -= 1;
        r += 10000;
    }
    if (r > 5000 || (r == 5000 && (q % 2 != 0))) ++q;
    return q;
}

std::string NumberWithSignPlace(std::int64_t n) { return (n < 0 ? "" : " ") + std::to_string(n); }

std::string OpeningText(const std::string& address, std::int64_t percent) {
    return kOpeningPrefix + address + " " + NumberWithSignPlace(percent) + "%";
}

}  // namespace orvalis::main_window
