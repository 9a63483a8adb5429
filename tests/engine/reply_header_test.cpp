/*
 * Checks the text helpers that take a reply header apart, mostly by running tables of input and
 * expected result through one assertion. The helpers are pulled on separately: status code, field
 * split, length, line popping and the one-line summary. Only PopLine changes its argument, so the
 * order of its calls matters.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/mdl_data_connection.h"
#include "engine/reply_header.h"

namespace orvalis::engine {
namespace {

TEST(ReplyHeader, StatusCodes) {
    const std::pair<const char*, int32_t> cases[] = {
        {"HTTP/1.1 200 OK", 200}, {"HTTP/1.1 404 Not Found", 404}, {"HTTP/1.0 206 Partial Content", 206},
        {"HTTP/1.0 200", 999},    {"HTTP/1.0  200 OK", 999},      {"garbage", 999},
        {"", 999},                {"HTTP/1.0 abc OK", 0},          {"HTTP/1.0 3O2 x", 3},
    };
    // 999 marks a line with no code between two single blanks; once that field exists its leading
    // digits count, so "3O2" with a letter O gives 3 and "abc" gives 0.
    for (const auto& [line, code] : cases) EXPECT_EQ(code, StatusCodeOf(line)) << line;
}

TEST(ReplyHeader, FieldNamesAreCaseInsensitiveAndUntrimmed) {
    auto f = SplitHeaderLine("CoNtEnT-LeNgTh: 1234");
    ASSERT_TRUE(f);
    EXPECT_EQ("content-length", f->name);
    EXPECT_EQ(1234, ContentLengthOf(f->value));
    EXPECT_EQ("content-length ", SplitHeaderLine("Content-Length : 5")->name);
    EXPECT_FALSE(SplitHeaderLine("no colon here"));
    EXPECT_EQ("http://x/y:z", TrimBlanks(SplitHeaderLine("Location:  http://x/y:z  ")->value));
    EXPECT_EQ(5000000000, ContentLengthOf(" 5000000000"));
    // This parser stops at the first non-digit, unlike ContentLengthValue, which rejects "10abc"
    // outright.
    EXPECT_EQ(12, ContentLengthOf("12abc"));
}

TEST(ReplyHeader, AContentLengthIsAPlainDecimalNumber) {
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"0", 0},          {"1234", 1234},           {" \t 5000000000 \t", 5000000000},
        {"007", 7},        {"99999999999999999999999", 9000000000000000000},
        {"", std::nullopt}, {" ", std::nullopt},     {"abc", std::nullopt},
        {"10abc", std::nullopt}, {"1 000", std::nullopt}, {"999.6", std::nullopt},
        {"-5", std::nullopt}, {"+5", std::nullopt}, {"0x10", std::nullopt}, {"1e3", std::nullopt},
    };
    // Digits beyond the range saturate at 9000000000000000000 instead of overflowing or failing.
    for (const auto& [value, length] : cases) EXPECT_EQ(length, ContentLengthValue(value)) << value;
}

TEST(ReplyHeader, PopLine) {
    std::string text = "one\r\ntwo\r\n\r\nthree";
    EXPECT_EQ("one", mdlDataConnection::PopLine(text));
    EXPECT_EQ("two", mdlDataConnection::PopLine(text));
    EXPECT_EQ("", mdlDataConnection::PopLine(text));
    EXPECT_EQ("three", text);
    // Without a CR LF left, the whole rest is the last line and the text becomes empty.
    EXPECT_EQ("three", mdlDataConnection::PopLine(text));
    EXPECT_EQ("", text);
    // Neither a lone CR nor a lone LF ends a line here.
    std::string lone = "a\rb\nc";
    EXPECT_EQ("a\rb\nc", mdlDataConnection::PopLine(lone));
}

TEST(ReplyHeader, StatusSummaryForPeople) {
    struct Case {
        std::string header;
        std::string summary;
    };
    const Case cases[] = {
        {"HTTP/1.0 404 File not found\r\nServer: x\r\n\r\n", "HTTP 404 File not found"},
        {"HTTP/1.1 500 Internal Server Error\r\n\r\n", "HTTP 500 Internal Server Error"},
        {"HTTP/1.1 403 \r\n\r\n", "HTTP 403"},
        {"HTTP/1.1 410 Gone\nX: y\n\n", "HTTP 410 Gone"},
        {"HTTP/1.1 404  Not\x01\x1b[31m \xC5\xBE" "Found\t\r\n\r\n", "HTTP 404 Not[31m Found"},
        {"HTTP/1.1 599 " + std::string(200, 'x') + "\r\n\r\n", "HTTP 599 " + std::string(71, 'x')},
        {"HTTP/1.0 200\r\n\r\n", ""},  // no code between two blanks
        {"garbage\r\n\r\n", ""},
        {"", ""},
    };
    // Control and non-ASCII bytes vanish, blanks collapse, and the long case stops at 9 + 71 = 80
    // characters.
    for (const Case& c : cases) EXPECT_EQ(c.summary, StatusSummary(c.header)) << c.header;
}

}  // namespace
}  // namespace orvalis::engine
