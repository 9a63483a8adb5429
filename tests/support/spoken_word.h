#pragma once
// One word spoken by espeak-ng into a WAV file, the way the recogniser meets a microphone: 16 kHz
// mono, a second of quiet either side, under a faint noise floor (digital silence is nothing a
// microphone delivers, and it upsets the recogniser's speech detector).
#include <cstdio>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace orvalis::testing {

// Writes `word` spoken by espeak-ng voice `voice` into `wav`; false (with `error` set) when a
// tool is missing or fails.
inline bool SpeakWord(const std::string& word, const std::string& wav, std::string& error,
                      const std::string& voice = "en-us") {
    std::string raw = wav + ".raw.wav", padded = wav + ".padded.wav", noise = wav + ".noise.wav";
    const std::vector<std::vector<std::string>> steps = {
        {"espeak-ng", "-v", voice, "-s", "150", "-w", raw, word},
        {"sox", raw, "-r", "16000", "-c", "1", "-b", "16", padded, "pad", "1", "1"},
        {"sh", "-c", "exec sox -R -n -r 16000 -c 1 -b 16 \"$1\" synth \"$(soxi -D \"$0\")\" whitenoise vol 0.003",
         padded, noise},
        {"sox", "-m", padded, noise, wav},
    };
    for (const auto& step : steps) {
        CommandResult r = RunCommand(step);
        if (!r.ran || r.exitStatus != 0) {
            error = step[0] + " failed: " + r.err;
            return false;
        }
    }
    for (const auto& f : {raw, padded, noise}) std::remove(f.c_str());
    return true;
}

}  // namespace orvalis::testing
