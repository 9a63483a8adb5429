#include "voice/recognizer/command_decision.h"

#include <strings.h>

namespace orvalis::voice {

int HeardLabel(const std::vector<std::string>& labels, const std::string& heard) {
    // The last label is "no command", which nobody says.
    for (size_t i = 0; i + 1 < labels.size(); ++i)
        if (strcasecmp(labels[i].c_str(), heard.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

int DecideCommand(const std::vector<float>& scores, const std::vector<std::string>& labels, const std::string& heard,
                  DecisionThresholds thresholds) {
    if (labels.size() < 2 || scores.size() != labels.size()) return -1;
    int best = 0;
    for (size_t i = 1; i + 1 < labels.size(); ++i)
        if (scores[i] > scores[best]) best = static_cast<int>(i);
    if (scores[best] >= thresholds.alone) {
        // The second opinion heard the command with more after it ("forwards", "saved",
        // "backup", "back up"): the near miss the classifier most often takes for the command.
        const std::string& label = labels[best];
        bool longer = heard.size() > label.size() && strncasecmp(heard.c_str(), label.c_str(), label.size()) == 0;
        return longer ? -1 : best;
    }
    int named = HeardLabel(labels, heard);
    if (named >= 0 && scores[named] >= thresholds.agreed) return named;
    return -1;
}

}  // namespace orvalis::voice
