#include "engine/url_parse.h"

#include <cmath>

#include "core/numeric_value.h"

namespace orvalis::engine {

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool HoldsLineBreakOrNul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; a view made from the literal alone would
    // stop before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::optional<HttpTarget> ParseHttpUrl(std::string_view sURL) {
    if (HoldsLineBreakOrNul(sURL)) return std::nullopt;
    std::string work;
    work.reserve(sURL.size() + 1);
    for (char c : sURL) work += Lower(c);
    work += '/';

    const std::size_t marker = work.find("://");
    if (marker == std::string::npos) return std::nullopt;
    const std::string_view scheme = std::string_view(work).substr(0, marker);
    HttpTarget target;
    if (scheme == "https") {
        target.secure = true;
        target.port = 443;
    } else if (scheme != "http") {
        return std::nullopt;
    }
    const std::size_t authorityStart = marker + 3;
    const std::size_t slash = work.find('/', authorityStart);  // the appended "/" at worst
    const std::string authority = work.substr(authorityStart, slash - authorityStart);

    const std::size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        // Rounded before the range check, so the check sees the whole number that is stored: a
        // value of 0.4 becomes 0 and is refused, while 65535.4 becomes 65535 and passes.
        const double value = std::nearbyint(core::NumericValue(authority.substr(colon + 1)));
        // Only the low 16 bits of a larger number would reach the socket, so a port beyond
        // 65535 would silently connect somewhere else: refuse it.
        if (value <= 0 || value > 65535) return std::nullopt;
        target.port = static_cast<int32_t>(value);
        target.hostname = authority.substr(0, colon);
    } else {
        target.hostname = authority;
    }
    if (target.hostname.empty()) return std::nullopt;
    return target;
}

}  // namespace orvalis::engine

namespace orvalis::engine {

bool FetchesUrl(std::string_view sURL) { return ParseHttpUrl(sURL).has_value(); }

std::string AsciiLower(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (char c : text) lower += Lower(c);
    return lower;
}

bool IsSecureUrl(std::string_view sURL) {
    constexpr std::string_view kScheme = "https://";
    if (sURL.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (Lower(sURL[i]) != kScheme[i]) return false;
    return true;
}

}  // namespace orvalis::engine
