#include "voice/frontend/speech_front_end.h"

#include "platform/program_folder.h"

namespace orvalis::voice {

namespace {
// Samples of the previous step that the first frame of a step spans besides its own hop.
constexpr size_t kContext = kMelWindow - kMelHop;  // 352
}  // namespace

bool FrontEndModels::Load(const std::string& folder, std::string& error) {
    return mel.Load(platform::InFolder(folder, "melspectrogram.onnx"), error) &&
           embedding.Load(platform::InFolder(folder, "embedding_model.onnx"), error);
}

SpeechFrontEnd::SpeechFrontEnd(const FrontEndModels& models) : models_(models), stream_(models.embedding) { Reset(); }

void SpeechFrontEnd::Reset() {
    stream_.Reset();
    // The stream starts after silence: the first step's context is zeros.
    pending_.assign(kContext, 0.0f);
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
            if (onFrame) onFrame(frames.data() + f);
            if (stream_.Push(frames.data() + f, embedding_) && onEmbedding) onEmbedding(embedding_);
        }
        pending_.erase(pending_.begin(), pending_.end() - kContext);
    }
}

}  // namespace orvalis::voice
