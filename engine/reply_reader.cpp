#include "engine/reply_reader.h"

#include <limits>
#include <optional>
#include <vector>

#include "engine/http_validators.h"
#include "engine/reply_header.h"
#include "engine/url_parse.h"
#include "engine/url_resolve.h"

namespace orvalis::engine {

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

int64_t SaturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > kInt64Max - b) return kInt64Max;
    return a + b;
}

// The header's lines, each without its LF and an optional CR before it; the blank line that
// ends the header is not among them.
std::vector<std::string_view> Lines(std::string_view header) {
    std::vector<std::string_view> lines;
    while (!header.empty()) {
        const std::size_t lf = header.find('\n');
        std::string_view line = header.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        header.remove_prefix(lf + 1);
    }
    return lines;
}

// The text with controls and bytes beyond ASCII dropped, at most 40 characters: a value a
// server sent, fit to be shown.
std::string Printable(std::string_view text) {
    std::string shown;
    for (char c : text) {
        if (shown.size() >= 40) break;
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) shown += c;
    }
    return shown;
}

}  // namespace

std::size_t FindHeaderEnd(std::string_view text, std::size_t from) {
    for (std::size_t lf = text.find('\n', from); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
        // The line ending here is empty when the LF follows another LF, or a CR that does.
        if (lf >= 1 && text[lf - 1] == '\n') return lf + 1;
        if (lf >= 2 && text[lf - 1] == '\r' && text[lf - 2] == '\n') return lf + 1;
    }
    return std::string_view::npos;
}

int64_t ContentRangeStart(std::string_view value) {
    const std::optional<ContentRange> range = ParseContentRange(value);
    return range ? range->first : -1;
}

ReplyReader::ReplyReader(ReplyRules rules) : rules_(std::move(rules)) {}

ReplyStep ReplyReader::Feed(std::span<const uint8_t> bytes) {
    if (headerDone_) {
        ReplyStep step;
        step.kind = ReplyStep::Kind::Body;
        std::size_t take = bytes.size();
        if (remaining_ >= 0 && static_cast<uint64_t>(take) > static_cast<uint64_t>(remaining_))
            take = static_cast<std::size_t>(remaining_);
        if (remaining_ > 0) remaining_ -= static_cast<int64_t>(take);
        step.body = bytes.first(take);
        step.consumed = bytes.size();
        step.complete = remaining_ == 0;
        return step;
    }
    const std::size_t before = header_.size();
    header_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Only where the new bytes can end the blank line is searched, so a header that trickles
    // in byte by byte costs no more than one that comes whole.
    const std::size_t end = FindHeaderEnd(header_, before >= 2 ? before - 2 : 0);
    if (end == std::string::npos) {
        if (header_.size() > kMaxReplyHeader) {
            headerDone_ = true;
            remaining_ = 0;
            ReplyStep step;
            step.consumed = bytes.size();
            step.reason = "The reply's header runs past " + std::to_string(kMaxReplyHeader / 1024) +
                          " KiB without ending: it is not an HTTP reply.";
            return Refuse(step, 4, false);
        }
        ReplyStep step;
        step.consumed = bytes.size();
        return step;
    }
    header_.resize(end);
    headerDone_ = true;
    return Judge(end - before);
}

bool ReplyReader::SameVersion(const ContentRange& range, std::string_view etag, std::string_view lastModified) const {
    if (ContradictsValidator(rules_.resumeValidator, etag, lastModified)) return false;
    if (rules_.resumeLength < 0) return true;
    // Without a validator the length is all that tells the versions apart, so it must be given.
    if (range.completeLength < 0) return !rules_.resumeValidator.empty();
    return range.completeLength == rules_.resumeLength;
}

ReplyStep ReplyReader::Refuse(ReplyStep step, int32_t failure, bool bodyFollows) {
    step.kind = ReplyStep::Kind::Refused;
    step.failure = failure;
    step.bodyFollows = bodyFollows;
    if (!bodyFollows) remaining_ = 0;  // nothing more belongs to this reply
    return step;
}

ReplyHeaderFacts ReadHeaderFacts(const std::vector<std::string_view>& lines) {
    ReplyHeaderFacts facts;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::optional<HeaderField> field = SplitHeaderLine(lines[i]);
        if (!field) continue;
        if (field->name == "content-length")
            ReadContentLength(field->value, facts);
        else if (field->name == "location")
            facts.location = TrimBlanks(field->value);
        else if (field->name == "content-range")
            facts.contentRange = field->value;
        else if (field->name == "etag")
            facts.etag = field->value;
        else if (field->name == "last-modified")
            facts.lastModified = field->value;
        else if (field->name == "date")
            facts.date = field->value;
    }
    return facts;
}

