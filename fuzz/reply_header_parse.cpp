// The reply reader's judgement of a whole reply header, under every rule setting (resuming or
// not, redirects followed or reported, a base URL with a port and a query, an earlier
// Location): the header ends at its first blank line, the status is the status line's code,
// a body is accepted only for 200 and for a 206 that continues where it was asked to, a
// redirect is followed only to an http URL a request can carry, and no length goes negative.
#include <string>

#include "engine/reply_header.h"
#include "engine/reply_reader.h"
#include "engine/url_parse.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reply_rules_input.h"

using namespace orvalis::engine;
using Kind = ReplyStep::Kind;

ORVALIS_FUZZ_TARGET {
    orvalis::fuzz::InputReader in(data, size);
    const ReplyRules rules = orvalis::fuzz::ReplyRulesFrom(in.Byte());
    const std::span<const uint8_t> reply = in.Rest();
    const std::string text(reinterpret_cast<const char*>(reply.data()), reply.size());

    ReplyReader reader(rules);
    const ReplyStep step = reader.Feed(reply);
    const std::size_t end = FindHeaderEnd(text, 0);
    if (step.kind == Kind::NeedMore) {
        FUZZ_CHECK(end == std::string::npos && text.size() <= kMaxReplyHeader);
        FUZZ_CHECK(!reader.HeaderDone() && step.consumed == text.size());
        return 0;
    }
    FUZZ_CHECK(reader.HeaderDone());
    FUZZ_CHECK(step.kind != Kind::Body);
    if (end == std::string::npos) {
        // Given up for its length: failure 4, and nothing of the reply is body.
        FUZZ_CHECK(text.size() > kMaxReplyHeader && step.kind == Kind::Refused && step.failure == 4 && !step.bodyFollows);
        return 0;
    }
    FUZZ_CHECK(reader.Header() == text.substr(0, end) && step.consumed == end);

    // The status line: the header's first line without its line end.
    std::string statusLine = text.substr(0, text.find('\n'));
    if (!statusLine.empty() && statusLine.back() == '\r') statusLine.pop_back();
    FUZZ_CHECK(step.status == StatusCodeOf(statusLine));
    FUZZ_CHECK(step.downloadLength >= -1);
    if (step.lengthRead) FUZZ_CHECK(step.downloadLength >= 0);

    const int64_t expectedStart = rules.useResume ? rules.resumeFrom : 0;
    switch (step.kind) {
        case Kind::Accept:
            FUZZ_CHECK(step.status == 200 || step.status == 206);
            FUZZ_CHECK(step.status == 200 ? (step.fullContent && step.writeAt == 0) : step.writeAt == expectedStart);
            break;
        case Kind::Redirect:
            FUZZ_CHECK((step.status == 301 || step.status == 302) && rules.autoRedirect);
            FUZZ_CHECK(ParseHttpUrl(step.location).has_value() && !HoldsLineBreakOrNul(step.location));
            FUZZ_CHECK(step.location.find('#') == std::string::npos);
            break;
        case Kind::Moved:
            FUZZ_CHECK((step.status == 301 || step.status == 302) && !rules.autoRedirect && step.bodyFollows);
            FUZZ_CHECK(!step.location.empty() && !HoldsLineBreakOrNul(step.location));
            break;
        case Kind::Refused:
            FUZZ_CHECK(step.failure == 4 || step.failure == 11);
            if (step.failure == 11) FUZZ_CHECK((step.status == 301 || step.status == 302) && rules.autoRedirect);
            break;
        default: FUZZ_CHECK(false);
    }

    // After the verdict everything is body, framed by the announced length.
    const ReplyStep body = reader.Feed(reply.subspan(step.consumed));
    FUZZ_CHECK(body.kind == Kind::Body);
    if (step.lengthRead && step.kind != Kind::Refused)
        FUZZ_CHECK(static_cast<int64_t>(body.body.size()) <= step.downloadLength);
    return 0;
}
