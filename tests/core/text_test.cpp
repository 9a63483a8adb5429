/*
 * Pins how three text helpers treat awkward input: reading a number from the start of a text,
 * taking what follows a character's last occurrence, and turning raw bytes into UTF-8. Number and
 * tail rules are tables run through one loop, with the row's text printed on failure. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/numeric_value.h"
#include "core/string_tail.h"
#include "core/text_codec.h"

namespace orvalis {
namespace {

struct NumericCase {
    const char* text;
    double value;
};

// Blanks, tabs and line feeds are skipped even between digits, so "1 5" is 15, while a carriage
// return ends the number: "\r1" is 0. An exponent or a second point ends it too: "1e3" is 1 and
// "1.2.3" is 1.2.
TEST(NumericValue, ReadsTheNumberTheTextBeginsWith) {
    const NumericCase cases[] = {
        {"1", 1},          {" 1 ", 1},      {"1 5", 15},       {"1.0", 1},       {"-5", -5},
        {"- 5", -5},       {"+7", 7},       {"abc", 0},        {"", 0},          {"   ", 0},
        {"1e3", 1},        {"12abc", 12},   {"\t\n4\n2", 42},  {"1\r", 1},       {"\r1", 0},
        {"3.25", 3.25},    {".5", 0.5},     {"-.5", -0.5},     {"1.2.3", 1.2},   {"-", 0},
        {"0.1", 0.1},      {"2", 2},        {"word 1", 0},     {"1,5", 1},       {"007", 7},
        {"4294967296", 4294967296.0},       {"8589934592 ", 8589934592.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(core::NumericValue(c.text), c.value) << '"' << c.text << '"';
}

// 400 nines is about 1e400, past the largest double of about 1.8e308, where a plain conversion
// would give infinity.
TEST(NumericValue, HugeDigitRunsStayFinite) {
    std::string digits(400, '9');
    double v = core::NumericValue(digits);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 1e300);
}

// An empty behind differs from nullptr: "ends." has a point with nothing after it, "nodots" has
// none.
struct TailCase {
    const char* text;
    const char* character;
    const char* behind;  // nullptr: nothing (the character does not occur, or is not one)
};

TEST(TextBehindLast, TextBehindTheLastCharacter) {
    const TailCase cases[] = {
        {"http://a.b.c/file.tar.gz", ".", "gz"},
        {"nodots", ".", nullptr},
        {"ends.", ".", ""},
        {"", ".", nullptr},
        {"http://host/dir/file.zip", "/", "file.zip"},
        {"http://host/dir/", "/", ""},
        {"a.B", "b", nullptr},   // case counts
        {"a.b", "", nullptr},    // an empty character never matches
        {"a.b", "..", nullptr},  // nor one of two characters
        {"čaša.šč", ".", "šč"},
        {"x→y→z", "→", "z"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> behind = core::TextBehindLast(c.text, c.character);
        // Must come before the comparison below: once both sides agree, a value in behind means
        // c.behind is not null.
        ASSERT_EQ(behind.has_value(), c.behind != nullptr) << c.text << " / " << c.character;
        if (behind) {
            EXPECT_EQ(*behind, c.behind) << c.text << " / " << c.character;
        }
    }
}

// The point stands at index 70000, beyond both signed and unsigned 16-bit positions.
TEST(TextBehindLast, HandlesTextsLongerThan32767Characters) {
    std::string longText(70000, 'a');
    longText += ".zip";
    EXPECT_EQ(core::TextBehindLast(longText, "."), "zip");
}

// One bad sequence sends its bytes through Windows-1252 one by one: C0 80 becomes À and €.
TEST(TextCodec, Utf8IsKeptAndAnythingElseIsWindows1252) {
    EXPECT_EQ(core::DecodeLine("plain"), "plain");
    EXPECT_EQ(core::DecodeLine("\xC5\xA1"), "š");                 // valid UTF-8 stays
    EXPECT_EQ(core::DecodeLine("\x9A" "kola"), "škola");          // 0x9A is š in 1252
    EXPECT_EQ(core::DecodeLine("\x80 5"), "€ 5");
    EXPECT_EQ(core::DecodeLine("caf\xE9"), "café");
    EXPECT_EQ(core::DecodeLine("\x81"), "\xC2\x81");              // undefined byte: C1 control
    EXPECT_EQ(core::DecodeLine("\xC0\x80"), "À€");                // overlong NUL is not UTF-8
    EXPECT_EQ(core::DecodeLine("\xED\xA0\x80"), "í\xC2\xA0€");    // a surrogate is not UTF-8
    EXPECT_FALSE(core::IsValidUtf8("\xF4\x90\x80\x80"));          // past U+10FFFF
    EXPECT_TRUE(core::IsValidUtf8("\xF0\x9F\x98\x80"));
}

// The sv literals carry their length; a plain C string would end at the first NUL. A NUL inside a
// two-byte sequence still breaks it.
TEST(TextCodec, ANulByteIsACharacterOfTheText) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, bool> cases[] = {
        {"\0"sv, true}, {"a\0b"sv, true}, {"\xC5\xA1\0\xC5\xA1\0"sv, true},
        {"a\0\xC5"sv, false}, {"\xC5\0\xA1"sv, false}, {"\0\0\xFF"sv, false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(core::IsValidUtf8(bytes), valid) << bytes.size();
    EXPECT_EQ(core::DecodeLine("a\0\xC5\xA1"sv), "a\0\xC5\xA1"sv);
}

}  // namespace
}  // namespace orvalis
