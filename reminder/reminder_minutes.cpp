/*
 * Turns the texts of two boxes into one 16-bit count of minutes, checking the range in double
 * before narrowing and naming the first box that fails.
 */
#include "reminder/reminder_minutes.h"

#include <cmath>
#include <limits>

#include "platform/numeric_value.h"

namespace orvalis::reminder {

namespace {

constexpr double kLow = std::numeric_limits<std::int16_t>::min();
constexpr double kHigh = std::numeric_limits<std::int16_t>::max();

bool Fits(double value, double low, double high) { return value >= low && value <= high; }

}  // namespace

ReminderSpan ReminderMinutes(std::string_view hoursText, std::string_view minutesText) {
    // Floor goes toward minus infinity, so -0.5 counts as -1.
    double hours = std::floor(platform::NumericValue(hoursText));
    double minutes = std::floor(platform::NumericValue(minutesText));
    // 60 times the hours is itself a 16-bit number.
    if (!Fits(hours * 60, kLow, kHigh)) return {std::nullopt, ReminderSpan::kHours};
    if (!Fits(minutes, kLow, kHigh)) return {std::nullopt, ReminderSpan::kMinutes};
    double total = minutes + hours * 60;
    // Parts that fit can still overflow together: 546 hours give 32,760, and 8 minutes more make
    // 32,768.
    if (!Fits(total, kLow, kHigh)) return {std::nullopt, ReminderSpan::kMinutes};
    return {static_cast<std::int16_t>(total), ReminderSpan::kNone};
}

}  // namespace orvalis::reminder
