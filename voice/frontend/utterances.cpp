#include "voice/frontend/utterances.h"

#include <algorithm>
#include <numeric>

namespace orvalis::voice {

namespace {
// Speech: louder than the noise floor by this much (scaled log-mel units: 10 dB each).
constexpr float kSpeechAbove = 0.9f;
// The floor falls at once to a quieter frame and, outside speech, rises by this much a frame
// (10 dB a second): a louder room is learnt within seconds, a word does not lift it.
constexpr float kFloorRise = 0.01f;
// The first step's frames span the zeros before the stream's start: not the room's noise.
constexpr int64_t kStartFrames = 8;
// Speech is also within this much of the loudest recent frame (30 dB), which falls by
// kPeakFall a frame (20 dB a second): a room's echo after a word, heard over a floor as quiet
// as noise suppression or a digital source leaves, dies below it within a few tenths of a
// second, where the floor alone would take it for speech that runs into the next word.
constexpr float kBelowPeak = 3.0f;
constexpr float kPeakFall = 0.02f;
}  // namespace

void UtteranceFinder::Reset() {
    frame_ = 0;
    noiseKnown_ = false;
    peak_ = 0;
    quietSince_ = 0;
    speechStart_ = lastSpeech_ = -1;
    isolated_ = pending_ = false;
    embeddings_.clear();
}

void UtteranceFinder::Frame(const float* frame) {
    float level = std::accumulate(frame, frame + kMelBands, 0.0f) / kMelBands;
    int64_t now = frame_++;
    if (now < kStartFrames) {
        quietSince_ = now + 1;
        return;
    }
    if (!noiseKnown_ || level < noise_) {
        noise_ = level;
        peak_ = level;
        noiseKnown_ = true;
    }
    peak_ = std::max(level, peak_ - kPeakFall);
    bool speech = level > noise_ + kSpeechAbove && level > peak_ - kBelowPeak;
    if (!speech) noise_ += kFloorRise;
    if (speech) {
        if (speechStart_ < 0) {
            speechStart_ = now;
            isolated_ = now - quietSince_ >= kQuietBefore;
        }
        lastSpeech_ = now;
        return;
    }
    if (speechStart_ < 0) return;
    if (now - lastSpeech_ < kHangover) return;
    // The utterance has ended.
    int64_t length = lastSpeech_ - speechStart_ + 1;
    if (isolated_ && length >= kShortest && length <= kLongest && !pending_) {
        utterance_ = Utterance{speechStart_, lastSpeech_, now, {}};
        pending_ = true;
    }
    quietSince_ = lastSpeech_ + 1;
    speechStart_ = lastSpeech_ = -1;
}

void UtteranceFinder::Embedding(const std::vector<float>& embedding) {
    embeddings_.push_back(embedding);
    if (embeddings_.size() > static_cast<size_t>(kUtteranceEmbeddings)) embeddings_.pop_front();
    if (!pending_) return;
    pending_ = false;
    // A new utterance began before this embedding: this one was not followed by quiet long
    // enough for it to stand alone.
    if (speechStart_ >= 0 && speechStart_ - utterance_.lastFrame < kQuietBefore) return;
    std::vector<float> features;
    features.reserve(kUtteranceEmbeddings * kEmbeddingSize);
    // Too early in the stream for a full history: the oldest embedding stands in for the missing.
    for (size_t i = embeddings_.size(); i < static_cast<size_t>(kUtteranceEmbeddings); ++i)
        features.insert(features.end(), embeddings_.front().begin(), embeddings_.front().end());
    for (const auto& e : embeddings_) features.insert(features.end(), e.begin(), e.end());
    utterance_.features = std::move(features);
    handler_(utterance_);
}

}  // namespace orvalis::voice
