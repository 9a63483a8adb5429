// orvalis-listen on a recording that is not already 16 kHz 16-bit: the conversion it makes (sox
// resamples, and dithers where it drops bits) is the same each time, so the same file gives the
// same scores, as a comparison of two models or two settings needs.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "support/spoken_word.h"
#include "support/temp_folder.h"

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

}  // namespace
}  // namespace orvalis::testing
