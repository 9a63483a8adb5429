/*
 * Turns an utterance's classifier scores and second-opinion text into a command index or -1. One
 * DecideCommand form passes on to the threshold or the learnt-layer form; the latter scores at
 * most two candidates through DecisionFeatures and Logit. WeighTemplates then takes that answer
 * and may withdraw it, or supply one where there was none. Scores, labels and distances share one
 * index, and no state is kept between calls.
 */
#include "voice/recognizer/command_decision.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "voice/inference/voice_templates.h"

namespace orvalis::voice {

namespace {

// The likeliest command (never the last label, "no command").
int Likeliest(const std::vector<float>& scores, const std::vector<std::string>& labels) {
    int best = 0;
    // Strictly greater keeps the earlier label on a tie. A single label would give 0, "no command"
    // itself, so DecideCommand and WeighTemplates check for two first.
    for (size_t i = 1; i + 1 < labels.size(); ++i)
        if (scores[i] > scores[best]) best = static_cast<int>(i);
    return best;
}

// The second opinion heard `label` with more after it ("forwards", "saved", "backup", "back
// up"): the near miss the classifier most often takes for the command.
bool HeardLonger(const std::string& heard, const std::string& label) {
    return heard.size() > label.size() && strncasecmp(heard.c_str(), label.c_str(), label.size()) == 0;
}

float Log(float p) { return std::log(std::max(p, kDecisionFloor)); }

float Logit(const DecisionLayer& layer, const std::array<float, kDecisionFeatures>& x) {
    float sum = layer.bias;
    for (int i = 0; i < kDecisionFeatures; ++i) sum += layer.weight[i] * x[i];
    return sum;
}

}  // namespace

int WeighTemplates(int decided, const std::vector<float>& scores, const std::vector<std::string>& labels,
                   const std::string& heard, const std::vector<float>& distances, TemplateRule rule) {
    if (labels.size() < 2 || scores.size() != labels.size() || distances.size() != labels.size()) return decided;
    // The nearest rendering of any word but `label`.
    auto nearestOther = [&](int label) {
        float nearest = kNoTemplate;
        for (size_t i = 0; i + 1 < labels.size(); ++i)
            if (static_cast<int>(i) != label) nearest = std::min(nearest, distances[i]);
        return nearest;
    };
    if (decided >= 0) {
        // A word the user never taught is left to the classifier.
        const float own = distances[static_cast<size_t>(decided)];
        // A tie keeps the decision. At 0.030 from its own template and 0.025 from another's, the
        // command is dropped, not replaced by the nearer word.
        return own == kNoTemplate || own <= nearestOther(decided) ? decided : -1;
    }
    int best = Likeliest(scores, labels);
    const float own = distances[static_cast<size_t>(best)];
    // The longer-word veto holds here too, so templates cannot bring back such a near miss after
    // DecideCommand turned it down.
    if (scores[best] < rule.assistScore || own > rule.assistDistance || HeardLonger(heard, labels[best])) return -1;
    return own + rule.assistMargin <= nearestOther(best) ? best : -1;
}

int HeardLabel(const std::vector<std::string>& labels, const std::string& heard) {
    // The last label is "no command", which nobody says.
    for (size_t i = 0; i + 1 < labels.size(); ++i)
        if (strcasecmp(labels[i].c_str(), heard.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  DecisionThresholds thresholds) {
    if (labels.size() < 2 || scores.size() != labels.size()) return -1;
    int best = Likeliest(scores, labels);
    // Reaching `alone` settles the answer here, even as -1; `agreed` is tried only below it.
    if (scores[best] >= thresholds.alone) return HeardLonger(heard, labels[best]) ? -1 : best;
    int named = HeardLabel(labels, heard);
    // With `alone` 0.9 and `agreed` 0.3, scores of back 0.5 and save 0.35 with "save" heard give
    // save, though back scored higher.
    if (named >= 0 && scores[named] >= thresholds.agreed) return named;
    return -1;
}

std::array<float, kDecisionFeatures> DecisionFeatures(const std::vector<float>& scores,
                                                      const std::vector<std::string>& labels,
                                                      const std::string& heard, int candidate) {
    const size_t other = labels.size() - 1;
    float rival = 0.0f;
    for (size_t i = 0; i < other; ++i)
        if (static_cast<int>(i) != candidate) rival = std::max(rival, scores[i]);
    int named = HeardLabel(labels, heard);
    float self = Log(scores[candidate]);
    bool heardIt = named == candidate;
    // Logit pairs these with the weights by position, so their order must not change. The last
    // entry repeats the log score only on agreement, letting the layer weigh it differently then.
    return {self,
            Log(scores[other]),
            Log(rival),
            Likeliest(scores, labels) == candidate ? 1.0f : 0.0f,
            heardIt ? 1.0f : 0.0f,
            HeardLonger(heard, labels[candidate]) ? 1.0f : 0.0f,
            named >= 0 && !heardIt ? 1.0f : 0.0f,
            heard.empty() ? 1.0f : 0.0f,
            heardIt ? self : 0.0f};
}

int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  const DecisionLayer& layer) {
    if (labels.size() < 2 || scores.size() != labels.size()) return -1;
    int taken = -1;
    // Starting from zero refuses candidates without a positive logit: 0.4 then 1.1 takes the
    // second, -0.2 and -0.1 take neither. Equal logits keep the likeliest.
    float top = 0.0f;
    for (int candidate : {Likeliest(scores, labels), HeardLabel(labels, heard)}) {
        if (candidate < 0 || candidate == taken) continue;
        float logit = Logit(layer, DecisionFeatures(scores, labels, heard, candidate));
        if (logit > top) {
            top = logit;
            taken = candidate;
        }
    }
    return taken;
}

int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  const DecisionRule& rule) {
    // The held type picks the overload; an alternative without its own could convert back to
    // DecisionRule and recurse.
    return std::visit([&](const auto& r) { return DecideCommand(scores, labels, heard, r); }, rule);
}

}  // namespace orvalis::voice
