#include "voice/inference/speech_front_end.h"

#include <algorithm>
#include <cmath>

#include "core/program_folder.h"

namespace orvalis::voice {

namespace {
// Samples of the previous step that the first frame of a step spans besides its own hop.
constexpr size_t kContext = kMelWindow - kMelHop;  // 352
}  // namespace

bool FrontEndModels::Load(const std::string& folder, std::string& error) {
    return mel.Load(core::InFolder(folder, "melspectrogram.onnx"), error) &&
           embedding.Load(core::InFolder(folder, "embedding_model.onnx"), error);
}

SpeechFrontEnd::SpeechFrontEnd(const FrontEndModels& models) : models_(models), stream_(models.embedding) { Reset(); }

void SpeechFrontEnd::Reset() {
    stream_.Reset();
    // The stream starts after silence: the first step's context is zeros.
    pending_.assign(kContext, 0.0f);
}

void SpeechFrontEnd::SetFrameWarp(float factor) { warp_ = factor > 0.0f ? factor : 1.0f; }

const float* SpeechFrontEnd::Warped(const float* frame) {
    // Piecewise linear in the band index (vocal tract length perturbation): band b takes what
    // lay at b / factor up to a knee, then a straight line to the top band, so no band reads
    // past the frame and the top stays where it was.
    const float top = kMelBands - 1;
    const float knee = 0.8f * top * std::min(1.0f, warp_);
    warped_.resize(kMelBands);
    for (int b = 0; b < kMelBands; ++b) {
        float source = b <= knee ? b / warp_ : knee / warp_ + (b - knee) * (top - knee / warp_) / (top - knee);
        source = std::clamp(source, 0.0f, top);
        int low = static_cast<int>(std::floor(source));
        int high = std::min(low + 1, kMelBands - 1);
        float share = source - low;
        warped_[b] = frame[low] * (1.0f - share) + frame[high] * share;
    }
    return warped_.data();
}

void SpeechFrontEnd::Push(const int16_t* samples, size_t count, const EmbeddingHandler& onEmbedding,
                          const FrameHandler& onFrame) {
    for (size_t i = 0; i < count; ++i) {
        pending_.push_back(static_cast<float>(samples[i]));
        if (pending_.size() < kContext + kStepSamples) continue;
        std::vector<float> frames = models_.mel.Compute(pending_.data(), pending_.size());
        // The embedding network takes the model's dB values scaled as x / 10 + 2.
        for (float& v : frames) v = v / 10.0f + 2.0f;
        for (size_t f = 0; f + kMelBands <= frames.size(); f += kMelBands) {
            const float* frame = frames.data() + f;
            if (warp_ != 1.0f) frame = Warped(frame);
            if (onFrame) onFrame(frame);
            if (stream_.Push(frame, embedding_) && onEmbedding) onEmbedding(embedding_);
        }
        pending_.erase(pending_.begin(), pending_.end() - kContext);
    }
}

}  // namespace orvalis::voice
