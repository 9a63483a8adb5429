#pragma once
// The speech recogniser as the windows use it: free dictation that, while active, delivers each
// recognised phrase on the main loop as one text, and delivers nothing while inactive.
#include <functional>
#include <string>

namespace orvalis::core {

class SpeechRecognizer {
public:
    using PhraseHandler = std::function<void(const std::string& phrase)>;
    // A failure that shows after listening began (the microphone went away, the sound server
    // stopped). One line, written for the user.
    using FailureHandler = std::function<void(const std::string& what)>;

    virtual ~SpeechRecognizer() = default;

    virtual void SetPhraseHandler(PhraseHandler handler) = 0;
    virtual void SetFailureHandler(FailureHandler handler) = 0;

    // Makes dictation active. Returns "" when listening, otherwise one line saying what is
    // missing (the recogniser stays inactive then, and a later call tries again).
    virtual std::string Activate() = 0;
    // Makes dictation inactive: nothing is delivered and the microphone is no longer used.
    virtual void Deactivate() = 0;
    virtual bool Active() const = 0;
    // After an Activate that listens: one line for the user about something it listens without
    // (the user's taught voice, when its file cannot be read), or "".
    virtual std::string ListeningNotice() const { return ""; }
};

}  // namespace orvalis::core
