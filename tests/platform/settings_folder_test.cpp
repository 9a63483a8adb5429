// Where the settings files live: beside the program when its folder is writable, else in the
// user's own folder, made from the program folder's defaults.
#include <gtest/gtest.h>

#include "platform/settings_folder.h"
#include "support/read_only_folder.h"
#include "support/xdg_sandbox.h"

namespace orvalis::testing {
namespace {

TEST(SettingsFolder, AWritableProgramFolderKeepsItsSettings) {
    XdgSandbox xdg;
    TempFolder program;
    program.Write("Moja.ini", "m\r\n");
    EXPECT_EQ(platform::SettingsFolder(program.Path()), program.Path());
    EXPECT_FALSE(std::filesystem::exists(xdg.DataHome() + "/orvalis"));
}

TEST(SettingsFolder, AReadOnlyProgramFolderGivesEachUserACopyOfTheDefaults) {
    XdgSandbox xdg;
    TempFolder program;
    program.Write("Moja.ini", "default\r\nTrue\r\n 1 \r\n");
    program.Write("Extenzije.ini", "zip\r\n");
    program.Write("start.html", "<html></html>");
    std::string own = xdg.DataHome() + "/orvalis";
    std::filesystem::create_directories(own);
    { std::ofstream(own + "/Moja.ini", std::ios::binary) << "mine\r\nFalse\r\n 0 \r\n"; }

    ReadOnlyFolder readOnly(program.Path());
    ASSERT_TRUE(readOnly.Effective());
    EXPECT_EQ(platform::SettingsFolder(program.Path()), own);
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(own + "/Moja.ini"), "mine\r\nFalse\r\n 0 \r\n");  // the user's own file stays
    EXPECT_EQ(read(own + "/Extenzije.ini"), "zip\r\n");               // a missing default is copied
    EXPECT_FALSE(std::filesystem::exists(own + "/start.html"));       // pictures and pages are read in place
}

}  // namespace
}  // namespace orvalis::testing
