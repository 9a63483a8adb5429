#pragma once
// Splitting an http URL into the host and port a download connects to. The path and query
// are never parsed: they stay in the URL, which goes onto the request line as given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::download {

struct HttpTarget {
    std::string hostname;  // lower case, as written in the URL
    int32_t port = 80;
};

// The host and port of an "http://" URL (scheme in any case), or nothing when the URL is
// refused: no "://", another scheme, an empty host, a port that is not a number from 1 to
// 65535, or a CR, LF or NUL anywhere (they would end a request line early).
std::optional<HttpTarget> ParseHttpUrl(std::string_view sURL);

// True when the text holds a CR, LF or NUL: such a text must never reach a request.
bool HoldsLineBreakOrNul(std::string_view text);

}  // namespace orvalis::download
