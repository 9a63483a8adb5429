#pragma once
// Endpointing: finds isolated utterances in the stream of log-mel frames and hands each one on
// with the embeddings that cover it, at the moment it has ended.
//
// A command is one word said alone: an utterance counts only when the quiet before it and after
// it is long enough and the speech between is no longer than a long word; a word inside a
// longer phrase ("go forward ten meters") is part of one long utterance and is dropped. Speech
// is a frame whose loudness is well above the noise floor, which follows the quietest frames,
// and not far below the loudest recent one (a word's echo in a room is not more speech).
//
// The start of listening counts as quiet: a word said right after Start, or a recording that
// begins with the word, stands alone. Until the room has been heard, the floor may have been
// learnt on that first word itself; when a quieter frame lowers it early in the stream, the
// frames so far are judged again against the lower floor, so the first word is still found.
// Sound that stays well above the floor for longer than any word (a louder room after digital
// silence, a fan switched on) lifts the floor to the quietest of its recent frames.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "voice/inference/speech_embedding.h"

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
    explicit UtteranceFinder(Handler handler);
    // Every mel frame (scaled as the embedding network takes them), in order.
    void Frame(const float* frame);
    // Every embedding, in order; it covers the last kEmbeddingFrames frames given.
    void Embedding(const std::vector<float>& embedding);
    // A new stream; its first `leadInFrames` frames are made-up quiet (see LeadIn), which
    // counts as quiet before a word but says nothing of the room's noise.
    void Reset(int64_t leadInFrames = 0);

    // Frames of quiet that end an utterance (a pause inside a word is shorter).
    static constexpr int kHangover = 22;
    // Frames of quiet needed before an utterance.
    static constexpr int kQuietBefore = 30;
    // The shortest and longest speech an utterance may span, in frames (a slow speaker's
    // "favorites" takes 1.35 s).
    static constexpr int kShortest = 12;
    static constexpr int kLongest = 160;
    // The stretch at the stream's start whose frames are judged again when the floor falls.
    static constexpr int kEarlyFrames = kLongest + kHangover + 20;

private:
    // Whether a frame lifted the floor (sound longer than any word), and whether that sound
    // came after quiet.
    enum class Lift { kNone, kAfterSound, kAfterQuiet };
    // One frame's loudness judged: speech or quiet, the floor and the utterance's bounds moved.
    Lift Judge(float level, int64_t now);
    // Frames `first`... judged again against the floor as it is now, quiet from `quietSince`:
    // the early frames when the floor falls early, the recent ones when it was lifted.
    void JudgeAgain(const std::deque<float>& levels, int64_t first, int64_t quietSince);

    Handler handler_;
    int64_t frame_ = 0;
    int64_t startFrames_;  // frames at the start that are not the room's sound
    int64_t madeUpUntil_;  // the first frame that holds nothing of the made-up lead-in
    int64_t earlyEnd_;     // the first frame after the stretch that a falling floor judges again
    float noise_ = 0;  // noise floor, mean scaled log-mel value
    float peak_ = 0;   // the loudest recent frame, falling slowly
    bool noiseKnown_ = false;
    int64_t quietSince_ = -kQuietBefore;  // first frame of the current quiet stretch
    int64_t speechStart_ = -1;  // first speech frame of the current utterance, or -1
    int64_t lastSpeech_ = -1;
    int64_t aboveSince_ = -1;   // first of the frames in a row louder than the floor's speech margin, or -1
    bool isolated_ = false;  // the current utterance had enough quiet before it
    bool pending_ = false;   // ended, waiting for the embedding that covers its end
    Utterance utterance_;
    struct KeptEmbedding {
        int64_t lastFrame;  // the last frame it covers
        std::vector<float> values;
    };
    // The embeddings an utterance that ended as long ago as the frames judged again reach back
    // is read from, and the history before them.
    static constexpr size_t kKeptEmbeddings = kUtteranceEmbeddings + (kEarlyFrames + kHangover) / kEmbeddingStep + 2;
    std::deque<KeptEmbedding> embeddings_;
    std::deque<float> early_;     // the loudness of the frames since the start, while early
    std::deque<float> recent_;    // the loudness of the last kLongest frames
    int64_t handedOn_ = -1;       // last speech frame of the latest utterance handed on
};

}  // namespace orvalis::voice
