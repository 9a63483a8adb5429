// The speech front end's model files: any bytes are either refused or read as a model whose
// every tensor holds as many values as its dimensions say; a model the log-mel or embedding
// loader accepts runs on a window of sound and gives results of the sizes the front end uses,
// reading nothing outside its tensors. The same bytes as a command classifier: refused, or
// read with thresholds that are probabilities and layers that give a score per label.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "voice/inference/command_classifier.h"
#include "voice/inference/log_mel.h"
#include "voice/inference/onnx_graph.h"
#include "voice/inference/speech_embedding.h"
#include "voice/inference/utterances.h"

using namespace orvalis::voice;

namespace {

void CheckTensor(const OnnxTensor& t) {
    size_t count = 1;
    for (int64_t d : t.dims) {
        FUZZ_CHECK(d >= 0);
        count *= static_cast<size_t>(d);
    }
    // A float tensor or an int64 one, never both, with exactly its values.
    FUZZ_CHECK((t.floats.size() == count && t.ints.empty()) || (t.ints.size() == count && t.floats.empty()));
}

void CheckClassifier(const std::string& bytes) {
    CommandClassifier classifier;
    std::istringstream in(bytes);
    std::string error;
    const std::vector<float> features(static_cast<size_t>(kUtteranceEmbeddings) * kEmbeddingSize, 0.25f);
    if (!classifier.Load(in, "fuzz", error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(classifier.Labels().empty());
        FUZZ_CHECK(classifier.Scores(features).empty());
        return;
    }
    FUZZ_CHECK(classifier.Thresholds().Valid());
    FUZZ_CHECK(classifier.Labels().size() >= 2);
    FUZZ_CHECK(classifier.Scores(features).size() == classifier.Labels().size());
}

}  // namespace

ORVALIS_FUZZ_TARGET {
    CheckClassifier(std::string(orvalis::fuzz::AsText(data, size)));
    OnnxGraph graph;
    std::string error;
    if (!ParseOnnx(std::string(orvalis::fuzz::AsText(data, size)), graph, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const auto& [name, tensor] : graph.constants) CheckTensor(tensor);
    for (const auto& node : graph.nodes)
        for (const auto& [name, tensor] : node.tensors) CheckTensor(tensor);

    LogMel mel;
    const std::vector<float> samples(kMelWindow + 3 * kMelHop, 100.0f);
    if (mel.Load(graph, error)) {
        FUZZ_CHECK(mel.Compute(samples.data(), samples.size()).size() == 4u * kMelBands);
    } else {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(mel.Compute(samples.data(), samples.size()).empty());
    }

    SpeechEmbedding embedding;
    error.clear();
    const std::vector<float> frames(static_cast<size_t>(kEmbeddingFrames) * kMelBands, 0.5f);
    if (embedding.Load(graph, error)) {
        FUZZ_CHECK(embedding.Embed(frames.data()).size() == static_cast<size_t>(kEmbeddingSize));
    } else {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(embedding.Embed(frames.data()).empty());
    }
    return 0;
}
