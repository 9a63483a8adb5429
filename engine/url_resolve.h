#pragma once
// Resolving a reference (a redirect's Location) against the URL it was received for, as
// RFC 3986 section 5.2 describes: relative paths, "..", "//host" references and absolute URLs
// alike. The fragment never goes into a request, so the result carries none.
//
// Ours rather than g_uri_resolve_relative: the result goes into the request line as it
// stands, and GLib's rewrites what the server sent (it escapes blanks, lowercases the scheme,
// decodes %7E, drops a leading blank, refuses a port that is no number), so the bytes on the
// wire would change.
#include <string>
#include <string_view>

namespace orvalis::engine {

// The absolute URL `reference` names when read against `base` (an absolute URL). A reference
// with a scheme of its own is taken as it stands (its dot segments removed).
std::string ResolveReference(std::string_view base, std::string_view reference);

// RFC 3986 section 5.2.4: "." and ".." segments removed from a path.
std::string RemoveDotSegments(std::string_view path);

}  // namespace orvalis::engine
