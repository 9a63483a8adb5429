#pragma once
// Splitting an http or https URL into the host and port a download connects to. The path and
// query are not parsed here: they stay in the URL, from which the request takes its target
// (http_request.h).
//
// This is the one place that decides which addresses the engine fetches: the download manager
// and the hand-off ask FetchesUrl, never a scheme list of their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::engine {

struct HttpTarget {
    std::string hostname;  // lower case, as written in the URL
    int32_t port = 80;     // 80 for http, 443 for https, unless the URL names one
    bool secure = false;   // https: TLS to the origin server
};

// The host and port of an "http://" or "https://" URL (scheme in any case), or nothing when
// the URL is refused: no "://", another scheme, an empty host, a port that is not a number
// from 1 to 65535, or a CR, LF or NUL anywhere (they would end a request line early).
std::optional<HttpTarget> ParseHttpUrl(std::string_view sURL);

// Why an address the engine refuses is not fetched, in plain words.
inline constexpr char kUnfetchableUrlReason[] =
    "Only http:// and https:// URLs with a host and a port from 1 to 65535 are supported.";

// Why a redirect is not followed when it leads to an address the engine refuses.
inline constexpr char kUnfetchableRedirectReason[] =
    "The server redirected to a URL that cannot be fetched: only http:// and https:// URLs are supported.";

// Whether the engine fetches this address at all (FetchURLString would start it).
bool FetchesUrl(std::string_view sURL);

// Whether the URL's scheme asks for TLS ("https://" in any case).
bool IsSecureUrl(std::string_view sURL);

// The text with A-Z in lower case: host names compare without regard to case (RFC 3986
// section 3.2.2).
std::string AsciiLower(std::string_view text);

// True when the text holds a CR, LF or NUL: such a text must never reach a request.
bool HoldsLineBreakOrNul(std::string_view text);

}  // namespace orvalis::engine
