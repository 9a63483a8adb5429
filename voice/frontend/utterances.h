#pragma once
// Endpointing: finds isolated utterances in the stream of log-mel frames and hands each one on
// with the embeddings that cover it, at the moment it has ended.
//
// A command is one word said alone: an utterance counts only when the quiet before it and after
// it is long enough and the speech between is no longer than a long word; a word inside a
// longer phrase ("go forward ten meters") is part of one long utterance and is dropped. Speech
// is a frame whose loudness is well above the noise floor, which follows the quietest frames,
// and not far below the loudest recent one (a word's echo in a room is not more speech).
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "voice/frontend/speech_embedding.h"

namespace orvalis::voice {

// Embeddings (each kEmbeddingSize values) before an utterance's end that the classifier reads.
inline constexpr int kUtteranceEmbeddings = 16;

struct Utterance {
    int64_t firstFrame = 0, lastFrame = 0;  // first and last speech frame (10 ms each)
    int64_t endFrame = 0;                   // the frame at which it was found to have ended
    std::vector<float> features;            // kUtteranceEmbeddings x kEmbeddingSize, oldest first
};

class UtteranceFinder {
public:
    using Handler = std::function<void(const Utterance&)>;
    explicit UtteranceFinder(Handler handler) : handler_(std::move(handler)) {}
    // Every mel frame (scaled as the embedding network takes them), in order.
    void Frame(const float* frame);
    // Every embedding, in order; it covers the last kEmbeddingFrames frames given.
    void Embedding(const std::vector<float>& embedding);
    void Reset();

    // Frames of quiet that end an utterance (a pause inside a word is shorter).
    static constexpr int kHangover = 22;
    // Frames of quiet needed before an utterance.
    static constexpr int kQuietBefore = 30;
    // The shortest and longest speech an utterance may span, in frames.
    static constexpr int kShortest = 12;
    static constexpr int kLongest = 130;

private:
    Handler handler_;
    int64_t frame_ = 0;
    float noise_ = 0;  // noise floor, mean scaled log-mel value
    float peak_ = 0;   // the loudest recent frame, falling slowly
    bool noiseKnown_ = false;
    int64_t quietSince_ = 0;    // first frame of the current quiet stretch
    int64_t speechStart_ = -1;  // first speech frame of the current utterance, or -1
    int64_t lastSpeech_ = -1;
    bool isolated_ = false;  // the current utterance had enough quiet before it
    bool pending_ = false;   // ended, waiting for the embedding that covers its end
    Utterance utterance_;
    std::deque<std::vector<float>> embeddings_;
};

}  // namespace orvalis::voice
