// The readers of Content-Range, ETag and HTTP dates, and the validator a resume sends back:
// tables of values, and every value cut short byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "engine/http_validators.h"

namespace orvalis::engine {
namespace {

// Midnight UTC, so adding 86399 gives the last second of the same day. ParseHttpDate takes it as
// the present when it has to choose a century.
constexpr int64_t kNow = 1797465600;  // 2026-12-17

TEST(ContentRangeValue, Forms) {
    struct Case {
        const char* value;
        bool valid;
        int64_t first, last, complete;
    };
    // An accepted range keeps first <= last < complete length: 0-9/10 passes, 0-10/10 does not,
    // because byte 10 would be the eleventh. An unknown length, "*", is reported as -1. The fourth
    // entry uses the largest int64_t as its length, so a check that computes last + 1 still just
    // fits.
    const Case cases[] = {
        {"bytes 0-9/10", true, 0, 9, 10},
        {" BYTES\t1000-1499/1500 ", true, 1000, 1499, 1500},
        {"bytes 7-9/*", true, 7, 9, -1},
        {"bytes 9223372036854775806-9223372036854775806/9223372036854775807", true, 9223372036854775806,
         9223372036854775806, 9223372036854775807},
        {"bytes */1500", false, 0, 0, 0},
        {"bytes 10-9/20", false, 0, 0, 0},
        {"bytes 0-10/10", false, 0, 0, 0},
        {"bytes -5/10", false, 0, 0, 0},
        {"bytes 0-+5/10", false, 0, 0, 0},
        {"bytes=0-9/10", false, 0, 0, 0},
        {"items 0-9/10", false, 0, 0, 0},
        {"bytes 0-9/1x", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto range = ParseContentRange(c.value);
        ASSERT_EQ(c.valid, range.has_value()) << c.value;
        if (!range) continue;
        EXPECT_EQ(c.first, range->first) << c.value;
        EXPECT_EQ(c.last, range->last) << c.value;
        EXPECT_EQ(c.complete, range->completeLength) << c.value;
    }
}

TEST(ContentRangeValue, EveryShorterCutIsRefused) {
    // Each cut of this value either lacks a part or names a last byte beyond the length.
    const std::string value = "bytes 1000-1499/1500";
    // With n = 19 the text is "bytes 1000-1499/150", well formed but refused because 1499 is not
    // below 150. A range cut off in its last number is therefore not taken for a shorter resource.
    for (std::size_t n = 0; n < value.size(); ++n)
        EXPECT_FALSE(ParseContentRange(value.substr(0, n))) << value.substr(0, n);
}

TEST(EntityTagValue, Forms) {
    struct Case {
        const char* value;
        bool valid;
        bool weak;
        const char* tag;
    };
    // The quotes stay part of the tag, so it can be compared and sent back as it is, while W/ only
    // sets the weak flag. The prefix counts in upper case only. Bytes above 0x7F are allowed
    // inside the quotes; a space, a quote, 0x7F and a list of tags are not.
    const Case cases[] = {
        {"\"5f3a-249f0\"", true, false, "\"5f3a-249f0\""},
        {"  W/\"xyz\"\t", true, true, "\"xyz\""},
        {"\"\"", true, false, "\"\""},
        {"\"caf\xC3\xA9\"", true, false, "\"caf\xC3\xA9\""},
        {"5f3a", false, false, ""},
        {"w/\"x\"", false, false, ""},
        {"\"a b\"", false, false, ""},
        {"\"a\"b\"", false, false, ""},
        {"\"a\x7F\"", false, false, ""},
        {"\"a\" ,\"b\"", false, false, ""},
        {"\"", false, false, ""},
    };
    for (const Case& c : cases) {
        const auto tag = ParseEntityTag(c.value);
        ASSERT_EQ(c.valid, tag.has_value()) << c.value;
        if (!tag) continue;
        EXPECT_EQ(c.weak, tag->weak) << c.value;
        EXPECT_EQ(c.tag, tag->tag) << c.value;
    }
    const std::string weak = "W/\"5f3a-249f0\"";
    // Only the last character is a closing quote, so each cut lacks it. At n = 3 a lone opening
    // quote is left, which must not pass as both ends of an empty tag.
    for (std::size_t n = 0; n < weak.size(); ++n) EXPECT_FALSE(ParseEntityTag(weak.substr(0, n))) << n;
}

TEST(HttpDateValue, TheThreeFormsNameTheSameSecond) {
    // RFC 9110 section 5.6.7's own example, 784111777 seconds after 1970.
    for (const char* date : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", " Sun, 06 Nov 1994 08:49:37 GMT "}) {
        const auto seconds = ParseHttpDate(date, kNow);
        ASSERT_TRUE(seconds) << date;
        EXPECT_EQ(784111777, *seconds) << date;
    }
    // 2000 is a leap year because it divides by 400; 1900 is not, and its 29 February is refused
    // in the next test.
    EXPECT_EQ(951782400, ParseHttpDate("Tue, 29 Feb 2000 00:00:00 GMT", kNow));
    EXPECT_EQ(0, ParseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT", kNow));
    EXPECT_EQ(1797465600 + 86399, ParseHttpDate("Thu Dec 17 23:59:59 2026", kNow));
    // A two-digit year more than 50 years ahead lies in the past century.
    EXPECT_EQ(946684800, ParseHttpDate("Saturday, 01-Jan-00 00:00:00 GMT", kNow));
    // Seen from 2026, 2080 would be 54 years ahead, so 80 means 1980, while 66 is about 39 years
    // ahead and stays 2066.
    EXPECT_EQ(315532800, ParseHttpDate("Tuesday, 01-Jan-80 00:00:00 GMT", kNow));
    EXPECT_EQ(3029529600, ParseHttpDate("Tuesday, 01-Jan-66 00:00:00 GMT", kNow));
    // The same text read with 1970 as the present means 1966, so the result is negative, and a
    // caller cannot use a negative number as a sign of failure. The weekday fits neither year: it
    // has to be a known name but is not checked against the date.
    EXPECT_EQ(-126230400, ParseHttpDate("Tuesday, 01-Jan-66 00:00:00 GMT", 0));
}

TEST(HttpDateValue, MalformedDatesAreRefused) {
    // The layouts are strict: a comma form needs two digits for the day, the form without a comma
    // pads it with a space, and short and long weekday names belong to their own forms. Names and
    // GMT are matched with their case.
    for (const char* date : {"", "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 UTC",
                             "Sun, 06 Nov 1994 24:00:00 GMT", "Sun, 06 Nov 1994 08:60:00 GMT",
                             "Sun, 29 Feb 1900 08:49:37 GMT", "Sun, 31 Apr 1994 08:49:37 GMT",
                             "Sun, 06 Nvo 1994 08:49:37 GMT", "Sunday, 06 Nov 1994 08:49:37 GMT",
                             "Sun, 06-Nov-94 08:49:37 GMT", "Sun Nov 6 08:49:37 1994", "Sun Nov  6 08:49:37 1994 x",
                             "784111777", "sun, 06 nov 1994 08:49:37 gmt"})
        EXPECT_FALSE(ParseHttpDate(date, kNow)) << date;
    // The form without GMT ends in its year, so its last cut leaves "199", which must not be read
    // as a year.
    for (const std::string date : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                                   "Sun Nov  6 08:49:37 1994"})
        for (std::size_t n = 0; n < date.size(); ++n)
            EXPECT_FALSE(ParseHttpDate(date.substr(0, n), kNow)) << date.substr(0, n);
}

TEST(IfRange, TheValidatorAResumeSendsBack) {
    struct Case {
        const char* etag;
        const char* lastModified;
        const char* date;
        const char* validator;
    };
    // A strong tag is preferred. A weak tag rules out the date as well, even one a day old.
    // Without a usable tag, Last-Modified serves only if Date is later, here by one second: a file
    // changed twice within the same second would keep its date. An empty result means there is
    // nothing to send.
    const Case cases[] = {
        {"\"5f-96\"", "Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:38 GMT", "\"5f-96\""},
        {" \"5f-96\" ", "", "", "\"5f-96\""},
        {"W/\"5f-96\"", "Sun, 06 Nov 1994 08:49:37 GMT", "Mon, 07 Nov 1994 08:49:37 GMT", ""},
        {"", " Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:38 GMT", "Sun, 06 Nov 1994 08:49:37 GMT"},
        {"", "Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT", ""},
        {"", "Sun, 06 Nov 1994 08:49:37 GMT", "", ""},
        {"", "yesterday", "Sun, 06 Nov 1994 08:49:38 GMT", ""},
        {"not a tag", "Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:39 GMT", "Sun, 06 Nov 1994 08:49:37 GMT"},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.validator, IfRangeValidator(c.etag, c.lastModified, c.date)) << c.etag << " | " << c.lastModified;
}

TEST(IfRange, AReplyContradictsAnotherVersionOnly) {
    const std::string tag = "\"v1\"";
    const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
    // The kind of validator decides which field is compared: a tag with ETag, a date with
    // Last-Modified. A missing field is no contradiction, and neither is a difference in the other
    // field.
    EXPECT_FALSE(ContradictsValidator(tag, "\"v1\"", ""));
    EXPECT_TRUE(ContradictsValidator(tag, "\"v2\"", ""));
    EXPECT_FALSE(ContradictsValidator(tag, "W/\"v2\"", ""));  // a weak tag says too little
    EXPECT_FALSE(ContradictsValidator(tag, "", "Mon, 07 Nov 1994 08:49:37 GMT"));
    EXPECT_FALSE(ContradictsValidator(date, "\"v2\"", " " + date));
    EXPECT_TRUE(ContradictsValidator(date, "", "Mon, 07 Nov 1994 08:49:37 GMT"));
    // Without a validator there is nothing to contradict, so even a reply with a new tag and date
    // passes.
    EXPECT_FALSE(ContradictsValidator("", "\"v2\"", "Mon, 07 Nov 1994 08:49:37 GMT"));
}

}  // namespace
}  // namespace orvalis::engine
