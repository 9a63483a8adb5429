#pragma once
// The made-up quiet a stream starts with. The classifier reads a word together with the second
// or so of sound before it, and it learnt its words with a room's faint noise there; a word
// said right after Start (or a recording that begins with it) has nothing before it, and the
// stream's first embeddings would stand in for that history. Starting each stream with a
// second of the same faint noise gives the first word the history every later word has.
#include <cstdint>
#include <vector>

#include "voice/inference/speech_front_end.h"

namespace orvalis::voice {

// Whole steps, so the room's first sample starts a step of its own.
inline constexpr int kLeadInSamples = 13 * kStepSamples;  // 1.04 s
inline constexpr int kLeadInFrames = kLeadInSamples / kMelHop;

// White noise about 50 dB below full scale, the same every time.
inline std::vector<int16_t> LeadIn() {
    std::vector<int16_t> samples(kLeadInSamples);
    uint32_t state = 12345;
    for (auto& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int32_t>(state >> 24) * 197 / 255 - 98);
    }
    return samples;
}

}  // namespace orvalis::voice
