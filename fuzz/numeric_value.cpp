// The numeric value of a text, and the reply-header numbers read through it: any bytes give a
// finite value, blanks are ignored wherever they stand, and the conversions to the engine's
// integers stay defined (the fuzz build traps float-to-integer overflow).
#include <cmath>
#include <string>

#include "engine/reply_header.h"
#include "fuzz/fuzz_check.h"
#include "core/numeric_value.h"
#include "core/settings/settings_files.h"

using orvalis::core::NumericValue;

ORVALIS_FUZZ_TARGET {
    const std::string text(orvalis::fuzz::AsText(data, size));
    const double value = NumericValue(text);
    FUZZ_CHECK(std::isfinite(value));

    // Leading blanks, and blanks between any two characters, change nothing.
    FUZZ_CHECK(NumericValue(" \t\n" + text) == value);
    std::string spread;
    for (char c : text) {
        spread += c;
        spread += ' ';
    }
    FUZZ_CHECK(NumericValue(spread) == value);

    // A text that does not begin with a sign, a digit or a point (after blanks) has no number.
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos || std::string("+-.0123456789").find(text[first]) == std::string::npos)
        FUZZ_CHECK(value == 0);

    const int64_t length = orvalis::engine::ContentLengthOf(text);
    const double rounded = std::nearbyint(value);
    if (std::fabs(rounded) <= 9e18)
        FUZZ_CHECK(static_cast<double>(length) == rounded);
    else
        FUZZ_CHECK(length == (rounded > 0 ? 9000000000000000000LL : -9000000000000000000LL));
    orvalis::engine::StatusCodeOf("HTTP/1.0 " + text + " OK");
    orvalis::settings::MojaSelectsDownloader(text);
    return 0;
}
