// The user's voice templates file (MyVoice.bin): any bytes are either refused whole, leaving no
// template, or read as templates of the front end's shape with finite values and words a file
// may hold, which write back as the very bytes read; their distances to an utterance are
// distances (at least zero) or "none".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "voice/inference/speech_embedding.h"
#include "voice/inference/utterances.h"
#include "voice/inference/voice_templates.h"

using namespace orvalis::voice;

ORVALIS_FUZZ_TARGET {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VoiceTemplates templates;
    std::string error;
    if (!templates.Parse(bytes, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(templates.Empty());
        return 0;
    }
    FUZZ_CHECK(templates.All().size() <= VoiceTemplates::kMostTemplates);
    const size_t values = static_cast<size_t>(kUtteranceEmbeddings) * kEmbeddingSize;
    std::vector<std::string> labels = templates.Words();
    for (const auto& t : templates.All()) {
        FUZZ_CHECK(t.features.size() == values);
        FUZZ_CHECK(!t.word.empty() && t.word.size() <= VoiceTemplates::kLongestWord);
        for (float v : t.features) FUZZ_CHECK(std::isfinite(v));
    }
    FUZZ_CHECK(templates.Serialize() == bytes);
    labels.push_back("other");
    const std::vector<float> utterance(values, 0.5f);
    for (float d : templates.Distances(utterance, labels)) FUZZ_CHECK(d == kNoTemplate || (d >= 0.0f && std::isfinite(d)));
    return 0;
}
