#pragma once
// What status panel 1 says when voice commands cannot run: one line each, naming what is
// missing so that the user knows what to connect or install.
namespace orvalis::voice {

inline constexpr const char* kNoRecogniser =
    "Voice commands are off: the speech recogniser is not installed (gstreamer1.0-pocketsphinx)";
inline constexpr const char* kNoAcousticModel =
    "Voice commands are off: the speech model is not installed (pocketsphinx-en-us)";
inline constexpr const char* kNoCommandModel =
    "Voice commands are off: the command word model is missing from the program folder";
inline constexpr const char* kNoSoundServer =
    "Voice commands are off: no sound server is running and no microphone was found";
inline constexpr const char* kNoMicrophone = "Voice commands are off: no microphone was found";
inline constexpr const char* kMicrophoneLost = "Voice commands are off: the microphone stopped working";
inline constexpr const char* kNoAudioFile = "Voice commands are off: the sound file cannot be read";

}  // namespace orvalis::voice
