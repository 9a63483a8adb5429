#pragma once
// Which command, if any, an utterance was: the classifier's scores and PocketSphinx's second
// opinion on the same samples, weighed together.
#include <string>
#include <vector>

#include "voice/inference/decision_thresholds.h"

namespace orvalis::voice {

// The index of the command label taken, or -1 for none: the classifier's likeliest command when
// it reaches `alone` and the second opinion did not hear that word with more after it, else the
// command the second opinion heard when the classifier gives it `agreed`. `labels` ends with
// "no command"; `heard` is the second opinion's words (matched whatever the letters' case).
int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  DecisionThresholds thresholds);

// The label the second opinion named, or -1 when it named none of the commands.
int HeardLabel(const std::vector<std::string>& labels, const std::string& heard);

}  // namespace orvalis::voice
