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

#include "support/temp_folder.h"
#include "voice/recogniser_runs.h"
#include "voice/recognizer/gst_recognizer.h"
#include "voice/recognizer/status_texts.h"
#include "voice/speech_files.h"

namespace orvalis::testing {
namespace {

voice::ModelFiles Model() { return voice::ProgramModel(ORVALIS_PROGRAM_DIR); }

// Every phrase the recogniser delivers for the whole file.
std::vector<std::string> Recognise(const std::string& wav) { return RecogniseFile<voice::GstRecognizer>(Model(), wav); }

TEST(Recogniser, HearsTheCommandWordsOfEveryWindowSpokenByTwoVoicesAtTwoSpeeds) {
    CommandWordsHeard words = HearCommandWords(Recognise, [](const std::string& phrase) {
        // One text per phrase, with no outer blanks; "OK" comes as the tables spell it.
        EXPECT_FALSE(phrase.empty());
        EXPECT_NE(phrase.front(), ' ');
        EXPECT_NE(phrase.back(), ' ');
        EXPECT_TRUE(phrase != "ok" && phrase != "okay" && phrase != "Ok");
    });
    // The stock acoustic model is the limit on synthetic speech; the benchmark measures
    // accuracy in full. Here: most words right, and every word right in some rendition.
    EXPECT_GE(words.right * 100, words.spoken * 75) << words.right << " of " << words.spoken;
    for (const auto& word : kCommands) EXPECT_GE(words.heardRight[word], 1) << "never heard: " << word;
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
    TempFolder folder;
    std::vector<std::string> heard = Recognise(HumanRecording(folder));
    std::cout << "human recording: " << Joined(heard) << "\n";
    ASSERT_EQ(heard.size(), 1u) << Joined(heard);
    EXPECT_NE(heard[0].find("go forward"), std::string::npos) << heard[0];
}

TEST(Recogniser, DeliversNothingWhileInactiveAndHearsAgainWhenActivatedAgain) {
    std::string wav = Files().Words("en-us", 150, kCommands);
    // At speaking pace, as from a microphone.
    voice::GstRecognizer recogniser(Model(), voice::AudioSource{wav, true});
    ExpectSilentWhileInactiveAndHearingWhenActiveAgain(recogniser);
}

TEST(Recogniser, SaysWhatIsMissingWhenItCannotListen) {
    struct Case {
        const char* name;
        voice::ModelFiles files;
        std::string expected;
    };
    voice::ModelFiles good = Model();
    const Case cases[] = {
        {"no acoustic model", {"/nonexistent/en-us", good.languageModel, good.dictionary}, voice::kNoAcousticModel},
        {"no command model", {good.acousticModel, "/nonexistent/commands.lm", good.dictionary}, voice::kNoCommandModel},
    };
    ExpectEachCannotListen<voice::GstRecognizer>(cases, good);
}

TEST(Recogniser, WithoutSoundServerOrMicrophoneItSaysSoAndStaysInactive) {
    voice::GstRecognizer recogniser(Model());
    ExpectNoSoundServerFound(recogniser);
}

TEST(Recogniser, OnASoundServerWithoutAMicrophoneItSaysNoneIsFoundAndWhenOneIsUnpluggedThatItStopped) {
    voice::GstRecognizer recogniser(Model());
    ExpectMicrophoneNotFoundThenLost(recogniser);
}

}  // namespace
}  // namespace orvalis::testing
