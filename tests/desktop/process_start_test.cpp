// Starting other programs from an argument vector, and choosing the desktop's network
// settings panel. PATH points at a folder of stand-in panels that record how they were run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "desktop/network_settings.h"
#include "desktop/process_start.h"
#include "support/temp_folder.h"
#include "support/xdg_sandbox.h"

namespace orvalis::testing {
namespace {

using namespace orvalis::desktop;

// A program that, after `delaySeconds`, writes its name and arguments (one a line) to
// `marker`.
void WriteRecorder(const TempFolder& bin, const std::string& name, const std::string& marker, int delaySeconds = 0) {
    bin.Write(name, "#!/bin/sh\n/bin/sleep " + std::to_string(delaySeconds) + "\n{ /usr/bin/printf '%s\\n' \"" + name +
                        "\" \"$@\"; } > \"" + marker + ".tmp\" && /bin/mv \"" + marker + ".tmp\" \"" + marker + "\"\n");
    ::chmod(bin.File(name).c_str(), 0755);
}

bool WaitForFile(const std::string& path, int seconds = 20) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(StartProcess, ArgumentsArriveAsGivenAndTheCallDoesNotWait) {
    XdgSandbox env;
    TempFolder bin;
    std::string marker = bin.File("ran");
    WriteRecorder(bin, "recorder", marker, 2);
    env.Set("PATH", bin.Path());
    std::string error;
    // Words a shell would expand or split stay single arguments.
    ASSERT_TRUE(StartProcess({"recorder", "a b", "$(touch x)", "; rm -rf /", "*"}, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(marker));  // started, not waited for
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(bin.Read("ran"), "recorder\na b\n$(touch x)\n; rm -rf /\n*\n");
    EXPECT_FALSE(bin.Exists("x"));

    EXPECT_FALSE(StartProcess({"no-such-program"}, &error));
    EXPECT_NE(error.find("no-such-program"), std::string::npos);
    EXPECT_FALSE(StartProcess({}, &error));
}

TEST(NetworkSettingsPanel, TheCurrentDesktopsPanelFirstThenAnyInstalledOne) {
    XdgSandbox env;
    TempFolder bin;
    env.Set("PATH", bin.Path());
    env.Set("XDG_CURRENT_DESKTOP", "GNOME");
    EXPECT_TRUE(ChooseNetworkSettingsPanel().empty());
    EXPECT_EQ(StartNetworkSettingsPanel(), PanelStart::kNotInstalled);

    WriteRecorder(bin, "nm-connection-editor", bin.File("nm"));
    WriteRecorder(bin, "systemsettings", bin.File("kde"));
    using Argv = std::vector<std::string>;
    struct Case {
        const char* desktop;
        Argv argv;
    };
    const Case cases[] = {
        {"XFCE", {"nm-connection-editor"}},
        {"KDE", {"systemsettings", "kcm_networkmanagement"}},
        {"ubuntu:GNOME", {"systemsettings", "kcm_networkmanagement"}},  // GNOME's is not installed
        {"", {"systemsettings", "kcm_networkmanagement"}},
    };
    for (const auto& c : cases) {
        env.Set("XDG_CURRENT_DESKTOP", c.desktop);
        EXPECT_EQ(ChooseNetworkSettingsPanel(), c.argv) << c.desktop;
    }
    env.Set("XDG_CURRENT_DESKTOP", "XFCE");
    EXPECT_EQ(StartNetworkSettingsPanel(), PanelStart::kStarted);
    ASSERT_TRUE(WaitForFile(bin.File("nm")));
    EXPECT_EQ(bin.Read("nm"), "nm-connection-editor\n");
}

}  // namespace
}  // namespace orvalis::testing
