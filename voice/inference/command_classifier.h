#pragma once
// The command classifier: an utterance's embeddings in, a score per command word and one for
// "no command" out. Its weights are trained by tools/voice-training/train_classifier.py and read from
// the program folder's voice/classifier.bin: a text header (labels, the decision chosen for these
// weights, layer shapes), then the weights and biases of its three layers as little-endian 32-bit
// floats; or of several such networks (an ensemble: their layers one member after another),
// whose probabilities are averaged. The decision is the learnt layer bench/voice/fit_decision.py fitted (format 3) or the
// two thresholds bench/voice/choose_thresholds.py chose (format 2, still read).
#include <Eigen/Core>
#include <istream>
#include <string>
#include <vector>

#include "voice/inference/decision_layer.h"
#include "voice/inference/decision_thresholds.h"

namespace orvalis::voice {

class CommandClassifier {
public:
    bool Load(const std::string& path, std::string& error);
    // The same from a stream; `name` is what the error names.
    bool Load(std::istream& in, const std::string& name, std::string& error);
    // The labels: the command words as the command tables write them, then "other".
    const std::vector<std::string>& Labels() const { return labels_; }
    // What decides over these weights' scores (a file without a decision is refused).
    const DecisionRule& Decision() const { return decision_; }
    // The thresholds of a format 2 file; for a learnt layer, nothing short of certainty.
    DecisionThresholds Thresholds() const {
        const auto* t = std::get_if<DecisionThresholds>(&decision_);
        return t ? *t : DecisionThresholds{1.0f, 1.0f};
    }
    // Probabilities in the order of Labels(), for kUtteranceEmbeddings x kEmbeddingSize values.
    std::vector<float> Scores(const std::vector<float>& features) const;
    // Networks in the file (1 for a single one).
    size_t Members() const { return layers_.size() / 3; }
    static constexpr size_t kMostMembers = 8;

private:
    struct Layer {
        Eigen::MatrixXf weight;  // out x in
        Eigen::VectorXf bias;
    };
    std::vector<std::string> labels_;
    DecisionRule decision_ = DecisionThresholds{1.0f, 1.0f};
    std::vector<Layer> layers_;  // per member: projection (per embedding), hidden, output
};

}  // namespace orvalis::voice
