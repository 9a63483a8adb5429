#pragma once
// What both recognisers are put through alike: a whole file heard, activation after
// deactivation, and the lines they give when they cannot listen.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/main_loop_wait.h"
#include "support/sound_server.h"
#include "support/temp_folder.h"
#include "voice/recognizer/capture_pipeline.h"
#include "voice/recognizer/status_texts.h"
#include "voice/speech_files.h"

namespace orvalis::testing {

// Runs `recogniser` over its whole file, adding every phrase it delivers to `phrases`. A failure
// it reports fails the test.
inline void HearWholeFile(voice::CaptureRecognizer& recogniser, std::vector<std::string>& phrases,
                          int timeoutMs = 120000) {
    bool ended = false;
    recogniser.SetPhraseHandler([&](const std::string& p) { phrases.push_back(p); });
    recogniser.SetEndHandler([&] { ended = true; });
    recogniser.SetFailureHandler([&](const std::string& what) {
        ADD_FAILURE() << what;
        ended = true;
    });
    EXPECT_EQ(recogniser.Activate(), "");
    EXPECT_TRUE(RunUntil([&] { return ended; }, timeoutMs));
    // Nothing it says later reaches this frame's variables.
    recogniser.SetPhraseHandler(nullptr);
    recogniser.SetEndHandler(nullptr);
    recogniser.SetFailureHandler(nullptr);
}

// Every phrase a `Recogniser` made from `files` delivers for the whole of `wav`.
template <class Recogniser, class ModelFiles>
std::vector<std::string> RecogniseFile(const ModelFiles& files, const std::string& wav) {
    Recogniser recogniser(files, voice::AudioSource{wav, false});
    std::vector<std::string> phrases;
    HearWholeFile(recogniser, phrases);
    return phrases;
}

// How the command words of every window came out, spoken by two voices at two speeds.
struct CommandWordsHeard {
    size_t right = 0, spoken = 0;           // words right in order, of words spoken
    std::map<std::string, int> heardRight;  // renditions that gave each word
};

// Each rendition's phrases by `recognise` (a file's phrases), each phrase looked at by `check`.
inline CommandWordsHeard HearCommandWords(const std::function<std::vector<std::string>(const std::string& wav)>& recognise,
                                          const std::function<void(const std::string& phrase)>& check) {
    const struct {
        const char* voice;
        int speed;
    } renditions[] = {{"en-us", 150}, {"en-us", 190}, {"en", 150}, {"en", 190}};
    CommandWordsHeard result;
    for (const auto& r : renditions) {
        std::vector<std::string> heard = recognise(Files().Words(r.voice, r.speed, kCommands));
        std::string trace = std::string(r.voice) + " at " + std::to_string(r.speed) + ": " + Joined(heard);
        SCOPED_TRACE(trace);
        std::cout << trace << "\n";
        for (const auto& phrase : heard) check(phrase);
        for (const auto& p : heard)
            if (std::find(kCommands.begin(), kCommands.end(), p) != kCommands.end()) ++result.heardRight[p];
        result.right += RightInOrder(kCommands, heard);
        result.spoken += kCommands.size();
    }
    std::cout << "command words heard exactly: " << result.right << " of " << result.spoken << "\n";
    return result;
}

// "go forward ten meters" said by a person (16 kHz, 16-bit, no header) as a WAV file in
// `folder`; `extra`: sox effects after it.
inline std::string HumanRecording(TempFolder& folder, const std::vector<std::string>& extra = {}) {
    const std::string raw = "/usr/share/pocketsphinx/test/data/goforward.raw";
    std::string wav = folder.File("goforward.wav");
    std::vector<std::string> args = {"sox", "-t", "raw", "-r", "16000", "-e", "signed-integer", "-b", "16", "-c", "1",
                                     raw, wav};
    args.insert(args.end(), extra.begin(), extra.end());
    RunTool(args);
    return wav;
}

// `recogniser` on the command words at speaking pace, as from a microphone: it delivers nothing
// while inactive, and hears again when activated again.
inline void ExpectSilentWhileInactiveAndHearingWhenActiveAgain(voice::CaptureRecognizer& recogniser) {
    std::vector<std::string> phrases;
    recogniser.SetPhraseHandler([&](const std::string& p) { phrases.push_back(p); });
    ASSERT_EQ(recogniser.Activate(), "");
    ASSERT_TRUE(RunUntil([&] { return !phrases.empty(); }, 30000));
    recogniser.Deactivate();
    EXPECT_FALSE(recogniser.Active());
    size_t before = phrases.size();
    RunUntil([] { return false; }, 3000);
    EXPECT_EQ(phrases.size(), before);

    ASSERT_EQ(recogniser.Activate(), "");
    EXPECT_TRUE(recogniser.Active());
    EXPECT_TRUE(RunUntil([&] { return phrases.size() > before; }, 30000));
    recogniser.SetPhraseHandler(nullptr);
}

// Activation fails with `expected` and leaves `recogniser` inactive.
inline void ExpectCannotListen(voice::CaptureRecognizer& recogniser, const std::string& expected) {
    EXPECT_EQ(recogniser.Activate(), expected);
    EXPECT_FALSE(recogniser.Active());
}

// Each case's recogniser, made on a second of quiet from the case's `files`, fails with the
// case's `expected` line; one made from `good` files on a file that is not there says it
// cannot read the file.
template <class Recogniser, class Case, size_t N>
void ExpectEachCannotListen(const Case (&cases)[N], const decltype(Case::files)& good) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recogniser recogniser(c.files, voice::AudioSource{Files().Silence(1), false});
        ExpectCannotListen(recogniser, c.expected);
    }
    Recogniser unreadable(good, voice::AudioSource{"/nonexistent.wav", false});
    ExpectCannotListen(unreadable, voice::kNoAudioFile);
}

