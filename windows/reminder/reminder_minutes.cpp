/*
 * Turns the texts of two boxes into one 16-bit count of minutes, or names the box at fault. Text
 * with no number at its start is refused first, then each part is range-checked before the sum.
 */
#include "windows/reminder/reminder_minutes.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/numeric_value.h"

namespace orvalis::reminder {

namespace {

constexpr double kLow = std::numeric_limits<std::int16_t>::min();
constexpr double kHigh = std::numeric_limits<std::int16_t>::max();

bool Fits(double value, double low, double high) { return value >= low && value <= high; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

// Only the start is tested: "-.5x" passes by its sign, point and digit, while "-" and "." fail.
bool IsNumberText(std::string_view text) {
    // The numeric value skips blanks wherever they stand; so does this.
    std::string kept;
    for (char c : text)
        if (!IsBlank(c)) kept.push_back(c);
    if (kept.empty()) return true;
    std::size_t i = (kept[0] == '+' || kept[0] == '-') ? 1 : 0;
    auto digit = [&](std::size_t at) { return at < kept.size() && kept[at] >= '0' && kept[at] <= '9'; };
    return digit(i) || (i < kept.size() && kept[i] == '.' && digit(i + 1));
}

ReminderSpan ReminderMinutes(std::string_view hoursText, std::string_view minutesText) {
    if (!IsNumberText(hoursText)) return {std::nullopt, ReminderSpan::kNone, ReminderSpan::kHours};
    if (!IsNumberText(minutesText)) return {std::nullopt, ReminderSpan::kNone, ReminderSpan::kMinutes};
    // Rounding goes down below zero too: -0.5 hours become -1, which is -60 minutes.
    double hours = std::floor(core::NumericValue(hoursText));
    double minutes = std::floor(core::NumericValue(minutesText));
    // 60 times the hours is itself a 16-bit number.
    if (!Fits(hours * 60, kLow, kHigh)) return {std::nullopt, ReminderSpan::kHours};
    if (!Fits(minutes, kLow, kHigh)) return {std::nullopt, ReminderSpan::kMinutes};
    double total = minutes + hours * 60;
    // 546 hours give 32,760, so 7 minutes more just fit and 8 do not. After this check the cast
    // cannot overflow.
    if (!Fits(total, kLow, kHigh)) return {std::nullopt, ReminderSpan::kMinutes};
    return {static_cast<std::int16_t>(total), ReminderSpan::kNone};
}

}  // namespace orvalis::reminder
