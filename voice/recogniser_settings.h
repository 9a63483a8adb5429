#pragma once
// Decoder settings the pipeline element offers no property for. One table, so the browser and
// orvalis-listen run the recogniser the same way.
namespace orvalis::voice {

struct RecogniserSetting {
    const char* name;
    double value;
    bool isFloat;
};

// Frames are 10 ms. A phrase ends after this much silence: short enough that a command acts
// within a few tenths of a second of the end of the word, long enough that the pause inside
// a word ("op-tions") does not split it.
inline constexpr RecogniserSetting kRecogniserSettings[] = {
    {"-vad_postspeech", 25, false},
};

}  // namespace orvalis::voice
