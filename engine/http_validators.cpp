/*
 * Reads Content-Range, ETag and date values with small cursor helpers: each parser trims its value
 * into a local string, then moves a string_view over it, taking off the front what has matched.
 * The order of the calls is therefore the grammar, and a mismatch ends that attempt with nothing.
 * IfRangeValidator picks a validator with the tag and date parsers; ContradictsValidator holds
 * another reply's fields against that text. Nothing is kept between calls, and only
 * IfRangeValidator reads the clock.
 */
#include "engine/http_validators.h"

#include <array>
#include <ctime>
#include <limits>

#include "engine/reply_header.h"

namespace orvalis::engine {

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, saturating; nothing for an empty text or any other character.
std::optional<int64_t> Digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        const int digit = c - '0';
        // The test runs before the multiplication, so nothing overflows: after 922337203685477580
        // a 7 still gives exactly the maximum, while an 8 saturates. Once there the value stays
        // there, but later characters are still checked to be digits.
        value = value > (kInt64Max - digit) / 10 ? kInt64Max : value * 10 + digit;
    }
    return value;
}

// Exactly `count` digits at the front of `text`, taken off it.
std::optional<int> TakeDigits(std::string_view& text, std::size_t count) {
    // A failure leaves the text as it was, since the prefix goes only after the last digit is
    // checked. The callers ask for at most four digits, so an int is wide enough.
    if (text.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return value;
}

bool Take(std::string_view& text, std::string_view expected) {
    // A mismatch takes nothing off, which lets TakeMonth try one name after another on the same
    // text.
    if (text.substr(0, expected.size()) != expected) return false;
    text.remove_prefix(expected.size());
    return true;
}

// The text up to the first `stop`, taken off with the stop; nothing when `stop` is absent.
std::optional<std::string_view> TakeUntil(std::string_view& text, char stop) {
    const std::size_t at = text.find(stop);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view part = text.substr(0, at);
    text.remove_prefix(at + 1);
    return part;
}

constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
// The order counts here: TakeMonth turns the position into the month number, 1 to 12.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
bool IsOneOf(std::string_view text, const std::array<std::string_view, N>& names) {
    for (std::string_view name : names)
        if (text == name) return true;
    return false;
}

std::optional<int> TakeMonth(std::string_view& text) {
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (Take(text, kMonths[i])) return static_cast<int>(i) + 1;
    return std::nullopt;
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDaysIn[month - 1];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: 6 November gives (153 * 8 + 2) / 5 + 6 - 1 = 250.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 6
    // November 1994, era 4 and doe 144155 give 584388 + 144155 - 719468 = 9075.
    return era * 146097 + doe - 719468;
}

struct TimeOfDay {
    int hour, minute, second;
};

// "HH:MM:SS", taken off the text.
std::optional<TimeOfDay> TakeTime(std::string_view& text) {
    TimeOfDay t{};
    const auto h = TakeDigits(text, 2);
    if (!h || !Take(text, ":")) return std::nullopt;
    const auto m = TakeDigits(text, 2);
    if (!m || !Take(text, ":")) return std::nullopt;
    const auto s = TakeDigits(text, 2);
    if (!s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;  // 60: a leap second
    t.hour = *h;
    t.minute = *m;
    t.second = *s;
    return t;
}

std::optional<int64_t> Seconds(int64_t year, int month, int day, TimeOfDay t) {
    // The upper bound depends on month and year, so 29 February passes only in a leap year. The
    // month must already be 1 to 12, as TakeMonth gives it, because it indexes the table.
    if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    return DaysFromCivil(year, month, day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Sun, 06 Nov 1994 08:49:37 GMT
std::optional<int64_t> FixDate(std::string_view v) {
    const auto dayName = TakeUntil(v, ',');
    if (!dayName || !IsOneOf(*dayName, kDays) || !Take(v, " ")) return std::nullopt;
    const auto day = TakeDigits(v, 2);
    if (!day || !Take(v, " ")) return std::nullopt;
    const auto month = TakeMonth(v);
    if (!month || !Take(v, " ")) return std::nullopt;
    const auto year = TakeDigits(v, 4);
    if (!year || !Take(v, " ")) return std::nullopt;
    const auto time = TakeTime(v);
    // Comparing the whole rest also refuses anything that follows the zone.
    if (!time || v != " GMT") return std::nullopt;
    return Seconds(*year, *month, *day, *time);
}

// Sunday, 06-Nov-94 08:49:37 GMT
std::optional<int64_t> Rfc850Date(std::string_view v, int64_t now) {
    const auto dayName = TakeUntil(v, ',');
    if (!dayName || !IsOneOf(*dayName, kLongDays) || !Take(v, " ")) return std::nullopt;
    const auto day = TakeDigits(v, 2);
    if (!day || !Take(v, "-")) return std::nullopt;
    const auto month = TakeMonth(v);
    if (!month || !Take(v, "-")) return std::nullopt;
    const auto shortYear = TakeDigits(v, 2);
    if (!shortYear || !Take(v, " ")) return std::nullopt;
    const auto time = TakeTime(v);
    if (!time || v != " GMT") return std::nullopt;
    // The year of this century, unless that lies more than 50 years ahead of now.
    const auto thisYear = static_cast<int64_t>(1970 + static_cast<double>(now) / (365.2425 * 86400));
    // With now in 2024, 94 first becomes 2094, which is past 2074 and so turns into 1994; 30 stays
    // 2030.
    int64_t year = thisYear / 100 * 100 + *shortYear;
    if (year > thisYear + 50) year -= 100;
    return Seconds(year, *month, *day, *time);
}

// Sun Nov  6 08:49:37 1994
std::optional<int64_t> AsctimeDate(std::string_view v) {
    if (v.size() < 4 || !IsOneOf(v.substr(0, 3), kDays) || v[3] != ' ') return std::nullopt;
    v.remove_prefix(4);
    const auto month = TakeMonth(v);
    if (!month || !Take(v, " ")) return std::nullopt;
    std::optional<int> day;
    // A day below 10 is padded with a blank: in "Nov  6" the first blank was the separator taken
    // above, the second is the padding.
    if (v.size() >= 2 && v[0] == ' ') {
        v.remove_prefix(1);
        day = TakeDigits(v, 1);
    } else {
        day = TakeDigits(v, 2);
    }
    if (!day || !Take(v, " ")) return std::nullopt;
    const auto time = TakeTime(v);
    if (!time || !Take(v, " ")) return std::nullopt;
    const auto year = TakeDigits(v, 4);
    if (!year || !v.empty()) return std::nullopt;
    return Seconds(*year, *month, *day, *time);
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    const std::string trimmed = TrimBlanks(value);
    std::string_view v = trimmed;
    constexpr std::string_view kUnit = "bytes";
    // The value must be longer than the unit, or front() below would be called on an empty view.
    if (v.size() <= kUnit.size()) return std::nullopt;
    for (std::size_t i = 0; i < kUnit.size(); ++i)
        if ((v[i] | 0x20) != kUnit[i]) return std::nullopt;
    v.remove_prefix(kUnit.size());
    if (v.front() != ' ' && v.front() != '\t') return std::nullopt;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    const std::size_t dash = v.find('-');
    const std::size_t slash = v.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
    const auto first = Digits(v.substr(0, dash));
    const auto last = Digits(v.substr(dash + 1, slash - dash - 1));
    const std::string_view length = v.substr(slash + 1);
    if (!first || !last || *last < *first) return std::nullopt;
    ContentRange range;
    range.first = *first;
    range.last = *last;
    if (length != "*") {
        const auto whole = Digits(length);
        // Positions count from 0, so "bytes 0-499/500" is the whole of 500 bytes, while "bytes
        // 0-500/500" is refused. A last position and a length that both saturated are equal and
        // are refused too.
        if (!whole || *last >= *whole) return std::nullopt;
        range.completeLength = *whole;
    }
    return range;
}

std::optional<EntityTag> ParseEntityTag(std::string_view value) {
    const std::string trimmed = TrimBlanks(value);
    std::string_view v = trimmed;
    EntityTag tag;
    if (Take(v, "W/")) tag.weak = true;
    // The length test keeps a single quote from serving as both the opening and the closing one.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
    // etagc = %x21 / %x23-7E / obs-text (RFC 9110 section 8.8.3)
    for (char ch : v.substr(1, v.size() - 2)) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test for
        // controls, though a tag may hold them.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == '"' || c == 0x7F) return std::nullopt;
    }
    tag.tag = std::string(v);
    return tag;
}

std::optional<int64_t> ParseHttpDate(std::string_view value, int64_t now) {
    const std::string trimmed = TrimBlanks(value);
    const std::string_view v = trimmed;
    // Each form gets its own copy of the view, so a failed attempt leaves nothing half taken for
    // the next. The day name and the comma keep the forms apart, so no value fits two of them.
    if (const auto date = FixDate(v)) return date;
    if (const auto date = Rfc850Date(v, now)) return date;
    return AsctimeDate(v);
}

std::string IfRangeValidator(std::string_view etag, std::string_view lastModified, std::string_view date) {
    // A well-formed tag decides alone, even a weak one; an absent or malformed tag lets the dates
    // decide.
    if (const auto tag = ParseEntityTag(etag)) {
        // A weak tag names a version only loosely; a date would then be no better.
        return tag->weak ? "" : tag->tag;
    }
    const int64_t now = std::time(nullptr);
    const auto modified = ParseHttpDate(lastModified, now);
    const auto sent = ParseHttpDate(date, now);
    // Modified at 08:49:37 and sent at 08:49:37 gives "", since the resource could change again
    // within that second; sent at 08:49:38 it is strong. The server's own text goes back, not a
    // rewritten date, because ContradictsValidator compares text.
    if (modified && sent && *sent - *modified >= 1) return TrimBlanks(lastModified);
    return "";
}

bool ContradictsValidator(std::string_view validator, std::string_view etag, std::string_view lastModified) {
    if (validator.empty()) return false;
    // The opening quote tells the two kinds of validator apart: a strong tag starts with one, a
    // date does not.
    if (validator.front() == '"') {
        const auto tag = ParseEntityTag(etag);
        return tag && !tag->weak && tag->tag != validator;
    }
    // Dates are compared as text, so the same moment written in another form counts as a
    // difference.
    return !lastModified.empty() && TrimBlanks(lastModified) != validator;
}

}  // namespace orvalis::engine
