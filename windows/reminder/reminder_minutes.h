#pragma once
// The span of a new reminder: the minutes box plus 60 times the hours box, each read as the
// numeric value of its text rounded down (1.9 counts 1, letters count 0, "1 5" counts 15),
// computed in 16 bits as the countdown stores it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvalis::reminder {

struct ReminderSpan {
    enum Box { kNone, kHours, kMinutes };
    std::optional<std::int16_t> minutes;  // empty when the numbers do not fit
    Box outOfRange = kNone;               // the box whose number does not fit
    Box notANumber = kNone;               // the box that holds text but no number
};

// Whether a box's text is a number as the span reads it: it begins with one (blanks aside), or
// is empty (nothing typed counts 0). "abc" is none, though its numeric value is 0.
bool IsNumberText(std::string_view text);

// A box with text but no number is named first (hours before minutes). Hours outside -546 to 546, minutes outside -32,768 to 32,767, or a total outside that range
// do not fit: the box at fault is named (the minutes box for a total that is too large).
ReminderSpan ReminderMinutes(std::string_view hoursText, std::string_view minutesText);

}  // namespace orvalis::reminder
