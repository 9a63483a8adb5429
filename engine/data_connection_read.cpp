// The read loop of a download: received bytes cut into packets, each handed to the reply
// reader (reply_reader.h) as a step of its own, the header first, then the body up to its
// announced length; the events of each step are delivered before the next one runs.
#include <glib.h>

#include <algorithm>
#include <memory>

#include "engine/data_connection.h"
#include "engine/reply_reader.h"

namespace orvalis::engine {

namespace {
// What one receive call asks for at most: whole packets up to this size.
constexpr std::size_t kReadChunk = 128 * 1024;
constexpr std::size_t kMaxReadChunk = 8 * 1024 * 1024;
// How long one notification may go on reading. The socket stays readable, so the next pass of
// the main loop comes back; in between, the rest of the program (clicks, timers, drawing) runs.
constexpr gint64 kReadSliceUs = 10000;
}  // namespace

void DataConnection::ReadLoop() {
    if (!stream_.IsOpen()) return;
    StepGuard guard(*this);
    const auto packet = static_cast<std::size_t>(packetSize_);
    // One receive call takes many packets at once: far fewer system calls, and the same
    // deliveries as one read per packet would give.
    // A packet size beyond kMaxReadChunk is read in pieces of that size, so no setting can make
    // the connection allocate more than that at once.
    const std::size_t chunk = packet >= kReadChunk ? std::min(packet, kMaxReadChunk) : packet * (kReadChunk / packet);
    int64_t carried = static_cast<int64_t>(packet);
    const gint64 sliceEnd = g_get_monotonic_time() + kReadSliceUs;
    bool firstRead = true;
    for (;;) {
        if (!isConnected_ || !stream_.IsOpen()) return;
        if (!input_ || input_->pos == input_->end) {
            // Read again only while the last packet was handled whole, as a read loop of
            // single packets would.
            if (carried != static_cast<int64_t>(packet)) return;
            const bool sliceOver = !firstRead && g_get_monotonic_time() >= sliceEnd;
            firstRead = false;
            if (!ReceiveChunk(chunk, sliceOver)) return;
        }
        const std::shared_ptr<InputChunk> current = input_;  // alive while handlers run
        const std::size_t size = std::min(packet, current->end - current->pos);
        const uint8_t* bytes = current->bytes.data() + current->pos;
        current->pos += size;
        const auto n = static_cast<int64_t>(size);
        carried = reply_.headerPending ? HeaderStep(bytes, n) : BodyStep(bytes, n);
        // The step's events, then what the step left to follow them, each as a step of its own.
        for (;;) {
            if (!DeliverBetweenSteps(guard)) return;
            if (reply_.next == NextStep::None) break;
            RunNextStep();
        }
    }
}

bool DataConnection::ReceiveChunk(std::size_t chunk, bool sliceOver) {
    if (!input_ || input_.use_count() > 1 || input_->bytes.size() < chunk) {
        input_ = std::make_shared<InputChunk>();
        input_->bytes.resize(chunk);
    }
    std::size_t want = chunk;
    const bool draining = drainBudget_ >= 0 && InCloseProcessing();
    if (draining) {
        // Close processing reads what was waiting when it began, not what a peer that keeps
        // sending adds behind it.
        if (drainBudget_ == 0) return false;
        if (static_cast<int64_t>(want) > drainBudget_) want = static_cast<std::size_t>(drainBudget_);
    } else if (sliceOver) {
        return false;
    }
    bool wouldBlock = false;
    const long n = TransportReceive(input_->bytes.data(), want, &wouldBlock);
    if (n < 0) {
        if (!wouldBlock) readFailed_ = true;  // a reset, mostly
        return false;
    }
    if (n == 0) return false;
    if (draining) drainBudget_ -= n;
    input_->pos = 0;
    input_->end = static_cast<std::size_t>(n);
    WriteAhead();
    return true;
}

void DataConnection::RunNextStep() {
    const NextStep next = reply_.next;
    reply_.next = NextStep::None;
    std::vector<uint8_t> body;
    body.swap(reply_.headerBody);
    if (!isConnected_ || finished_) return;  // a handler ended the download
    switch (next) {
        case NextStep::HeaderBody:
            BodyStep(body.data(), static_cast<int64_t>(body.size()));
            return;
        case NextStep::EndComplete:
            EndComplete();
            return;
        case NextStep::StopAtLimit:
            CloseNow();
            return;
        case NextStep::None:
            return;
    }
}

int64_t DataConnection::HeaderStep(const uint8_t* bytes, int64_t n) {
    if (!reply_.reader) {
        ReplyRules rules;
        rules.url = url_;
        rules.useResume = useResume_;
        rules.resumeFrom = resumeFrom_;
        rules.autoRedirect = autoRedirect_;
        rules.previousLocation = redirectURL_;
        rules.resumeValidator = resumeValidator_;
        rules.resumeLength = resumeLength_;
        reply_.reader = std::make_unique<ReplyReader>(std::move(rules));
    }
    const ReplyStep step = reply_.reader->Feed({bytes, static_cast<std::size_t>(n)});
    if (step.kind == ReplyStep::Kind::NeedMore) return n;
    reply_.headerPending = false;
    if (!ApplyReplyHeader(step)) return 0;
    if (reply_.reader->Complete()) {
        // A reply whose announced body is empty is over with its header.
        reply_.next = NextStep::EndComplete;
        return 0;
    }
    // The body bytes of this read are delivered as the next step, once the owner has heard of
    // the header; they are kept apart, as handlers may read on into the receive buffer.
    const auto bodyBytes = static_cast<int64_t>(n - static_cast<int64_t>(step.consumed));
    if (bodyBytes > 0 && !redirecting_) {
        reply_.headerBody.assign(bytes + step.consumed, bytes + n);
        reply_.next = NextStep::HeaderBody;
    }
    return bodyBytes;
}

int64_t DataConnection::BodyStep(const uint8_t* bytes, int64_t n) {
    const ReplyStep step = reply_.reader->Feed({bytes, static_cast<std::size_t>(n)});
    int64_t accepted = 0;
    if (!step.body.empty()) accepted = DeliverData(step.body.data(), static_cast<int64_t>(step.body.size()));
    if (reply_.next != NextStep::None || finished_ || !isConnected_) return accepted;
    // Whatever the server sends behind the announced length is not part of the resource.
    if (step.complete) {
        reply_.next = NextStep::EndComplete;
        return 0;
    }
    return accepted;
}

}  // namespace orvalis::engine
