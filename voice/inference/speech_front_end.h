#pragma once
// Samples in, a speech embedding every 80 ms out: the log-mel model and the embedding network
// in a stream.
//
// The log-mel model floors every value 80 dB below the loudest of what one call covers, so the
// chunking is part of the features: each call covers exactly one step, 1280 new samples (80 ms,
// 8 frames) plus the 352 samples before them that the first of those frames also spans. The
// training recipe computes its features through this same class (orvalis-embed), so the
// classifier meets in the program exactly the features it was trained on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "voice/inference/log_mel.h"
#include "voice/inference/speech_embedding.h"

namespace orvalis::voice {

inline constexpr int kSampleRate = 16000;
inline constexpr int kStepSamples = kEmbeddingStep * kMelHop;  // 1280

struct FrontEndModels {
    LogMel mel;
    SpeechEmbedding embedding;
    // Loads melspectrogram.onnx and embedding_model.onnx from `folder`.
    bool Load(const std::string& folder, std::string& error);
};

class SpeechFrontEnd {
public:
    explicit SpeechFrontEnd(const FrontEndModels& models);
    using EmbeddingHandler = std::function<void(const std::vector<float>& embedding)>;
    using FrameHandler = std::function<void(const float* frame)>;  // kMelBands values, scaled
    // 16-bit samples at 16 kHz, in pieces of any size.
    void Push(const int16_t* samples, size_t count, const EmbeddingHandler& onEmbedding,
              const FrameHandler& onFrame = nullptr);
    void Reset();
    // For training only (orvalis-embed --warp): each log-mel frame stretched along its bands by
    // `factor` before anything reads it, as a vocal tract `factor` times shorter moves the
    // formants up (1 leaves the frames as they are).
    void SetFrameWarp(float factor);

private:
    const FrontEndModels& models_;
    const float* Warped(const float* frame);
    float warp_ = 1.0f;
    std::vector<float> warped_;
    EmbeddingStream stream_;
    std::vector<float> pending_;  // context samples, then the new ones of the step
    std::vector<float> embedding_;
};

}  // namespace orvalis::voice
