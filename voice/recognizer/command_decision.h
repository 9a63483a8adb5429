#pragma once
// Which command, if any, an utterance was: the classifier's scores and PocketSphinx's second
// opinion on the same samples, weighed together.
#include <array>
#include <string>
#include <vector>

#include "voice/inference/decision_layer.h"
#include "voice/inference/decision_thresholds.h"

namespace orvalis::voice {

// The index of the command label taken, or -1 for none: the classifier's likeliest command when
// it reaches `alone` and the second opinion did not hear that word with more after it, else the
// command the second opinion heard when the classifier gives it `agreed`. `labels` ends with
// "no command"; `heard` is the second opinion's words (matched whatever the letters' case).
int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  DecisionThresholds thresholds);

// The same decided by a learnt layer: of the classifier's likeliest command and the one the
// second opinion named, the candidate with the larger logit when it is above zero.
int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  const DecisionLayer& layer);

// By whichever rule the classifier file carries.
int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  const DecisionRule& rule);

// The user's own voice weighed in (see voice_templates.h). `distances`: the utterance's distance
// to each label's nearest template (kNoTemplate where the user taught none). A command decided
// stands unless the utterance is nearer the user's rendering of another word than of that one;
// when none was decided, the classifier's likeliest command is taken if it gives it at least
// `assistScore` and the utterance is within `assistDistance` of the user's rendering of it and
// `assistMargin` nearer it than any other word's. Chosen on the tuning voices, enrolled at one
// speed and heard at another (bench/voice/teach_bench.py --choose).
struct TemplateRule {
    float assistScore = 0.7f;
    float assistDistance = 0.04f;
    float assistMargin = 0.02f;
};
int WeighTemplates(int decided, const std::vector<float>& scores, const std::vector<std::string>& labels,
                   const std::string& heard, const std::vector<float>& distances, TemplateRule rule = {});

// The layer's features of command `candidate` (see decision_layer.h); scores and labels as above.
std::array<float, kDecisionFeatures> DecisionFeatures(const std::vector<float>& scores,
                                                      const std::vector<std::string>& labels,
                                                      const std::string& heard, int candidate);

// The label the second opinion named, or -1 when it named none of the commands.
int HeardLabel(const std::vector<std::string>& labels, const std::string& heard);

}  // namespace orvalis::voice
