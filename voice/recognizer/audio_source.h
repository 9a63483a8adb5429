#pragma once
// Where the recogniser's audio comes from.
#include <string>

namespace orvalis::voice {

struct AudioSource {
    // Empty: the desktop's microphone (the sound server's default source, else ALSA's default
    // capture device). Otherwise a WAV file of 16-bit samples; other rates and channel counts
    // are converted in the pipeline.
    std::string wavFile;
    // For a file: feed it at the pace it would be spoken, as a microphone would (for timing
    // measurements). Otherwise as fast as the recogniser takes it.
    bool realTime = false;
};

}  // namespace orvalis::voice
