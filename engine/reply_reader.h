#pragma once
// The reply side of a download as a pure reader: it takes the bytes the server sends, in
// pieces of any size, collects the reply header (RFC 9112 section 2.2: lines ended by CR LF or
// by LF alone), judges it once it is whole, and then frames the body by its Content-Length.
// It never touches a socket, a file or the event loop; the connection feeds it what it
// receives and acts on what it says:
//
//   ReplyReader reader(rules);                  // one per reply (redirects make a new one)
//   step = reader.Feed(bytes);
//     NeedMore  -> the header is not whole yet: read on
//     Accept    -> 200 or a 206 that continues the file at `writeAt`; status and length are
//                  set; the bytes behind the header (input[consumed..]) are fed again as body
//     Redirect  -> follow `location` (absolute, http, resolved against the request's URL)
//     Moved     -> tell the owner of `location`; the body follows as for Refused
//     Refused   -> DownloadFailed(failure); when `bodyFollows` the body is still read and the
//                  end reported as for any download, otherwise the download ends here
//     Restart   -> a 206 that continues another version of the resource than the one the
//                  file holds: nothing of it is used; ask again for the whole resource
//   once the header is judged, Feed(bytes) gives Body: `body` is the part of the input that
//   belongs to the reply (never more than Content-Length announced), and `complete` says the
//   announced length has arrived, so the reply is over whatever the server sends behind it.
//
// Rules:
//   status      the code between the status line's first two blanks; 999 without one
//   200         accepted; the file is written from its start (writeAt 0, fullContent)
//   206         accepted only with a Content-Range whose first byte is the offset asked for
//               (ResumeFrom while resuming, else 0); anything else is failure 4, nothing written.
//               While resuming, a part of another version is Restart: its complete length
//               differs from ResumeLength, or is not given while no validator was sent, or its
//               ETag or Last-Modified contradicts the validator sent in If-Range
//   301, 302, 303, 307, 308  with a Location (or, lacking one, the previous reply's): Redirect when
//               AutoRedirect is on, Moved when off. A Location with a line break or NUL, or
//               none at all, is failure 4 with the body following. A Location that resolves
//               to a scheme other than http (or to no usable host or port) is failure 11:
//               nothing is sent there
//   others      failure 4, the body follows
//   Content-Length  every value a plain decimal number (blanks around it allowed), and all
//               agreeing (also within a comma list, RFC 9110 section 8.6); anything else is
//               failure 4 with nothing written
//   206 body    no byte past the Content-Range's last one
//   DownloadLength  the Content-Length, plus ResumeFrom for a resumed 206 (saturating)
//   a header longer than kMaxReplyHeader without its blank line is failure 4
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http_validators.h"

namespace orvalis::engine {

// A reply header that grows past this without its blank line is not an HTTP reply.
inline constexpr std::size_t kMaxReplyHeader = 64 * 1024;

struct ReplyRules {
    std::string url;  // the URL the request asked for: the base of a relative Location
    bool useResume = false;
    int64_t resumeFrom = 0;
    bool autoRedirect = true;
    std::string previousLocation;  // the Location of an earlier reply of this connection
    // While resuming: the validator sent in If-Range ("" none) and the whole resource's length
    // the file was a part of (-1 unknown).
    std::string resumeValidator;
    int64_t resumeLength = -1;
};

struct ReplyStep {
    enum class Kind { NeedMore, Accept, Redirect, Moved, Refused, Restart, Body };
    Kind kind = Kind::NeedMore;
    // Header verdicts.
    int32_t status = 0;           // HTTPReply
    int64_t downloadLength = -1;  // DownloadLength; -1 without a Content-Length
    bool lengthRead = false;
    std::string locationValue;    // the Location line as sent (trimmed), when one was read
    std::string location;         // Redirect, Moved: the absolute URL it names
    int32_t failure = 0;          // Refused: 4 or 11
    // Refused: why, for people, where the status alone does not say it ("" otherwise).
    std::string reason;
    bool bodyFollows = false;     // Refused, Moved: the body is still read
    bool fullContent = false;     // Accept: 200, the file is written anew
    int64_t writeAt = 0;          // Accept: where the body goes in the file
    // Accept: the whole resource's length (Content-Length of a 200, the complete length of a
    // 206's Content-Range; -1 unknown), and what a later resume may send in If-Range ("" none).
    int64_t completeLength = -1;
    std::string validator;
    std::size_t consumed = 0;     // header bytes of this input; the rest is body
    // Body.
    std::span<const uint8_t> body;
    bool complete = false;        // the announced length has arrived
};

// What the judgement reads from a header's fields; a later field of a name overrides an
// earlier one.
struct ReplyHeaderFacts {
    std::optional<int64_t> length;
    std::string lengthReason;  // why the length cannot be used; "" when it can
    std::optional<std::string> location;
    std::optional<std::string> contentRange;
    std::string etag, lastModified, date;
};

class ReplyReader {
public:
    explicit ReplyReader(ReplyRules rules);

    ReplyStep Feed(std::span<const uint8_t> bytes);

    bool HeaderDone() const { return headerDone_; }
    // The header as collected (up to and including its blank line once it is whole).
    const std::string& Header() const { return header_; }
    // The announced body has arrived whole.
    bool Complete() const { return remaining_ == 0; }
    // Body bytes the header still announces; -1 when the body runs to the close.
    int64_t Remaining() const { return remaining_; }

private:
    ReplyStep Judge(std::size_t consumed);
    ReplyStep JudgeWhole(ReplyStep step, const ReplyHeaderFacts& facts);  // 200
    ReplyStep JudgePart(ReplyStep step, const ReplyHeaderFacts& facts);   // 206
    ReplyStep JudgeRedirect(ReplyStep step, const ReplyHeaderFacts& facts);
    ReplyStep Refuse(ReplyStep step, int32_t failure, bool bodyFollows);
    // Whether a 206 answering a resumed request is a part of the version the file holds.
    bool SameVersion(const ContentRange& range, std::string_view etag, std::string_view lastModified) const;

    ReplyRules rules_;
    std::string header_;
    bool headerDone_ = false;
    int64_t remaining_ = -1;  // body bytes still announced; -1: up to the close
};

// Pieces of the judgement, also used alone.
// The fields of a header's lines (the status line first, which is skipped).
ReplyHeaderFacts ReadHeaderFacts(const std::vector<std::string_view>& lines);
// One Content-Length field's value (a comma list allowed) into `facts`.
void ReadContentLength(std::string_view fieldValue, ReplyHeaderFacts& facts);

// The first CR LF CR LF or LF LF (either line end mixed) at or after `from`: the offset just
// behind the blank line, or npos.
std::size_t FindHeaderEnd(std::string_view text, std::size_t from);

// "bytes FIRST-LAST/LENGTH" (LENGTH may be "*"): FIRST, or -1 when the value is not that form
// (ParseContentRange, http_validators.h).
int64_t ContentRangeStart(std::string_view value);

}  // namespace orvalis::engine
