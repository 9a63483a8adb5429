#pragma once
// What status panel 1 says when voice commands cannot run: one short line each (the panel is
// about 450 pixels wide), naming what is missing so that the user knows what to connect or
// install.
namespace orvalis::voice {

// How each of them begins (the lesson of "Teach my voice" says the rest in its own words).
inline constexpr const char* kVoiceOffPrefix = "Voice commands off: ";

inline constexpr const char* kNoRecogniser = "Voice commands off: speech recogniser not installed";
inline constexpr const char* kNoAcousticModel = "Voice commands off: speech model not installed";
// A model file that is there but cannot be read as the model it should be (a damaged install, a
// wrong or cut-short download).
inline constexpr const char* kModelDamaged = "Voice commands off: voice model damaged";
inline constexpr const char* kNoCommandModel = "Voice commands off: command word model missing";
inline constexpr const char* kNoSoundServer = "Voice commands off: no microphone or sound server found";
inline constexpr const char* kNoMicrophone = "Voice commands off: no microphone found";
inline constexpr const char* kMicrophoneLost = "Voice commands off: the microphone stopped working";
inline constexpr const char* kNoAudioFile = "Voice commands off: sound file cannot be read";

// Listening, but without what "Teach my voice" kept: its file cannot be read.
inline constexpr const char* kUserVoiceUnread = "Your taught voice could not be read: teach it again";

}  // namespace orvalis::voice
