#pragma once
// A learnt decision in place of the two thresholds: a logistic layer over a few features of one
// candidate command (the classifier's likeliest command, or the one the second opinion named),
// fitted by bench/voice/fit_decision.py on the voices held out of the classifier's training,
// stored in the same classifier file. A candidate is taken when its logit is above zero; of two
// candidates, the one with the larger logit.
#include <array>
#include <cmath>
#include <variant>

#include "voice/inference/decision_thresholds.h"

namespace orvalis::voice {

// The features, in the order of the weights (command_decision.cpp computes them; the fitting
// script computes the same):
//   0 log of the candidate's probability      1 log of "no command"'s probability
//   2 log of the likeliest other command's     3 the candidate is the classifier's likeliest
//   4 the second opinion heard the candidate   5 it heard the candidate with more after it
//   6 it heard another command                 7 it heard nothing
//   8 feature 0 when it heard the candidate, else 0
// Probabilities below kDecisionFloor count as kDecisionFloor: the logs stay finite, and the
// tuning records (scores printed to three decimals) say nothing finer.
inline constexpr int kDecisionFeatures = 9;
inline constexpr float kDecisionFloor = 0.001f;

struct DecisionLayer {
    std::array<float, kDecisionFeatures> weight{};
    float bias = 0.0f;

    bool Valid() const {
        for (float w : weight)
            if (!std::isfinite(w)) return false;
        return std::isfinite(bias);
    }
};

// What decides over one classifier's scores: the thresholds of an older file, or its layer.
using DecisionRule = std::variant<DecisionThresholds, DecisionLayer>;

}  // namespace orvalis::voice
