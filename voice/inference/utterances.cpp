#include "voice/inference/utterances.h"

#include <algorithm>
#include <numeric>

#include "voice/inference/log_mel.h"

namespace orvalis::voice {

namespace {
// Speech: louder than the noise floor by this much (scaled log-mel units: 10 dB each).
constexpr float kSpeechAbove = 0.9f;
// The floor falls at once to a quieter frame and, outside speech, rises by this much a frame
// (10 dB a second): a louder room is learnt within seconds, a word does not lift it.
constexpr float kFloorRise = 0.01f;
// The first step's frames span the zeros before the stream's start: not the room's noise.
constexpr int64_t kStartFrames = 8;
// The frames whose window still reaches back into the made-up lead-in: they teach the floor
// as the room's first frames do, but what they hold of the lead-in is never speech (louder than
// a room that opens with digital silence, it would start a sound that runs into the room).
constexpr int64_t kStraddlingFrames = (kMelWindow - 1) / kMelHop;
// Speech is also within this much of the loudest recent frame (30 dB), which falls by
// kPeakFall a frame (20 dB a second): a room's echo after a word, heard over a floor as quiet
// as noise suppression or a digital source leaves, dies below it within a few tenths of a
// second, where the floor alone would take it for speech that runs into the next word.
constexpr float kBelowPeak = 3.0f;
constexpr float kPeakFall = 0.02f;
}  // namespace

UtteranceFinder::UtteranceFinder(Handler handler) : handler_(std::move(handler)) { Reset(); }

void UtteranceFinder::Reset(int64_t leadInFrames) {
    frame_ = 0;
    startFrames_ = std::max(kStartFrames, leadInFrames);
    madeUpUntil_ = leadInFrames > 0 ? leadInFrames + kStraddlingFrames : 0;
    earlyEnd_ = startFrames_ + kEarlyFrames;
    noiseKnown_ = false;
    peak_ = 0;
    quietSince_ = -kQuietBefore;
    speechStart_ = lastSpeech_ = aboveSince_ = -1;
    isolated_ = pending_ = false;
    embeddings_.clear();
    early_.clear();
    recent_.clear();
    handedOn_ = -1;
}

void UtteranceFinder::Frame(const float* frame) {
    float level = std::accumulate(frame, frame + kMelBands, 0.0f) / kMelBands;
    int64_t now = frame_++;
    if (now < startFrames_) return;
    recent_.push_back(level);
    if (recent_.size() > static_cast<size_t>(kLongest)) recent_.pop_front();
    bool early = now < earlyEnd_;
    if (early) early_.push_back(level);
    bool floorFalls = noiseKnown_ && level < noise_;
    Lift lift = Judge(level, now);
    if (early && floorFalls) {
        JudgeAgain(early_, startFrames_, -kQuietBefore);
    } else if (lift != Lift::kNone) {
        // The recent frames are all the louder room's. When quiet came before it, that quiet
        // counts before them, so a word said soon after the room began still stands alone.
        int64_t first = now + 1 - static_cast<int64_t>(recent_.size());
        JudgeAgain(recent_, first, lift == Lift::kAfterQuiet ? first - kQuietBefore : first);
        // The room has been heard: the floor is its own, and judging the start again would
        // bring back a floor learnt on what came before it (digital silence).
        earlyEnd_ = now;
        early_.clear();
    }
}

void UtteranceFinder::JudgeAgain(const std::deque<float>& levels, int64_t first, int64_t quietSince) {
    speechStart_ = lastSpeech_ = aboveSince_ = -1;
    quietSince_ = quietSince;
    isolated_ = false;
    peak_ = noise_;
    for (size_t i = 0; i < levels.size(); ++i) Judge(levels[i], first + static_cast<int64_t>(i));
}

UtteranceFinder::Lift UtteranceFinder::Judge(float level, int64_t now) {
    if (!noiseKnown_ || level < noise_) {
        noise_ = level;
        peak_ = level;
        noiseKnown_ = true;
    }
    peak_ = std::max(level, peak_ - kPeakFall);
    bool above = now >= madeUpUntil_ && level > noise_ + kSpeechAbove;
    bool speech = above && level > peak_ - kBelowPeak;
    if (!speech) noise_ += kFloorRise;
    if (!above) aboveSince_ = -1;
    else if (aboveSince_ < 0) aboveSince_ = now;
    if (speech) {
        if (speechStart_ < 0) {
            speechStart_ = now;
            isolated_ = now - quietSince_ >= kQuietBefore;
        }
        lastSpeech_ = now;
    }
    // Louder than the floor for longer than any word, as speech or as a word's echo: the room
    // itself got louder, and its quietest recent frame is the floor. The echo counts too: a
    // faint room after digital silence is louder than that floor throughout, while a word said
    // in it ends as speech at the word's end, well below the word, and so would never last.
    bool speechLasted = speech && now - speechStart_ >= kLongest;
    if (speechLasted || (above && now - aboveSince_ >= kLongest)) {
        noise_ = *std::min_element(recent_.begin(), recent_.end());
        // Whether the louder sound came after quiet: then a word early in it stands alone.
        int64_t since = speechLasted ? speechStart_ : aboveSince_;
        bool afterQuiet = since - quietSince_ >= kQuietBefore && (speechStart_ < 0 || speechStart_ >= since);
        return afterQuiet ? Lift::kAfterQuiet : Lift::kAfterSound;
    }
    if (speech || speechStart_ < 0 || now - lastSpeech_ < kHangover) return Lift::kNone;
    // The utterance has ended. One that begins before the last one handed on had ended is that
    // one again, found anew (its bounds a frame apart) when the start was judged again.
    int64_t length = lastSpeech_ - speechStart_ + 1;
    if (isolated_ && length >= kShortest && length <= kLongest && !pending_ && speechStart_ > handedOn_) {
        utterance_ = Utterance{speechStart_, lastSpeech_, now, {}};
        pending_ = true;
    }
    quietSince_ = lastSpeech_ + 1;
    speechStart_ = lastSpeech_ = -1;
    return Lift::kNone;
}

void UtteranceFinder::Embedding(const std::vector<float>& embedding) {
    embeddings_.push_back({frame_ - 1, embedding});
    if (embeddings_.size() > kKeptEmbeddings) embeddings_.pop_front();
    if (!pending_) return;
    pending_ = false;
    handedOn_ = utterance_.lastFrame;
    // A new utterance began before this embedding: this one was not followed by quiet long
    // enough for it to stand alone.
    if (speechStart_ >= 0 && speechStart_ - utterance_.lastFrame < kQuietBefore) return;
    // The embeddings up to the first that covers the frame where it ended, as when it is found
    // on time; one found when the frames were judged again ended a while ago.
    size_t end = 0;
    while (end + 1 < embeddings_.size() && embeddings_[end].lastFrame < utterance_.endFrame) ++end;
    size_t begin = end + 1 >= static_cast<size_t>(kUtteranceEmbeddings) ? end + 1 - kUtteranceEmbeddings : 0;
    std::vector<float> features;
    features.reserve(kUtteranceEmbeddings * kEmbeddingSize);
    // Too early in the stream for a full history: the oldest embedding stands in for the missing.
    for (size_t i = end + 1 - begin; i < static_cast<size_t>(kUtteranceEmbeddings); ++i)
        features.insert(features.end(), embeddings_[begin].values.begin(), embeddings_[begin].values.end());
    for (size_t i = begin; i <= end; ++i)
        features.insert(features.end(), embeddings_[i].values.begin(), embeddings_[i].values.end());
    utterance_.features = std::move(features);
    handler_(utterance_);
}

}  // namespace orvalis::voice
