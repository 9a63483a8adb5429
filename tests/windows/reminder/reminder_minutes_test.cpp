// The span of a new reminder as the set-up window computes it from its two boxes.
#include <gtest/gtest.h>

#include "windows/reminder/reminder_minutes.h"

namespace orvalis::reminder {
namespace {

// Runs a table of typed hours and minutes through ReminderMinutes and compares the span with the
// expected one. Each box is rounded down by itself, then hours * 60 + minutes has to fit 16 bits
// with a sign, -32768 to 32767. If a box is wrong the span is empty, and either outOfRange or
// notANumber names the box. That last one defaults to kNone, so a row gives it only where text is
// no number.
struct Case {
    const char* hours;
    const char* minutes;
    std::optional<int> expected;
    ReminderSpan::Box atFault;
    ReminderSpan::Box notANumber = ReminderSpan::kNone;
};

// The limits follow from the sum: 546 * 60 = 32760, so 7 more minutes make 32767 and fit, while 8
// make 32768 and are blamed on the minutes. 547 * 60 = 32820 is too much already, so the hours are
// blamed. Text that is no number comes before range: "999999" with "abc" reports the minutes, not
// the hours.
TEST(ReminderMinutes, ReadRoundedDownIn16Bits) {
    const Case cases[] = {
        {"1", "30", 90, ReminderSpan::kNone},
        {"0", "90", 90, ReminderSpan::kNone},
        {"1.9", "0", 60, ReminderSpan::kNone},        // rounded down
        {"12abc", "5", 725, ReminderSpan::kNone},     // what follows the number is not read
        {"", "5", 5, ReminderSpan::kNone},            // nothing typed counts 0
        {" ", "-.5", -1, ReminderSpan::kNone},
        {"abc", "5", std::nullopt, ReminderSpan::kNone, ReminderSpan::kHours},  // text, no number
        {"1", "x1", std::nullopt, ReminderSpan::kNone, ReminderSpan::kMinutes},
        {"-", "5", std::nullopt, ReminderSpan::kNone, ReminderSpan::kHours},
        {".", "5", std::nullopt, ReminderSpan::kNone, ReminderSpan::kHours},
        {"abc", "x", std::nullopt, ReminderSpan::kNone, ReminderSpan::kHours},  // hours first
        {"999999", "abc", std::nullopt, ReminderSpan::kNone, ReminderSpan::kMinutes},
        {"0", "-5", -5, ReminderSpan::kNone},
        {"0", "-4.5", -5, ReminderSpan::kNone},       // down, not towards zero
        {"0", "1 5", 15, ReminderSpan::kNone},        // blanks inside are skipped
        {"0", "0", 0, ReminderSpan::kNone},
        {"546", "0", 32760, ReminderSpan::kNone},
        {"546", "7", 32767, ReminderSpan::kNone},
        {"-546", "-8", -32768, ReminderSpan::kNone},
        {"0", "32767", 32767, ReminderSpan::kNone},
        {"0", "-32768", -32768, ReminderSpan::kNone},
        {"547", "0", std::nullopt, ReminderSpan::kHours},
        {"-547", "0", std::nullopt, ReminderSpan::kHours},
        {"0", "32768", std::nullopt, ReminderSpan::kMinutes},
        {"0", "-32769", std::nullopt, ReminderSpan::kMinutes},
        {"546", "8", std::nullopt, ReminderSpan::kMinutes},   // the total is too large
        {"-546", "-9", std::nullopt, ReminderSpan::kMinutes},
        {"99999999999999999999", "0", std::nullopt, ReminderSpan::kHours},
        {"1", "32767", std::nullopt, ReminderSpan::kMinutes},
    };
    for (const Case& c : cases) {
        ReminderSpan span = ReminderMinutes(c.hours, c.minutes);
        if (c.expected) {
            // Stops the test here if there is no span, because the next line reads the value,
            // which an empty optional does not have.
            ASSERT_TRUE(span.minutes.has_value()) << c.hours << " h " << c.minutes << " m";
            EXPECT_EQ(*span.minutes, *c.expected) << c.hours << " h " << c.minutes << " m";
        } else {
            EXPECT_FALSE(span.minutes.has_value()) << c.hours << " h " << c.minutes << " m";
        }
        // Both faults are compared in every row, so a good span must also leave them at kNone, and
        // a bad one must name one kind of fault and not the other.
        EXPECT_EQ(span.outOfRange, c.atFault) << c.hours << " h " << c.minutes << " m";
        EXPECT_EQ(span.notANumber, c.notANumber) << c.hours << " h " << c.minutes << " m";
    }
}

}  // namespace
}  // namespace orvalis::reminder
