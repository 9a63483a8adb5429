// The recogniser on real speech through the real pipeline: WAV files spoken by espeak-ng at
// test time (two voices, two speeds, a faint noise floor so the recogniser never meets digital
// silence), fed to the same recogniser, model and settings the browser uses.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "voice/recognizer/gst_recognizer.h"
#include "voice/speech_files.h"
#include "voice/recognizer/status_texts.h"

namespace orvalis::testing {
namespace {

voice::ModelFiles Model() { return voice::ProgramModel(ORVALIS_PROGRAM_DIR); }

// Every phrase the recogniser delivers for the whole file.
std::vector<std::string> Recognise(const std::string& wav) {
    voice::GstRecognizer recogniser(Model(), voice::AudioSource{wav, false});
    std::vector<std::string> phrases;
    bool ended = false;
    recogniser.SetPhraseHandler([&](const std::string& p) { phrases.push_back(p); });
    recogniser.SetEndHandler([&] { ended = true; });
    recogniser.SetFailureHandler([&](const std::string& what) {
        ADD_FAILURE() << what;
        ended = true;
    });
    EXPECT_EQ(recogniser.Activate(), "");
    EXPECT_TRUE(RunUntil([&] { return ended; }, 120000));
    return phrases;
}

struct Rendition {
    const char* voice;
    int speed;
};

TEST(Recogniser, HearsTheCommandWordsOfEveryWindowSpokenByTwoVoicesAtTwoSpeeds) {
    const Rendition renditions[] = {{"en-us", 150}, {"en-us", 190}, {"en", 150}, {"en", 190}};
    std::map<std::string, int> heardRight;
    size_t right = 0, spoken = 0;
    for (const auto& r : renditions) {
        std::vector<std::string> heard = Recognise(Files().Words(r.voice, r.speed, kCommands));
        std::string trace = std::string(r.voice) + " at " + std::to_string(r.speed) + ": " + Joined(heard);
        SCOPED_TRACE(trace);
        std::cout << trace << "\n";
        for (const auto& phrase : heard) {
            // One text per phrase, with no outer blanks; "OK" comes as the tables spell it.
            EXPECT_FALSE(phrase.empty());
            EXPECT_NE(phrase.front(), ' ');
            EXPECT_NE(phrase.back(), ' ');
            EXPECT_TRUE(phrase != "ok" && phrase != "okay" && phrase != "Ok");
        }
        for (const auto& p : heard)
            if (std::find(kCommands.begin(), kCommands.end(), p) != kCommands.end()) ++heardRight[p];
        right += RightInOrder(kCommands, heard);
        spoken += kCommands.size();
    }
    std::cout << "command words heard exactly: " << right << " of " << spoken << "\n";
    // The stock acoustic model is the limit on synthetic speech; the benchmark measures
    // accuracy in full. Here: most words right, and every word right in some rendition.
    EXPECT_GE(right * 100, spoken * 75) << right << " of " << spoken;
    for (const auto& word : kCommands) EXPECT_GE(heardRight[word], 1) << "never heard: " << word;
}

TEST(Recogniser, TakesAlmostNoEverydayWordAndNoSilenceForACommand) {
    // Only a phrase that is a command word on its own acts; "yet alarm" matches no poller.
    std::vector<std::string> accepted;
    for (const char* voice : {"en-us", "en"}) {
        std::vector<std::string> heard = Recognise(Files().Words(voice, 150, kOffList));
        std::cout << voice << " off-list: " << Joined(heard) << "\n";
        for (const auto& phrase : heard)
            if (std::find(kCommands.begin(), kCommands.end(), phrase) != kCommands.end())
                accepted.push_back(std::string(voice) + ": " + phrase);
    }
    // The benchmark's goal is none; the stock acoustic model takes the British voice's "hello"
    // for "alarm". More than that one is a step back.
    EXPECT_LE(accepted.size(), 1u) << Joined(accepted);
    EXPECT_EQ(Recognise(Files().Silence(6)), std::vector<std::string>{});
}

TEST(Recogniser, HumanSpeechComesOutAsItsWordsNotAsACommand) {
    // A person saying "go forward ten meters" (16 kHz, 16-bit, no header).
    const std::string raw = "/usr/share/pocketsphinx/test/data/goforward.raw";
    TempFolder folder;
    std::string wav = folder.File("goforward.wav");
    RunTool({"sox", "-t", "raw", "-r", "16000", "-e", "signed-integer", "-b", "16", "-c", "1", raw, wav});
    std::vector<std::string> heard = Recognise(wav);
    std::cout << "human recording: " << Joined(heard) << "\n";
    ASSERT_EQ(heard.size(), 1u) << Joined(heard);
    EXPECT_NE(heard[0].find("go forward"), std::string::npos) << heard[0];
}

TEST(Recogniser, DeliversNothingWhileInactiveAndHearsAgainWhenActivatedAgain) {
    std::string wav = Files().Words("en-us", 150, kCommands);
    // At speaking pace, as from a microphone.
    voice::GstRecognizer recogniser(Model(), voice::AudioSource{wav, true});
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
}

TEST(Recogniser, SaysWhatIsMissingWhenItCannotListen) {
    struct Case {
        const char* name;
        voice::ModelFiles model;
        std::string expected;
    };
    voice::ModelFiles good = Model();
    const Case cases[] = {
        {"no acoustic model", {"/nonexistent/en-us", good.languageModel, good.dictionary}, voice::kNoAcousticModel},
        {"no command model", {good.acousticModel, "/nonexistent/commands.lm", good.dictionary}, voice::kNoCommandModel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voice::GstRecognizer recogniser(c.model, voice::AudioSource{Files().Silence(1), false});
        EXPECT_EQ(recogniser.Activate(), c.expected);
        EXPECT_FALSE(recogniser.Active());
    }
    voice::GstRecognizer unreadable(good, voice::AudioSource{"/nonexistent.wav", false});
    EXPECT_EQ(unreadable.Activate(), voice::kNoAudioFile);
}

TEST(Recogniser, WithoutSoundServerOrMicrophoneItSaysSoAndStaysInactive) {
    // No sound server at this address, and an ALSA configuration with no devices.
    TempFolder folder;
    folder.Write("asound.conf", "");
    g_setenv("PULSE_SERVER", "unix:/nonexistent/pulse", TRUE);
    g_setenv("ALSA_CONFIG_PATH", folder.File("asound.conf").c_str(), TRUE);
    voice::GstRecognizer recogniser(Model());
    std::string failure = recogniser.Activate();
    EXPECT_EQ(failure, voice::kNoSoundServer);
    EXPECT_FALSE(recogniser.Active());
    recogniser.Deactivate();  // harmless
    g_unsetenv("PULSE_SERVER");
    g_unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
}  // namespace orvalis::testing
