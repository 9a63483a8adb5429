#include "core/numeric_value.h"

#include <cmath>

namespace orvalis::core {

namespace {
bool Skipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

double NumericValue(std::string_view text) {
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && Skipped(text[i])) ++i;
    };
    skip();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits are gathered into one mantissa and a power of ten, then scaled once, so "0.1"
    // and "1.0" come out as the nearest doubles rather than as sums of rounded parts.
    long double mantissa = 0;
    long exponent = 0;
    bool inFraction = false;
    for (;; ++i) {
        skip();
        if (i >= text.size()) break;
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (mantissa < 1e30L) {
                mantissa = mantissa * 10 + (c - '0');
                if (inFraction) --exponent;
            } else if (!inFraction) {
                ++exponent;  // more digits than a double can hold: keep the magnitude
            }
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    long double value = mantissa * std::pow(10.0L, static_cast<long double>(exponent));
    if (value > 1.7e308L) value = 1.7e308L;
    return static_cast<double>(negative ? -value : value);
}

}  // namespace orvalis::core