void ReadContentLength(std::string_view fieldValue, ReplyHeaderFacts& facts) {
    // A list of values (a proxy may join repeated fields) must name one length.
    std::string_view values = fieldValue;
    for (;;) {
        const std::size_t comma = values.find(',');
        const std::optional<int64_t> value = ContentLengthValue(values.substr(0, comma));
        if (!value) {
            if (facts.lengthReason.empty())
                facts.lengthReason = "its Content-Length is not a number: \"" + Printable(TrimBlanks(fieldValue)) + "\"";
        } else {
            if (facts.length && *facts.length != *value && facts.lengthReason.empty())
                facts.lengthReason = "it gives two different Content-Length values";
            facts.length = value;
        }
        if (comma == std::string_view::npos) break;
        values.remove_prefix(comma + 1);
    }
}

ReplyStep ReplyReader::Judge(std::size_t consumed) {
    ReplyStep step;
    step.consumed = consumed;
    const std::vector<std::string_view> lines = Lines(header_);
    const std::string_view statusLine = lines.empty() ? std::string_view() : lines.front();
    const ReplyHeaderFacts facts = ReadHeaderFacts(lines);

    step.status = StatusCodeOf(statusLine);
    if (facts.location) step.locationValue = *facts.location;
    if (!facts.lengthReason.empty()) {
        // RFC 9112 section 6.3, item 5: a length that cannot be read whole leaves the body's
        // end unknown, so nothing of it is used.
        step.reason = "The reply cannot be used: " + facts.lengthReason + ".";
        return Refuse(step, 4, false);
    }
    if (facts.length) {
        step.lengthRead = true;
        step.downloadLength = *facts.length;
        remaining_ = *facts.length;
    }
    switch (step.status) {
        case 200:
            return JudgeWhole(std::move(step), facts);
        case 206:
            return JudgePart(std::move(step), facts);
        case 301:
        case 302:
        case 303:
        case 307:
        case 308:
            return JudgeRedirect(std::move(step), facts);
        default:
            return Refuse(step, 4, true);
    }
}

ReplyStep ReplyReader::JudgeWhole(ReplyStep step, const ReplyHeaderFacts& facts) {
    step.kind = ReplyStep::Kind::Accept;
    step.fullContent = true;
    step.writeAt = 0;
    step.completeLength = step.downloadLength;
    step.validator = IfRangeValidator(facts.etag, facts.lastModified, facts.date);
    return step;
}

ReplyStep ReplyReader::JudgePart(ReplyStep step, const ReplyHeaderFacts& facts) {
    const int64_t expected = rules_.useResume ? rules_.resumeFrom : 0;
    // The body continues the file only where the request asked it to; a part from anywhere
    // else would be spliced in at the wrong place.
    const std::optional<ContentRange> range = facts.contentRange ? ParseContentRange(*facts.contentRange) : std::nullopt;
    if (!range || range->first != expected) return Refuse(step, 4, false);
    if (rules_.useResume && !SameVersion(*range, facts.etag, facts.lastModified)) {
        // Spliced onto the file, it would make a file that is neither version.
        step.kind = ReplyStep::Kind::Restart;
        remaining_ = 0;
        return step;
    }
    step.completeLength = range->completeLength;
    step.validator = IfRangeValidator(facts.etag, facts.lastModified, facts.date);
    // The part is the range's bytes and no more (RFC 9110 section 14.4): whatever runs past
    // its last byte, or past the Content-Length when that is shorter, is not of the resource.
    const int64_t partLength = range->last - range->first + 1;
    if (!facts.length || *facts.length > partLength) remaining_ = partLength;
    if (facts.length && *facts.length > partLength) step.downloadLength = partLength;
    if (rules_.useResume && facts.length) step.downloadLength = SaturatingAdd(step.downloadLength, rules_.resumeFrom);
    step.kind = ReplyStep::Kind::Accept;
    step.writeAt = expected;
    return step;
}

ReplyStep ReplyReader::JudgeRedirect(ReplyStep step, const ReplyHeaderFacts& facts) {
    // Every redirect is followed with GET (RFC 9110 sections 15.4.4, 15.4.8, 15.4.9: a GET
    // stays a GET), as browsers and curl -L do.
    const std::string value = facts.location ? *facts.location : rules_.previousLocation;
    if (value.empty() || HoldsLineBreakOrNul(value)) {
        step.reason = value.empty() ? "The server answered " + StatusSummary(header_) + " without saying where to."
                                    : "The server answered " + StatusSummary(header_) +
                                          " with a Location that cannot be used.";
        return Refuse(step, 4, true);
    }
    step.location = ResolveReference(rules_.url, value);
    if (!rules_.autoRedirect) {
        step.kind = ReplyStep::Kind::Moved;
        step.bodyFollows = true;
        return step;
    }
    if (!ParseHttpUrl(step.location)) return Refuse(step, 11, false);
    step.kind = ReplyStep::Kind::Redirect;
    return step;
}

}  // namespace orvalis::engine
