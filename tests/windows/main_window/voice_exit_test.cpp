// "exit" ends the running program after every window ran its closing steps: the program is
// started as a process of its own and must end by itself.
#include <glib.h>
#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace orvalis::testing {
namespace {

TEST(VoiceExit, ExitWritesTheHistoryClosesTheCompanionWindowsAndEndsTheProgram) {
    TempFolder folder;
    const char* argv[] = {ORVALIS_VOICE_EXIT_PROGRAM, folder.Path().c_str(), nullptr};
    gint status = -1;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                             nullptr, nullptr, &status, &error))
        << (error ? error->message : "");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the program did not end by itself";
    EXPECT_TRUE(folder.Exists("CfgIE.ini"));  // the main window's shutdown ran
    EXPECT_TRUE(folder.Exists("companion-closed"));
}

}  // namespace
}  // namespace orvalis::testing
