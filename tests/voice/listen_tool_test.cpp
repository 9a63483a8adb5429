// orvalis-listen on a recording that is not already 16 kHz 16-bit: the conversion it makes (sox
// resamples, and dithers where it drops bits) is the same each time, so the same file gives the
// same scores, as a comparison of two models or two settings needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/spoken_word.h"
#include "support/temp_folder.h"
#include "voice/inference/voice_templates.h"
#include "voice/speech_files.h"

namespace orvalis::testing {
namespace {

TEST(ListenTool, TheSameRecordingGivesTheSameScoresEachTime) {
    TempFolder folder;
    std::string spoken = folder.File("back.wav"), error;
    ASSERT_TRUE(SpeakWord("back", spoken, error)) << error;
    // As a recorder saves it: 44.1 kHz, 32-bit floating point.
    const std::string recording = folder.File("recorded.wav");
    ASSERT_EQ(RunCommand({"sox", spoken, "-r", "44100", "-e", "floating-point", "-b", "32", recording}).exitStatus, 0);

    std::string first;
    for (int run = 0; run < 3; ++run) {
        CommandResult heard = RunCommand({ORVALIS_LISTEN, "--scores", recording});
        ASSERT_EQ(heard.exitStatus, 0) << heard.err;
        ASSERT_NE(heard.out.find("back"), std::string::npos) << heard.out;
        if (run == 0)
            first = heard.out;
        else
            EXPECT_EQ(heard.out, first) << "run " << run;
    }
}

// --teach: the recording's utterances are the words' takes, each word twice in turn; the file
// holds them afterwards, and --voice listens with them. A recording that does not hold the
// lesson's takes teaches nothing (each word would be kept as another's).
TEST(ListenTool, TeachesARecordingOfEachWordTwiceAndRefusesOneThatIsShort) {
    TempFolder folder;
    const std::string templates = folder.File("MyVoice.bin");
    const std::string lesson = Files().Words("en-us", 170, {"back", "back", "forward", "forward"});
    CommandResult taught = RunCommand({ORVALIS_LISTEN, "--teach", templates, "--words", "back,forward", lesson});
    ASSERT_EQ(taught.exitStatus, 0) << taught.err;
    EXPECT_EQ(taught.out, "back: take 1 of 2\nback: take 2 of 2\nforward: take 1 of 2\nforward: take 2 of 2\n"
                          "taught 2 words into " + templates + "\n");
    voice::VoiceTemplates kept;
    std::string error;
    ASSERT_TRUE(kept.Load(templates, error)) << error;
    EXPECT_EQ(kept.Words(), (std::vector<std::string>{"back", "forward"}));
    EXPECT_EQ(kept.All().size(), 4u);

    CommandResult heard = RunCommand({ORVALIS_LISTEN, "--voice", templates, Files().Words("en-us", 150, {"back", "forward"})});
    EXPECT_EQ(heard.exitStatus, 0) << heard.err;
    EXPECT_EQ(heard.out, "back\nforward\n");

    // One word short: nothing is taught, and the file is as it was.
    const std::string before = folder.Read("MyVoice.bin");
    CommandResult shortOne = RunCommand({ORVALIS_LISTEN, "--teach", templates, "--words", "back,forward,home", lesson});
    EXPECT_EQ(shortOne.exitStatus, 1);
    EXPECT_NE(shortOne.err.find("fewer utterances than the lesson's 6 takes; nothing taught"), std::string::npos) << shortOne.err;
    EXPECT_EQ(folder.Read("MyVoice.bin"), before);

    const std::vector<std::vector<std::string>> misuses = {
        {"--teach", templates, lesson},                                // no words
        {"--words", "back", lesson},                                   // words, no file
        {"--teach", templates, "--words", "back"},                     // no recording
        {"--teach", templates, "--words", "back", "--sphinx", lesson},  // not the command recogniser
        {"--voice", templates, "--sphinx", lesson},
    };
    for (const auto& args : misuses) {
        std::vector<std::string> command = {ORVALIS_LISTEN};
        command.insert(command.end(), args.begin(), args.end());
        EXPECT_EQ(RunCommand(command).exitStatus, 2) << args[0] << " " << args[1];
    }
}

}  // namespace
}  // namespace orvalis::testing
