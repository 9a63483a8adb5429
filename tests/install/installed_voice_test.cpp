// The installed program's voice commands: the installed `orvalis-listen` finds its model in the
// installed folder and hears a word spoken by espeak-ng.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "install_fixture.h"
#include "support/spoken_word.h"

namespace orvalis::testing {
namespace {

TEST(InstalledVoice, TheInstalledListenerHearsASpokenWord) {
    InstalledCopy copy;
    ASSERT_TRUE(copy.Ok()) << copy.result.out << copy.result.err;
    TempFolder folder;
    std::string wav = folder.File("back.wav"), error;
    ASSERT_TRUE(SpeakWord("back", wav, error)) << error;
    // As from a desktop user's terminal, with GStreamer's plugin registry of its own.
    CommandResult heard = RunCommand({"env", "-u", "DISPLAY", "GST_REGISTRY=" + folder.File("registry.bin"),
                                      copy.Path("bin/orvalis-listen"), wav});
    EXPECT_EQ(heard.exitStatus, 0) << heard.err;
    std::vector<std::string> phrases = Lines(heard.out);
    EXPECT_NE(std::find(phrases.begin(), phrases.end(), "back"), phrases.end())
        << "heard: " << heard.out << "\n" << heard.err;
}

}  // namespace
}  // namespace orvalis::testing