// `recogniser` on the microphone, with no sound server at the address it is given and an ALSA
// configuration with no devices: it says so, stays inactive, and may be deactivated.
inline void ExpectNoSoundServerFound(voice::CaptureRecognizer& recogniser) {
    TempFolder folder;
    folder.Write("asound.conf", "");
    g_setenv("PULSE_SERVER", "unix:/nonexistent/pulse", TRUE);
    g_setenv("ALSA_CONFIG_PATH", folder.File("asound.conf").c_str(), TRUE);
    ExpectCannotListen(recogniser, voice::kNoSoundServer);
    recogniser.Deactivate();  // harmless
    g_unsetenv("PULSE_SERVER");
    g_unsetenv("ALSA_CONFIG_PATH");
}

// `recogniser` on the microphone, through a sound server of the test's own. With no microphone
// there it says so (as it starts, or once the server has refused the stream) and stays
// inactive; with one plugged in it listens, and says the microphone stopped working when it
// is unplugged while listened to.
inline void ExpectMicrophoneNotFoundThenLost(voice::CaptureRecognizer& recogniser) {
    SoundServer sound;
    g_setenv("PULSE_SERVER", sound.Address().c_str(), TRUE);
    std::string failure;
    recogniser.SetFailureHandler([&](const std::string& what) { failure = what; });

    std::string now = recogniser.Activate();
    if (now.empty()) {
        EXPECT_TRUE(RunUntil([&] { return !failure.empty(); }, 10000)) << sound.Log();
    }
    EXPECT_EQ(now.empty() ? failure : now, voice::kNoMicrophone);
    EXPECT_FALSE(recogniser.Active());

    failure.clear();
    int microphone = sound.PlugMicrophone();
    ASSERT_GE(microphone, 0) << sound.Log();
    EXPECT_EQ(recogniser.Activate(), "");
    // Listening: its stream runs and sound has come.
    ASSERT_TRUE(RunUntil([&] { return (sound.Recording() && recogniser.HeardSound()) || !failure.empty(); }, 10000))
        << sound.Log();
    EXPECT_EQ(failure, "");
    ASSERT_TRUE(sound.Unplug(microphone));
    EXPECT_TRUE(RunUntil([&] { return !failure.empty(); }, 10000));
    EXPECT_EQ(failure, voice::kMicrophoneLost);
    EXPECT_FALSE(recogniser.Active());
    recogniser.SetFailureHandler(nullptr);
    g_unsetenv("PULSE_SERVER");
}

}  // namespace orvalis::testing
