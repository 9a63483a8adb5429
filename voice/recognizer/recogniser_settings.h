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
// The speech/silence threshold (log ratio of signal to noise level) is raised from 2 so that
// the noise before a word does not open the phrase early, which cost the first word of a
// session most often (measured on synthetic voices the tests do not use: 60 of 95 command
// words right at 3.0, 57 at 2.0 and at 3.5).
inline constexpr RecogniserSetting kRecogniserSettings[] = {
    {"-vad_postspeech", 25, false},
    {"-vad_threshold", 3.0, true},
};

}  // namespace orvalis::voice
