#pragma once
// The two probabilities at which the command recogniser takes an utterance for a command. They
// belong to one trained classifier and travel in its file, so a retrained classifier comes with
// its own: bench/voice/choose_thresholds.py chooses them on voices held out of the training,
// never on the benchmark's, for the most commands right less twice the near misses taken (a
// false command acts in a window, a missed one is only said again).
#include <cmath>

namespace orvalis::voice {

struct DecisionThresholds {
    // The classifier alone decides when it gives a command at least this probability.
    float alone;
    // The classifier and the second opinion agree on a command, and the classifier gives it at
    // least this probability (on voices it has not heard, the classifier tends to put the right
    // command second to "no command").
    float agreed;

    // Probabilities, and `alone` above zero: at zero every sound would be taken for a command.
    bool Valid() const {
        return std::isfinite(alone) && std::isfinite(agreed) && alone > 0.0f && alone <= 1.0f &&
               agreed >= 0.0f && agreed <= 1.0f;
    }
};

}  // namespace orvalis::voice
