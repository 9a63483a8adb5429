/*
 * Resolves a reference against a base URL by splitting both into parts, choosing each part from
 * one or the other, and joining the choice again. ResolveReference drives this: Merge places a
 * relative path beside the base's last segment, and RemoveDotSegments then cleans it. The parts
 * are copied as written, with nothing escaped, decoded or lower-cased. Since Split keeps an absent
 * part distinct from an empty one, Join writes a delimiter only for a part that is present.
 */
#include "engine/url_resolve.h"

#include <optional>

namespace orvalis::engine {

namespace {

// The five parts of RFC 3986 appendix B; a part that is absent is distinct from one that is
// present but empty ("http://h?" has an empty query, "http://h" none).
struct UriParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
};

UriParts Split(std::string_view text) {
    UriParts parts;
    // A fragment ends everything before it.
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) followed by ":"
    const std::size_t colon = text.find(':');
    const std::size_t firstDelimiter = text.find_first_of("/?");
    // A colon after the first "/" or "?" belongs to the path or query, so "a/b:c" has no scheme.
    // Without either delimiter firstDelimiter is npos, and any colon lies below it.
    if (colon != std::string_view::npos && colon > 0 && colon < firstDelimiter) {
        bool valid = (text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z');
        for (std::size_t i = 1; i < colon && valid; ++i) {
            const char c = text[i];
            valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '-' || c == '.';
        }
        if (valid) {
            parts.scheme = std::string(text.substr(0, colon));
            text = text.substr(colon + 1);
        }
    }
    if (text.substr(0, 2) == "//") {
        const std::size_t end = text.find_first_of("/?", 2);
        // For "//h/p" end is 3, so one character, "h", is the authority and "/p" is left for the
        // path.
        parts.authority = std::string(text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    parts.path = std::string(text);
    return parts;
}

std::string Join(const UriParts& parts) {
    std::string out;
    if (parts.scheme) out += *parts.scheme + ":";
    if (parts.authority) out += "//" + *parts.authority;
    out += parts.path;
    if (parts.query) out += "?" + *parts.query;
    return out;
}

// Section 5.2.3.
std::string Merge(const UriParts& base, const std::string& reference) {
    if (base.authority && base.path.empty()) return "/" + reference;
    const std::size_t slash = base.path.rfind('/');
    if (slash == std::string::npos) return reference;
    // The base's last segment is replaced: "/x/y" with "z" gives "/x/z".
    return base.path.substr(0, slash + 1) + reference;
}

}  // namespace

// Moves the path from input to output segment by segment, each with its leading slash. Each turn
// shortens input, so the loop ends. For "/a/b/../c" the output grows to "/a/b", the ".." cuts it
// back to "/a", and "/c" follows, giving "/a/c".
std::string RemoveDotSegments(std::string_view path) {
    std::string input(path);
    std::string output;
    while (!input.empty()) {
        if (input.rfind("../", 0) == 0) {
            input.erase(0, 3);
        } else if (input.rfind("./", 0) == 0) {
            input.erase(0, 2);
        } else if (input.rfind("/./", 0) == 0) {
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.rfind("/../", 0) == 0 || input == "/..") {
            // Size 3 means input is exactly "/..", which leaves "/" so that the result still ends
            // in a slash.
            input = input.size() == 3 ? "/" : input.substr(3);
            const std::size_t last = output.rfind('/');
            // A ".." with no segment left to drop just disappears: "/../a" gives "/a".
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            // The search starts at 1 to pass over the segment's own leading slash; from 0 it would
            // find that slash and move nothing, forever.
            const std::size_t next = input.find('/', 1);
            output += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return output;
}

std::string ResolveReference(std::string_view base, std::string_view reference) {
    const UriParts b = Split(base);
    const UriParts r = Split(reference);
    UriParts t;
    if (r.scheme) {
        t = r;
        t.path = RemoveDotSegments(r.path);
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = RemoveDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                // An empty path keeps the base's path as it stands, dot segments included.
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(b, r.path));
                t.query = r.query;
            }
            t.authority = b.authority;
        }
        t.scheme = b.scheme;
    }
    return Join(t);
}

}  // namespace orvalis::engine
