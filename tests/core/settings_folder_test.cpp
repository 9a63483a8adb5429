// Where the settings files live: beside the program when its folder is writable, else in the
// user's own folder, made from the program folder's defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/settings_folder.h"
#include "support/read_only_folder.h"
#include "support/xdg_sandbox.h"

namespace orvalis::testing {
namespace {

TEST(SettingsFolder, AWritableProgramFolderKeepsItsSettings) {
    XdgSandbox xdg;
    TempFolder program;
    program.Write("Moja.ini", "m\r\n");
    EXPECT_EQ(core::SettingsFolder(program.Path()), program.Path());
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
    EXPECT_EQ(core::SettingsFolder(program.Path()), own);
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(own + "/Moja.ini"), "mine\r\nFalse\r\n 0 \r\n");  // the user's own file stays
    EXPECT_EQ(read(own + "/Extenzije.ini"), "zip\r\n");               // a missing default is copied
    EXPECT_FALSE(std::filesystem::exists(own + "/start.html"));       // pictures and pages are read in place
}


// An installed folder (it holds the installation's list of defaults) is never the settings
// folder, even for a user who can write it (root): each user gets a folder of their own, and
// only the defaults the list names are copied there, never a history, cookies or anything
// else that lies in the installed folder.
TEST(SettingsFolder, AnInstalledFolderIsNeverWrittenAndHandsOutOnlyItsNamedDefaults) {
    XdgSandbox xdg;
    TempFolder program;
    program.Write(core::kInstalledDefaultsFile, "Moja.ini\nExtenzije.ini\nProxy.ini\n../escape.ini\n");
    program.Write("Moja.ini", "default\r\nTrue\r\n 1 \r\n");
    program.Write("Extenzije.ini", "zip\r\n");
    program.Write("CfgIE.ini", "http://roots-history.example/\r\n");  // left there by an older version
    program.Write("Favorite.ini", "root\r\nhttp://root.example/\r\n");
    program.Write("cookies.sqlite", "root's cookies");
    ASSERT_EQ(::access(program.Path().c_str(), W_OK), 0);

    const std::string own = xdg.DataHome() + "/orvalis";
    EXPECT_EQ(core::SettingsFolder(program.Path()), own);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(own)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Extenzije.ini", "Moja.ini"}));  // Proxy.ini is not there
    EXPECT_FALSE(std::filesystem::exists(xdg.DataHome() + "/escape.ini"));
}

// When the user's folder cannot be made, the settings writes fail and say so: the installed
// folder is still not the answer.
TEST(SettingsFolder, AnInstalledFolderIsNotTheFallback) {
    XdgSandbox xdg;
    TempFolder program;
    program.Write(core::kInstalledDefaultsFile, "Moja.ini\n");
    std::ofstream(xdg.DataHome(), std::ios::binary) << "a file where the data folder belongs";
    EXPECT_NE(core::SettingsFolder(program.Path()), program.Path());
}

}  // namespace
}  // namespace orvalis::testing
