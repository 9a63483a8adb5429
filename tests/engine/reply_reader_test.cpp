// The reply reader alone, without a peer: status, length, range and redirect rules as tables,
// each reply fed whole and then byte by byte (the verdict and the body must not depend on how
// the bytes were cut).
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/reply_reader.h"
#include "engine/url_resolve.h"

namespace orvalis::engine {
namespace {

using Kind = ReplyStep::Kind;

// The highest offset a resume can name. One more byte after it would overflow int64_t, so the row
// using it wants the length held at kMax.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// What feeding a whole reply comes to.
struct Outcome {
    // Stays NeedMore when the reply runs out before its header ends, since Feed fills the fields
    // only once there is a verdict.
    Kind verdict = Kind::NeedMore;
    int32_t status = 0;
    // -1 means the reply announced no length. For an accepted part it is the offset plus the bytes
    // to come: a part from 1000 with Content-Length 500 gives 1500.
    int64_t length = -1;
    // 0 unless refused. The tables expect 11 for a redirect target that cannot be fetched and 4
    // for the other refusals.
    int32_t failure = 0;
    // Set for a refused or Moved reply whose body is still let through; an accepted reply leaves
    // it false although its body arrives too.
    bool bodyFollows = false;
    // File offset for the first body byte. A 200 answer to a resumed request puts it back to 0,
    // because that body is the whole resource.
    int64_t writeAt = 0;
    std::string location;
    std::string body;       // the body bytes the reader lets through
    bool complete = false;  // the announced length arrived
    // What the reply says of its version; checked only where a case names it (not -2).
    int64_t completeLength = -2;
    // A strong ETag, or a Last-Modified older than the reply's Date; empty when the reply offers
    // neither. Compared under the same condition as completeLength.
    std::string validator;
};

// Feeds `reply` in pieces of `piece` bytes (0: whole), as a connection would: the header until
// a verdict, then the rest of that piece and everything after as body.
Outcome Feed(const ReplyRules& rules, const std::string& reply, std::size_t piece) {
    // One reader lives for the whole reply, because it has to remember header bytes from earlier
    // pieces; the loop never hands it the same bytes twice.
    ReplyReader reader(rules);
    Outcome out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.data());
    std::size_t at = 0;
    // For piece 0 the step is the full reply, so the loop runs once. An empty reply never enters
    // the loop, which keeps a step of 0 from spinning.
    const std::size_t step = piece == 0 ? reply.size() : piece;
    while (at < reply.size()) {
        const std::size_t n = std::min(step, reply.size() - at);
        std::span<const uint8_t> input(bytes + at, n);
        at += n;
        // Decides which kind of answer to expect: header verdicts until the reader reports its
        // header done, body steps from then on. The verdict is therefore recorded just once.
        if (!reader.HeaderDone()) {
            const ReplyStep s = reader.Feed(input);
            // consumed counts bytes of this piece only, not of the header so far; a larger value
            // would make the subspan below run out of bounds.
            EXPECT_LE(s.consumed, n);
            if (s.kind == Kind::NeedMore) continue;
            out.verdict = s.kind;
            out.status = s.status;
            out.length = s.downloadLength;
            out.failure = s.failure;
            out.bodyFollows = s.bodyFollows;
            out.writeAt = s.writeAt;
            out.location = s.location;
            out.completeLength = s.completeLength;
            out.validator = s.validator;
            // Asked here because a reply with Content-Length 0 gets no body step that could report
            // completion.
            out.complete = reader.Complete();
            // What is left after the header belongs to the body. Fed whole, "...\r\n\r\nhello"
            // leaves 5 bytes here; fed byte by byte, it leaves none.
            input = input.subspan(s.consumed);
            if (input.empty()) continue;
        }
        // Also reached after a refusal or a redirect: the reader must keep answering Body and hold
        // back unwanted bytes by returning an empty body, not by changing the kind.
        const ReplyStep s = reader.Feed(input);
        EXPECT_EQ(Kind::Body, s.kind);
        // The reader may return fewer bytes than it was given, for instance 10 of 50 when the
        // length is 10, so the returned span is appended and not the input.
        out.body.append(reinterpret_cast<const char*>(s.body.data()), s.body.size());
        // Overwritten by each body step, so the last one decides. A reader that forgot it was
        // complete when surplus bytes arrived would fail here.
        out.complete = s.complete;
    }
    return out;
}

// One table row. The name serves both as the test's name suffix and as its printed form.
struct Case {
    const char* name;
    std::string reply;
    ReplyRules rules;
    Outcome want;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

ReplyRules Rules(bool resume = false, int64_t from = 0, bool autoRedirect = true) {
    ReplyRules r;
    r.url = "http://origin:8080/dir/file.bin";
    // Separate from the offset, since resuming from 0 and not resuming are different requests.
    // With it false, a 206 is refused even if its range is well formed.
    r.useResume = resume;
    r.resumeFrom = from;
    r.autoRedirect = autoRedirect;
    return r;
}

// Leaves failure, bodyFollows, writeAt and location at their defaults and completeLength at -2, so
// the row skips the version check unless Version() wraps it.
Outcome Want(Kind kind, int32_t status, int64_t length, std::string body = "", bool complete = false) {
    Outcome o;
    o.verdict = kind;
    o.status = status;
    o.length = length;
    o.body = std::move(body);
    o.complete = complete;
    return o;
}

Outcome Refused(int32_t status, int32_t failure, bool bodyFollows, int64_t length = -1, std::string body = "",
                bool complete = false) {
    Outcome o = Want(Kind::Refused, status, length, std::move(body), complete);
    o.failure = failure;
    o.bodyFollows = bodyFollows;
    // When no body follows, the reply is finished as soon as its header is judged, however many
    // bytes come after, so the caller's complete argument is overridden.
    if (!bodyFollows) o.complete = true;
    return o;
}

Outcome Redirect(int32_t status, std::string location, Kind kind = Kind::Redirect) {
    Outcome o = Want(kind, status, -1);
    o.location = std::move(location);
    // Only Moved, the outcome with autoRedirect off, announces a body to pass on. A redirect to be
    // followed does not, even though its bytes can still come through.
    o.bodyFollows = kind == Kind::Moved;
    return o;
}

Outcome Unfetchable(int32_t status, std::string location) {
    // The target is still reported with the refusal, in its absolute form, so the location is
    // checked as well as the failure code.
    Outcome o = Refused(status, 11, false);
    o.location = std::move(location);
    return o;
}

// Takes the outcome by value and returns it, so these wrappers can be nested around Want() in a
// table row.
Outcome At(Outcome o, int64_t writeAt) {
    o.writeAt = writeAt;
    return o;
}

// A resumed request that knows the version its file holds.
ReplyRules Resuming(int64_t from, std::string validator, int64_t length) {
    ReplyRules r = Rules(true, from);
    r.resumeValidator = std::move(validator);
    r.resumeLength = length;
    return r;
}

Outcome Version(Outcome o, int64_t completeLength, std::string validator) {
    // Any value but -2 switches on the version check for the row, so -1 here demands that the
    // reply gave no complete length.
    o.completeLength = completeLength;
    o.validator = std::move(validator);
    return o;
}

Outcome Restart(int32_t status, int64_t length) {
    // Expects completion at once and an empty body: bytes of another version must not reach a file
    // that holds part of the old one.
    Outcome o = Want(Kind::Restart, status, length, "", true);
    return o;
}

// Builds the whole table when the suite is instantiated. Lengths of parts combine offset,
// Content-Length and range: for bytes 1000-1004/1005, Content-Length 3 gives 1003, and
// Content-Length 10 is cut to the range's 5 bytes, giving 1005. Without Content-Length the length
// is -1, yet the body still stops after 5 bytes.
std::vector<Case> Cases() {
    // Ends with the status line's own CR LF only, so a row built on it adds its fields and the
    // blank line itself. Leaving out the blank line would keep the verdict at NeedMore.
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    // Some rows rest on small differences. A weak tag leaves the validator empty even beside a
    // Last-Modified a full day older than Date, whereas without a tag one second is enough. Equal
    // repeated lengths count as one, but 3 and 30 are refused. A blank before the colon makes a
    // different field name, so that reply runs to the close with length -1.
    return {
        // Status and framing.
        {"OkWithLength", ok + "Content-Length: 5\r\n\r\nhello", Rules(), Want(Kind::Accept, 200, 5, "hello", true)},
        {"OkWithoutLengthRunsToTheClose", ok + "\r\nhello", Rules(), Want(Kind::Accept, 200, -1, "hello")},
        {"LinesEndedByLfAlone", "HTTP/1.0 200 OK\nContent-Length: 5\n\nhello", Rules(),
         Want(Kind::Accept, 200, 5, "hello", true)},
        {"LineEndsMixed", "HTTP/1.0 200 OK\r\nContent-Length: 5\n\r\nhello", Rules(),
         Want(Kind::Accept, 200, 5, "hello", true)},
        {"BytesBeyondTheLengthAreNotTheResource", ok + "Content-Length: 10\r\n\r\n" + std::string(50, 'x'), Rules(),
         Want(Kind::Accept, 200, 10, std::string(10, 'x'), true)},
        {"EmptyBodyIsCompleteWithItsHeader", ok + "Content-Length: 0\r\n\r\n", Rules(),
         Want(Kind::Accept, 200, 0, "", true)},
        {"SameLengthTwiceIsOneLength", ok + "Content-Length: 3\r\ncontent-length: 3\r\n\r\nabc", Rules(),
         Want(Kind::Accept, 200, 3, "abc", true)},
        {"LengthListOfOneValue", ok + "Content-Length: 3, 3\r\n\r\nabc", Rules(), Want(Kind::Accept, 200, 3, "abc", true)},
        {"ConflictingLengths", ok + "Content-Length: 3\r\nContent-Length: 30\r\n\r\nabc", Rules(),
         Refused(200, 4, false)},
        {"ConflictingLengthList", ok + "Content-Length: 3, 4\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        {"NegativeLength", ok + "Content-Length: -3\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        // A length that is not a plain decimal number leaves the body's end unknown.
        {"LengthOfLetters", ok + "Content-Length: abc\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        {"LengthWithLettersBehind", ok + "Content-Length: 10abc\r\n\r\n0123456789", Rules(), Refused(200, 4, false)},
        {"LengthWithABlankInside", ok + "Content-Length: 1 000\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        {"LengthWithAFraction", ok + "Content-Length: 999.6\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        {"LengthWithAPlusSign", ok + "Content-Length: +3\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        {"EmptyLength", ok + "Content-Length:\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        {"OneBadValueInAList", ok + "Content-Length: 3, x\r\n\r\nabc", Rules(), Refused(200, 4, false)},
        {"LengthWithBlanksAndTabsAround", ok + "Content-Length: \t 3 \t\r\n\r\nabc", Rules(),
         Want(Kind::Accept, 200, 3, "abc", true)},
        {"HugeLengthSaturates", ok + "Content-Length: 99999999999999999999999\r\n\r\nab", Rules(),
         Want(Kind::Accept, 200, 9000000000000000000, "ab")},
        {"NotFoundBodyFollows", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", Rules(),
         Refused(404, 4, true, 4, "nope", true)},
        {"StatusWithoutCode", "HTTP/1.0 200\r\n\r\nbody", Rules(), Refused(999, 4, true, -1, "body")},
        {"BlankNameBeforeColonIsNoLength", ok + "Content-Length : 3\r\n\r\nabcdef", Rules(),
         Want(Kind::Accept, 200, -1, "abcdef")},
        // Resuming.
        {"OkToAResumedRequestStartsAtZero", ok + "Content-Length: 3\r\n\r\nabc", Rules(true, 1000),
         At(Want(Kind::Accept, 200, 3, "abc", true), 0)},
        {"PartialAtTheOffset", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 1000-1499/1500\r\nContent-Length: 500\r\n\r\nxy",
         Rules(true, 1000), At(Want(Kind::Accept, 206, 1500, "xy"), 1000)},
        {"PartialWithUnknownWholeLength", "HTTP/1.1 206 P\nContent-Range: BYTES 7-9/*\nContent-Length: 3\n\nabc",
         Rules(true, 7), At(Want(Kind::Accept, 206, 10, "abc", true), 7)},
        // No byte past the range's last one, whatever the length says or when it says nothing.
        {"PartialRunsPastItsRangeWithoutLength", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1004/1005\r\n\r\nabcdefghij",
         Rules(true, 1000), At(Want(Kind::Accept, 206, -1, "abcde", true), 1000)},
        {"PartialLongerThanItsRange", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1004/1005\r\nContent-Length: 10\r\n\r\n"
         "abcdefghij", Rules(true, 1000), At(Want(Kind::Accept, 206, 1005, "abcde", true), 1000)},
        {"PartialShorterLengthStillEndsTheBody", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1004/1005\r\n"
         "Content-Length: 3\r\n\r\nabcdefghij", Rules(true, 1000), At(Want(Kind::Accept, 206, 1003, "abc", true), 1000)},
        {"PartialFromElsewhere", "HTTP/1.1 206 P\r\nContent-Range: bytes 0-1499/1500\r\nContent-Length: 1500\r\n\r\nxy",
         Rules(true, 1000), Refused(206, 4, false, 1500)},
        {"PartialWithoutRange", "HTTP/1.1 206 P\r\nContent-Length: 500\r\n\r\nxy", Rules(true, 1000),
         Refused(206, 4, false, 500)},
        {"PartialWithABrokenRange", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-999/1500\r\n\r\nxy", Rules(true, 1000),
         Refused(206, 4, false)},
        {"PartialNobodyAskedFor", "HTTP/1.1 206 P\r\nContent-Range: bytes 5-9/10\r\n\r\nxy", Rules(),
         Refused(206, 4, false)},
        {"RangeNotSatisfiable", "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */6\r\n\r\n<html>",
         Rules(true, 6), Refused(416, 4, true, -1, "<html>")},
        {"OffsetAtTheTopOfTheRange",
         "HTTP/1.1 206 P\r\nContent-Range: bytes 9223372036854775807-9223372036854775807/*\r\nContent-Length: 1\r\n\r\nz",
         Rules(true, kMax), At(Want(Kind::Accept, 206, kMax, "z", true), kMax)},
        // The version a reply names, and a resumed part of another version.
        {"OkNamesItsStrongTag", ok + "ETag: \"5f-96\"\r\nContent-Length: 2\r\n\r\nab", Rules(),
         Version(Want(Kind::Accept, 200, 2, "ab", true), 2, "\"5f-96\"")},
        {"WeakTagIsNoValidator", ok + "ETag: W/\"5f\"\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
         "Date: Mon, 07 Nov 1994 08:49:37 GMT\r\n\r\n", Rules(), Version(Want(Kind::Accept, 200, -1), -1, "")},
        {"DateASecondOldIsAValidator", ok + "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
         "Date: Sun, 06 Nov 1994 08:49:38 GMT\r\nContent-Length: 1\r\n\r\nz", Rules(),
         Version(Want(Kind::Accept, 200, 1, "z", true), 1, "Sun, 06 Nov 1994 08:49:37 GMT")},
        {"DateOfTheSameSecondIsWeak", ok + "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
         "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n", Rules(), Version(Want(Kind::Accept, 200, -1), -1, "")},
        {"PartOfTheSameTag", "HTTP/1.1 206 P\r\nETag: \"v1\"\r\nContent-Range: bytes 1000-1499/1500\r\n"
         "Content-Length: 500\r\n\r\nxy", Resuming(1000, "\"v1\"", 1500),
         Version(At(Want(Kind::Accept, 206, 1500, "xy"), 1000), 1500, "\"v1\"")},
        {"PartOfAnotherTag", "HTTP/1.1 206 P\r\nETag: \"v2\"\r\nContent-Range: bytes 1000-1499/1500\r\n"
         "Content-Length: 500\r\n\r\nxy", Resuming(1000, "\"v1\"", 1500), Restart(206, 500)},
        {"PartOfAnotherDate", "HTTP/1.1 206 P\r\nLast-Modified: Mon, 07 Nov 1994 08:49:37 GMT\r\n"
         "Content-Range: bytes 10-19/20\r\n\r\nxy", Resuming(10, "Sun, 06 Nov 1994 08:49:37 GMT", 20),
         Restart(206, -1)},
        {"PartOfAnotherLength", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1599/1600\r\n\r\nxy",
         Resuming(1000, "", 1500), Restart(206, -1)},
        {"PartOfTheSameLength", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1499/1500\r\n\r\nxy",
         Resuming(1000, "", 1500), Version(At(Want(Kind::Accept, 206, -1, "xy"), 1000), 1500, "")},
        {"PartOfAnUnknownLengthWithoutValidator", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1499/*\r\n\r\nxy",
         Resuming(1000, "", 1500), Restart(206, -1)},
        {"PartOfAnUnknownLengthValidated", "HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1499/*\r\n\r\nxy",
         Resuming(1000, "\"v1\"", 1500), Version(At(Want(Kind::Accept, 206, -1, "xy"), 1000), -1, "")},
        {"WholeNewVersionInsteadOfThePart", ok + "ETag: \"v2\"\r\nContent-Length: 3\r\n\r\nabc",
         Resuming(1000, "\"v1\"", 1500), Version(Want(Kind::Accept, 200, 3, "abc", true), 3, "\"v2\"")},
        // Redirects.
        {"AbsoluteLocation", "HTTP/1.0 302 Found\r\nLocation: http://other:81/x\r\n\r\nmoved", Rules(),
         [] {
             // complete stays false: this reply has no Content-Length, so nothing tells the reader
             // that the 5 bytes of "moved" are all of it.
             Outcome o = Redirect(302, "http://other:81/x");
             o.body = "moved";  // let through; the connection drops it when it follows
             return o;
         }()},
        {"RelativeLocation", "HTTP/1.0 301 Moved\r\nLocation: final\r\n\r\n", Rules(),
         Redirect(301, "http://origin:8080/dir/final")},
        {"DotDotLocation", "HTTP/1.0 302 Found\nLocation:  ../small.bin \n\n", Rules(),
         Redirect(302, "http://origin:8080/small.bin")},
        {"AbsolutePathLocation", "HTTP/1.0 302 Found\r\nLocation: /a/./b/../c?q=1#frag\r\n\r\n", Rules(),
         Redirect(302, "http://origin:8080/a/c?q=1")},
        {"SchemeRelativeLocation", "HTTP/1.0 302 Found\r\nLocation: //elsewhere/p\r\n\r\n", Rules(),
         Redirect(302, "http://elsewhere/p")},
        {"HttpsLocationIsFollowed", "HTTP/1.0 302 Found\r\nLocation: https://origin/x\r\n\r\n", Rules(),
         Redirect(302, "https://origin/x")},
        {"GopherLocationCannotBeFetched", "HTTP/1.0 302 Found\r\nLocation: gopher://origin/x\r\n\r\n", Rules(),
         Unfetchable(302, "gopher://origin/x")},
        {"FtpLocationCannotBeFetched", "HTTP/1.0 301 Moved\r\nLocation: ftp://origin/x\r\n\r\n", Rules(),
         Unfetchable(301, "ftp://origin/x")},
        {"LocationWithABadPort", "HTTP/1.0 301 Moved\r\nLocation: http://origin:99999/x\r\n\r\n", Rules(),
         Unfetchable(301, "http://origin:99999/x")},
        {"SeeOtherIsFollowed", "HTTP/1.1 303 See Other\r\nLocation: /other\r\n\r\n", Rules(),
         Redirect(303, "http://origin:8080/other")},
        {"TemporaryRedirectIsFollowed", "HTTP/1.1 307 Temporary Redirect\r\nLocation: /t\r\n\r\n", Rules(),
         Redirect(307, "http://origin:8080/t")},
        {"PermanentRedirectIsFollowed", "HTTP/1.1 308 Permanent Redirect\r\nLocation: https://o/p\r\n\r\n", Rules(),
         Redirect(308, "https://o/p")},
        {"SeeOtherNotFollowedRaisesMoved", "HTTP/1.1 303 See Other\r\nLocation: /other\r\n\r\n", Rules(false, 0, false),
         Redirect(303, "http://origin:8080/other", Kind::Moved)},
        {"TemporaryRedirectToFtpCannotBeFetched", "HTTP/1.1 307 T\r\nLocation: ftp://origin/x\r\n\r\n", Rules(),
         Unfetchable(307, "ftp://origin/x")},
        {"NotModifiedIsNoRedirect", "HTTP/1.1 304 Not Modified\r\nLocation: /x\r\n\r\n", Rules(),
         Refused(304, 4, true)},
        {"RedirectWithoutLocation", "HTTP/1.0 302 Found\r\n\r\nbody", Rules(), Refused(302, 4, true, -1, "body")},
        {"NotFollowedRaisesMoved", "HTTP/1.0 302 Found\r\nLocation: https://origin/x\r\nContent-Length: 2\r\n\r\nhi",
         Rules(false, 0, false), [] {
             // With autoRedirect off the https target is only reported, and the body is delivered
             // like an ordinary one: its 2 announced bytes arrive, which makes it complete.
             Outcome o = Redirect(302, "https://origin/x", Kind::Moved);
             o.length = 2;
             o.body = "hi";
             o.complete = true;
             return o;
         }()},
    };
}

class ReplyReaderTable : public ::testing::TestWithParam<Case> {};

// Runs once per row and piece size, comparing each run with the expected outcome instead of with
// the other runs, so a mistake common to all sizes still shows.
TEST_P(ReplyReaderTable, SameVerdictWholeAndByteByByte) {
    const Case& c = GetParam();
    // 0 feeds everything at once, 1 splits each CR LF pair, and 7 makes cuts inside lines and lets
    // a piece hold the header's end together with the first body bytes.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        // The same assertions run three times, so a failure message needs the piece size to show
        // which cut caused it.
        SCOPED_TRACE("piece " + std::to_string(piece));
        const Outcome got = Feed(c.rules, c.reply, piece);
        EXPECT_EQ(c.want.verdict, got.verdict);
        EXPECT_EQ(c.want.status, got.status);
        EXPECT_EQ(c.want.length, got.length);
        EXPECT_EQ(c.want.failure, got.failure);
        EXPECT_EQ(c.want.bodyFollows, got.bodyFollows);
        EXPECT_EQ(c.want.writeAt, got.writeAt);
        EXPECT_EQ(c.want.location, got.location);
        // Rows not built with Version() keep -2 and skip both checks, so they need not state what
        // the reply says of its version.
        if (c.want.completeLength != -2) {
            EXPECT_EQ(c.want.completeLength, got.completeLength);
            EXPECT_EQ(c.want.validator, got.validator);
        }
        // A refusal with bodyFollows, such as the 404 row, must deliver its body "nope". A refusal
        // without it must deliver nothing, whatever body the row names.
        if (c.want.verdict != Kind::Refused || c.want.bodyFollows) {
            EXPECT_EQ(c.want.body, got.body);
        } else {
            EXPECT_EQ("", got.body) << "a reply that ends the download lets no body through";
        }
        EXPECT_EQ(c.want.complete, got.complete);
    }
}

// GoogleTest needs the generated names to be unique and made of letters and digits, so a new row
// must not reuse a name or put blanks or punctuation in it.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyReaderTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ReplyReader, HeaderWithoutItsBlankLineIsBounded) {
    ReplyReader reader(Rules());
    // 10 + 100 + 2 = 112 bytes of a well-formed field. Sent over and over, it never produces the
    // blank line that would end the header.
    const std::string line = "X-Filler: " + std::string(100, 'a') + "\r\n";
    ReplyStep step;
    std::size_t fed = 0;
    // Starts because a fresh ReplyStep is NeedMore. The bound of twice the limit ends the loop
    // even if the reader never refuses, so the test fails instead of hanging.
    while (step.kind == Kind::NeedMore && fed <= 2 * kMaxReplyHeader) {
        step = reader.Feed({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
        fed += line.size();
    }
    EXPECT_EQ(Kind::Refused, step.kind);
    EXPECT_EQ(4, step.failure);
    EXPECT_FALSE(step.bodyFollows);
    // The refusal may come only with the line that crosses the limit, hence the allowance of one
    // more line.
    EXPECT_LE(fed, kMaxReplyHeader + line.size());
}

// A refusal the status line does not explain says why in words of its own.
TEST(ReplyReader, EachRefusalWithoutAStatusToShowSaysWhy) {
    const std::pair<std::string, std::string> cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n", "its Content-Length is not a number: \"abc\""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
         "it gives two different Content-Length values"},
        {"HTTP/1.0 302 Found\r\n\r\n", "The server answered HTTP 302 Found without saying where to."},
    };
    for (const auto& [reply, reason] : cases) {
        ReplyReader reader(Rules());
        const ReplyStep step = reader.Feed({reinterpret_cast<const uint8_t*>(reply.data()), reply.size()});
        EXPECT_EQ(Kind::Refused, step.kind) << reply;
        // The table holds only the telling part of each sentence, so it is searched for within the
        // reason; the full reason is printed on a mismatch.
        EXPECT_NE(std::string::npos, step.reason.find(reason)) << step.reason;
    }
    ReplyReader endless(Rules());
    // A single field line without an end, 20 bytes over the limit and fed in one piece: the bound
    // must also hold when no line is ever finished.
    const std::string filler = "HTTP/1.0 200 OK\r\nX: " + std::string(kMaxReplyHeader, 'a');
    const ReplyStep step = endless.Feed({reinterpret_cast<const uint8_t*>(filler.data()), filler.size()});
    EXPECT_EQ("The reply's header runs past 64 KiB without ending: it is not an HTTP reply.", step.reason);
}

TEST(ReplyReader, PreviousLocationServesAReplyWithoutOne) {
    ReplyRules rules = Rules();
    // Stands in for the missing Location and is resolved against the request's address in the same
    // way. Without it, this reply is refused with failure 4, as the RedirectWithoutLocation row
    // shows.
    rules.previousLocation = "/earlier";
    const Outcome got = Feed(rules, "HTTP/1.0 302 Found\r\n\r\n", 0);
    EXPECT_EQ(Kind::Redirect, got.verdict);
    EXPECT_EQ("http://origin:8080/earlier", got.location);
}

TEST(ReplyReader, LineBreakInsideALocationIsNotFollowed) {
    // The lone CR does not end the line, so it stays inside the value. The reply counts as a plain
    // refusal with failure 4, not as an unfetchable target with 11.
    const Outcome got = Feed(Rules(), "HTTP/1.0 302 Found\r\nLocation: /b\rX: 1\r\n\r\n", 0);
    EXPECT_EQ(Kind::Refused, got.verdict);
    EXPECT_EQ(4, got.failure);
}

TEST(ReplyReader, HeaderEnd) {
    // The result is the offset just past the blank line, where the body starts: 5 bytes of "HTTP/"
    // plus CR LF CR LF make 9. CR LF and LF may be mixed, but an ending cut off after its last CR
    // is not yet an end.
    const std::pair<const char*, std::size_t> cases[] = {
        {"HTTP/\r\n\r\nbody", 9}, {"HTTP/\n\nbody", 7}, {"HTTP/\r\n\nbody", 8}, {"HTTP/\n\r\nbody", 8},
        {"HTTP/\r\n\r", std::string::npos}, {"HTTP/\r\nA: b\r\n", std::string::npos},
    };
    for (const auto& [text, end] : cases) EXPECT_EQ(end, FindHeaderEnd(text, 0)) << text;
}

TEST(ReplyReader, ContentRangeStart) {
    // -1 means no usable start. The last position counts from zero and must lie below the whole
    // length, so 5-5/6 is valid and 5-9/9 is not. The unit ignores case but needs a blank after
    // it, and the slash part is required.
    const std::pair<const char*, int64_t> cases[] = {
        {"bytes 0-9/10", 0},       {" bytes 5-9/*", 5},   {"Bytes 5-5/6", 5}, {"bytes 5-9/9", -1},
        {"bytes */10", -1},        {"items 0-9/10", -1},  {"bytes 9-5/10", -1}, {"bytes0-9/10", -1},
        {"bytes -5/10", -1},       {"bytes 1-2", -1},
    };
    for (const auto& [text, start] : cases) EXPECT_EQ(start, ContentRangeStart(text)) << text;
}

TEST(UrlResolve, Rfc3986NormalExamples) {
    // RFC 3986 section 5.4.1, against its base http://a/b/c/d;p?q (fragments dropped).
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},       {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},          {"//g", "http://g"},             {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},   {"#s", "http://a/b/c/d;p?q"},    {"g#s", "http://a/b/c/g"},
        {";x", "http://a/b/c/;x"},     {"", "http://a/b/c/d;p?q"},      {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},       {"..", "http://a/b/"},           {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},      {"../..", "http://a/"},          {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},  {"/./g", "http://a/g"},          {"g.", "http://a/b/c/g."},
        {"g;x=1/../y", "http://a/b/c/y"}, {"http:g", "http:g"},         {"HTTP://X:81/y", "HTTP://X:81/y"},
    };
    for (const auto& [reference, target] : cases) EXPECT_EQ(target, ResolveReference(base, reference)) << reference;
    EXPECT_EQ("http://h/x", ResolveReference("http://h", "x"));
}

}  // namespace
}  // namespace orvalis::engine
