// The reply reader fed a reply cut into pieces of any size, as reads of any size deliver it:
// the verdict on the header (kind, status, lengths, location, failure), the header collected
// and the body framed are the same as when the whole reply comes in one piece, the reader
// never takes more than it is given, and never more body than a Content-Length announced.
#include <string>
#include <vector>

#include "engine/reply_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reply_rules_input.h"

using namespace orvalis::engine;
using Kind = ReplyStep::Kind;

namespace {

struct Outcome {
    ReplyStep verdict;  // the header's verdict; kind NeedMore when the header never ended
    std::string header;
    std::string body;
    bool complete = false;
};

Outcome Run(const ReplyRules& rules, std::span<const uint8_t> reply, const std::vector<uint8_t>& cuts) {
    ReplyReader reader(rules);
    Outcome out;
    std::size_t pos = 0, cut = 0;
    bool judged = false;
    while (pos < reply.size()) {
        std::size_t piece = cuts.empty() ? reply.size() - pos : cuts[cut++ % cuts.size()] % 200 + 1;
        if (piece > reply.size() - pos) piece = reply.size() - pos;
        std::span<const uint8_t> input = reply.subspan(pos, piece);
        pos += piece;
        while (!input.empty()) {
            const ReplyStep step = reader.Feed(input);
            FUZZ_CHECK(step.consumed <= input.size());
            if (step.kind == Kind::Body) {
                FUZZ_CHECK(judged);
                FUZZ_CHECK(step.body.size() <= input.size());
                FUZZ_CHECK(step.body.empty() || step.body.data() == input.data());
                out.body.append(reinterpret_cast<const char*>(step.body.data()), step.body.size());
                out.complete = step.complete;
                break;
            }
            FUZZ_CHECK(!judged);
            if (step.kind == Kind::NeedMore) {
                FUZZ_CHECK(step.consumed == input.size() && !reader.HeaderDone());
                break;
            }
            judged = true;
            FUZZ_CHECK(reader.HeaderDone());
            out.verdict = step;
            // What lies behind the header in this input is the first body.
            input = input.subspan(step.consumed);
        }
    }
    out.header = reader.Header();
    return out;
}

}  // namespace

ORVALIS_FUZZ_TARGET {
    orvalis::fuzz::InputReader in(data, size);
    const ReplyRules rules = orvalis::fuzz::ReplyRulesFrom(in.Byte());
    const std::string cutText = in.Text(16);
    const std::vector<uint8_t> cuts(cutText.begin(), cutText.end());
    const std::span<const uint8_t> reply = in.Rest();

    const Outcome whole = Run(rules, reply, {});
    const Outcome split = Run(rules, reply, cuts.empty() ? std::vector<uint8_t>{0} : cuts);

    // A header given up for its length holds whatever had come by then.
    if (whole.header.size() <= kMaxReplyHeader) FUZZ_CHECK(split.header == whole.header);
    FUZZ_CHECK(split.verdict.kind == whole.verdict.kind);
    FUZZ_CHECK(split.verdict.status == whole.verdict.status);
    FUZZ_CHECK(split.verdict.downloadLength == whole.verdict.downloadLength);
    FUZZ_CHECK(split.verdict.location == whole.verdict.location);
    FUZZ_CHECK(split.verdict.failure == whole.verdict.failure);
    FUZZ_CHECK(split.verdict.bodyFollows == whole.verdict.bodyFollows);
    FUZZ_CHECK(split.verdict.writeAt == whole.verdict.writeAt);
    FUZZ_CHECK(split.body == whole.body);
    FUZZ_CHECK(split.complete == whole.complete);

    // The header is a prefix of the reply, and the body what follows it, cut at the length.
    const std::string text(reinterpret_cast<const char*>(reply.data()), reply.size());
    FUZZ_CHECK(text.compare(0, whole.header.size(), whole.header) == 0);
    if (whole.verdict.kind != Kind::NeedMore) {
        const std::string behind = text.substr(whole.header.size());
        FUZZ_CHECK(behind.compare(0, whole.body.size(), whole.body) == 0);
        if (whole.verdict.lengthRead && whole.verdict.downloadLength >= 0 &&
            !(whole.verdict.kind == Kind::Refused && !whole.verdict.bodyFollows))
            FUZZ_CHECK(static_cast<int64_t>(whole.body.size()) <=
                       whole.verdict.downloadLength - (whole.verdict.kind == Kind::Accept ? whole.verdict.writeAt : 0));
    }
    return 0;
}
