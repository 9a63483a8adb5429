#include "engine/reply_header.h"

#include <cmath>

#include "core/numeric_value.h"

namespace orvalis::engine {

int32_t StatusCodeOf(std::string_view statusLine) {
    const std::size_t first = statusLine.find(' ');
    if (first == std::string_view::npos) return kNoStatusCode;
    const std::size_t second = statusLine.find(' ', first + 1);
    if (second == std::string_view::npos || second == first + 1) return kNoStatusCode;
    const double code = std::nearbyint(core::NumericValue(statusLine.substr(first + 1, second - first - 1)));
    if (code < -2147483648.0 || code > 2147483647.0) return kNoStatusCode;
    return static_cast<int32_t>(code);
}

std::string StatusSummary(std::string_view header) {
    const std::string_view statusLine = header.substr(0, header.find_first_of("\r\n"));
    if (StatusCodeOf(statusLine) == kNoStatusCode) return "";
    constexpr std::size_t kLongest = 80;
    std::string summary = "HTTP";
    for (char c : statusLine.substr(statusLine.find(' '))) {
        if (summary.size() >= kLongest) break;
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) continue;  // a reason phrase may hold anything
        if (c == ' ' && summary.back() == ' ') continue;
        summary += c;
    }
    return TrimBlanks(summary);
}

int64_t ContentLengthOf(std::string_view value) {
    const double length = std::nearbyint(core::NumericValue(value));
    // Far beyond any real resource; clamping keeps the conversion defined.
    constexpr double kLimit = 9.0e18;
    if (length > kLimit) return static_cast<int64_t>(kLimit);
    if (length < -kLimit) return static_cast<int64_t>(-kLimit);
    return static_cast<int64_t>(length);
}

std::optional<int64_t> ContentLengthValue(std::string_view value) {
    const std::string digits = TrimBlanks(value);
    if (digits.empty()) return std::nullopt;
    int64_t length = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // Far beyond any real resource: held at the limit, so the conversion stays defined.
        constexpr int64_t kLimit = 9000000000000000000;
        length = length > (kLimit - (c - '0')) / 10 ? kLimit : length * 10 + (c - '0');
    }
    return length;
}

std::optional<HeaderField> SplitHeaderLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    HeaderField field;
    field.name.reserve(colon);
    for (char c : line.substr(0, colon))
        field.name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    field.value = std::string(line.substr(colon + 1));
    return field;
}

std::string TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace orvalis::engine
