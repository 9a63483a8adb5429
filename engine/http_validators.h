#pragma once
// The reply fields a resumed download is judged by, as pure readers of one field value:
// Content-Range (RFC 9110 section 14.4), ETag (section 8.8.3) and the HTTP dates of
// Last-Modified and Date (section 5.6.7), and the validator a client may send back in If-Range
// (section 13.1.5). Each takes the value as the server sent it and says what it holds, or
// nothing when the value is not of that form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::engine {

struct ContentRange {
    int64_t first = 0;
    int64_t last = 0;
    int64_t completeLength = -1;  // -1 for "*": the server did not say
};

// "bytes FIRST-LAST/LENGTH" or "bytes FIRST-LAST/*", blanks around the value allowed, the unit
// in any case; FIRST <= LAST < LENGTH. Nothing for anything else ("bytes */LENGTH" included:
// it answers a range that cannot be satisfied, and carries no part).
std::optional<ContentRange> ParseContentRange(std::string_view value);

struct EntityTag {
    bool weak = false;
    std::string tag;  // with its quotes, as it goes back to the server: "\"5f3a-1000\""
};

// [W/]"characters" with no blank, DEL or control inside the quotes and nothing but blanks
// around it.
std::optional<EntityTag> ParseEntityTag(std::string_view value);

// Seconds since 1970-01-01 00:00:00 GMT of an HTTP date in any of its three forms, which a
// recipient must all accept: "Sun, 06 Nov 1994 08:49:37 GMT" (IMF-fixdate), "Sunday,
// 06-Nov-94 08:49:37 GMT" (RFC 850; a two-digit year more than 50 years ahead of `now` is
// taken from the past century, section 5.6.7) and "Sun Nov  6 08:49:37 1994" (asctime).
// The day name is checked for form only.
std::optional<int64_t> ParseHttpDate(std::string_view value, int64_t now);

// What a reply names its representation by, in the form If-Range takes it back: a strong
// entity tag; else the Last-Modified date when it is strong, that is at least a second
// before the reply's Date (section 8.8.2.2); else "" (a weak tag, or a date that may name two
// versions, must never be sent in If-Range). Arguments are the field values, "" for a field
// the reply did not have.
std::string IfRangeValidator(std::string_view etag, std::string_view lastModified, std::string_view date);

// Whether a reply's own validator fields contradict the validator a resumed request sent:
// a strong tag that differs, or a Last-Modified that differs from the date sent. A reply
// without such a field contradicts nothing.
bool ContradictsValidator(std::string_view validator, std::string_view etag, std::string_view lastModified);

}  // namespace orvalis::engine
