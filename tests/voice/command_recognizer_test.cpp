// The command recogniser (speech front end, endpointing, classifier) on real speech through the
// real pipeline: espeak-ng words fed from WAV files to the recogniser, models and classifier the
// browser uses. Only command words said alone are delivered, spelled as the tables write them.
#include <glib.h>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "voice/command_recognizer.h"
#include "voice/speech_files.h"
#include "voice/status_texts.h"

namespace orvalis::testing {
namespace {

voice::CommandModelFiles Model() { return voice::ProgramCommandModel(ORVALIS_PROGRAM_DIR); }

// Every command the recogniser delivers for the whole file.
std::vector<std::string> Recognise(const std::string& wav) {
    voice::CommandRecognizer recogniser(Model(), voice::AudioSource{wav, false});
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

TEST(CommandRecogniser, HearsTheCommandWordsOfEveryWindowSpokenByTwoVoicesAtTwoSpeeds) {
    const struct {
        const char* voice;
        int speed;
    } renditions[] = {{"en-us", 150}, {"en-us", 190}, {"en", 150}, {"en", 190}};
    std::map<std::string, int> heardRight;
    size_t right = 0, spoken = 0;
    for (const auto& r : renditions) {
        std::vector<std::string> heard = Recognise(Files().Words(r.voice, r.speed, kCommands));
        std::string trace = std::string(r.voice) + " at " + std::to_string(r.speed) + ": " + Joined(heard);
        SCOPED_TRACE(trace);
        std::cout << trace << "\n";
        // Nothing but command words, "OK" as the tables spell it.
        for (const auto& phrase : heard)
            EXPECT_NE(std::find(kCommands.begin(), kCommands.end(), phrase), kCommands.end()) << phrase;
        for (const auto& p : heard) ++heardRight[p];
        right += RightInOrder(kCommands, heard);
        spoken += kCommands.size();
    }
    std::cout << "command words heard exactly: " << right << " of " << spoken << "\n";
    // The benchmark measures accuracy on voices the classifier never heard; here, the test
    // voices: nearly every word right, and every word right in some rendition.
    EXPECT_GE(right * 100, spoken * 85) << right << " of " << spoken;
    for (const auto& word : kCommands) EXPECT_GE(heardRight[word], 1) << "never heard: " << word;
}

TEST(CommandRecogniser, TakesNoEverydayWordNoSilenceAndNoPhraseForACommand) {
    for (const char* voice : {"en-us", "en"}) {
        std::vector<std::string> heard = Recognise(Files().Words(voice, 150, kOffList));
        EXPECT_EQ(heard, std::vector<std::string>{}) << voice << ": " << Joined(heard);
    }
    EXPECT_EQ(Recognise(Files().Silence(6)), std::vector<std::string>{});
    // A person saying "go forward ten meters": a phrase, no command, though "forward" is one.
    const std::string raw = "/usr/share/pocketsphinx/test/data/goforward.raw";
    TempFolder folder;
    std::string wav = folder.File("goforward.wav");
    RunTool({"sox", "-t", "raw", "-r", "16000", "-e", "signed-integer", "-b", "16", "-c", "1", raw, wav, "pad", "1", "1"});
    EXPECT_EQ(Recognise(wav), std::vector<std::string>{});
}

TEST(CommandRecogniser, DeliversNothingWhileInactiveAndHearsAgainWhenActivatedAgain) {
    std::string wav = Files().Words("en-us", 150, kCommands);
    // At speaking pace, as from a microphone.
    voice::CommandRecognizer recogniser(Model(), voice::AudioSource{wav, true});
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

TEST(CommandRecogniser, SaysWhatIsMissingWhenItCannotListen) {
    TempFolder folder;
    folder.Write("broken.bin", "orvalis-voice-classifier 1\nlabels back\tother\nweights\n");
    voice::CommandModelFiles good = Model();
    struct Case {
        const char* name;
        voice::CommandModelFiles files;
        std::string expected;
    };
    const Case cases[] = {
        {"no log-mel model", {"/nonexistent/melspectrogram.onnx", good.embeddingModel, good.classifier}, voice::kNoAcousticModel},
        {"no embedding model", {good.melModel, "/nonexistent/embedding_model.onnx", good.classifier}, voice::kNoAcousticModel},
        {"models swapped", {good.embeddingModel, good.melModel, good.classifier}, voice::kNoAcousticModel},
        {"no classifier", {good.melModel, good.embeddingModel, "/nonexistent/classifier.bin"}, voice::kNoCommandModel},
        {"broken classifier", {good.melModel, good.embeddingModel, folder.File("broken.bin")}, voice::kNoCommandModel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voice::CommandRecognizer recogniser(c.files, voice::AudioSource{Files().Silence(1), false});
        EXPECT_EQ(recogniser.Activate(), c.expected);
        EXPECT_FALSE(recogniser.Active());
    }
    voice::CommandRecognizer unreadable(good, voice::AudioSource{"/nonexistent.wav", false});
    EXPECT_EQ(unreadable.Activate(), voice::kNoAudioFile);
}

TEST(CommandRecogniser, WithoutSoundServerOrMicrophoneItSaysSoAndStaysInactive) {
    // No sound server at this address, and an ALSA configuration with no devices.
    TempFolder folder;
    folder.Write("asound.conf", "");
    g_setenv("PULSE_SERVER", "unix:/nonexistent/pulse", TRUE);
    g_setenv("ALSA_CONFIG_PATH", folder.File("asound.conf").c_str(), TRUE);
    voice::CommandRecognizer recogniser(Model());
    std::string failure = recogniser.Activate();
    EXPECT_EQ(failure, voice::kNoSoundServer);
    EXPECT_FALSE(recogniser.Active());
    recogniser.Deactivate();  // harmless
    g_unsetenv("PULSE_SERVER");
    g_unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
}  // namespace orvalis::testing
