#pragma once
// Reading an HTTP reply header (RFC 1945 section 6): the status code and the two fields a
// download acts on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::engine {

// Reply status when the status line has no code between its first two blanks.
inline constexpr int32_t kNoStatusCode = 999;

// The code between the first blank of the status line and the next blank, read as a number;
// kNoStatusCode when there is no second blank or nothing between the two.
int32_t StatusCodeOf(std::string_view statusLine);

// The number a Content-Length value begins with, rounded; leading blanks skipped.
int64_t ContentLengthOf(std::string_view value);

// A Content-Length value (RFC 9110 section 8.6): one or more decimal digits, blanks around
// them allowed; nothing for anything else ("abc", "10abc", "1 000", "999.6", "-5", ""). A
// number beyond 9e18 is held at 9e18.
std::optional<int64_t> ContentLengthValue(std::string_view value);

// What a reply header's status line says, for people: "HTTP " and the code and reason phrase
// ("HTTP 404 Not Found"), controls and bytes beyond ASCII dropped, at most 80 characters;
// "" when the status line has no code.
std::string StatusSummary(std::string_view header);

struct HeaderField {
    std::string name;   // the text before the first ":", lower case, not trimmed
    std::string value;  // the text after it, as sent
};

// A header line split at its first ":"; nothing for a line without one.
std::optional<HeaderField> SplitHeaderLine(std::string_view line);

// Leading and trailing blanks removed (spaces and tabs).
std::string TrimBlanks(std::string_view text);

}  // namespace orvalis::engine
