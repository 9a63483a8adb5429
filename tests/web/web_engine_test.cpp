// The engine's shared context without a display: the trial start of the sandbox with the real
// bubblewrap (also where namespaces cannot be made), and the private cookie database file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "web/web_engine.h"
#include "web/web_sandbox.h"
#include "support/read_only_folder.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace orvalis::web {
namespace {

using testing::ReadOnlyFolder;
using testing::TempFolder;

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// An executable script in `folder`.
std::string Script(const TempFolder& folder, const std::string& name, const std::string& body) {
    folder.Write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(folder.File(name).c_str(), 0755);
    return folder.File(name);
}

// The engine's own switch is the environment's; each test sets it as it needs.
class EngineSwitch {
public:
    explicit EngineSwitch(const char* value) {
        if (const char* old = std::getenv(kEngineSandboxOff)) old_ = old;
        if (value)
            ::setenv(kEngineSandboxOff, value, 1);
        else
            ::unsetenv(kEngineSandboxOff);
    }
    ~EngineSwitch() {
        if (old_.empty())
            ::unsetenv(kEngineSandboxOff);
        else
            ::setenv(kEngineSandboxOff, old_.c_str(), 1);
    }

private:
    std::string old_;
};

bool BubblewrapRunsHere() {
    return testing::RunCommand({kBubblewrap, "--unshare-pid", "--unshare-net", "--ro-bind", "/", "/", "--proc",
                                "/proc", "--dev", "/dev", "true"})
               .exitStatus == 0;
}

TEST(SandboxProbe, TheRealBubblewrapStartsWhereNamespacesCanBeMade) {
    EngineSwitch on(nullptr);
    if (!BubblewrapRunsHere()) GTEST_SKIP() << "bubblewrap cannot make namespaces on this machine";
    SandboxProbe probe;
    EXPECT_TRUE(probe.Result().usable) << probe.Result().reason;
    EXPECT_EQ(probe.Result().reason, "");
}

TEST(SandboxProbe, WhereNoNamespaceCanBeMadeTheSandboxIsRefused) {
    // The real bubblewrap in a user namespace that may make no mount namespace (as on a kernel
    // without unprivileged user namespaces, or in a container that forbids them).
    EngineSwitch on(nullptr);
    if (!BubblewrapRunsHere()) GTEST_SKIP() << "bubblewrap cannot make namespaces on this machine";
    TempFolder folder;
    SandboxTools tools;
    tools.bubblewrap = Script(folder, "bwrap",
                              "exec unshare --user --map-root-user sh -c "
                              "'echo 0 > /proc/sys/user/max_mnt_namespaces && exec " +
                                  std::string(kBubblewrap) + " \"$@\"' bwrap \"$@\"");
    // The wrapper itself works: without the limit, the same road starts the sandbox.
    SandboxTools unlimited = tools;
    unlimited.bubblewrap = Script(folder, "bwrap-unlimited",
                                  "exec unshare --user --map-root-user " + std::string(kBubblewrap) + " \"$@\"");
    SandboxProbe control(unlimited);
    if (!control.Result().usable) GTEST_SKIP() << "no user namespace can be made here";

    SandboxProbe probe(tools);
    EXPECT_FALSE(probe.Result().usable);
    EXPECT_EQ(probe.Result().reason, "bubblewrap cannot start here");
}

TEST(SandboxProbe, MissingHelpersAndTheEnginesSwitchAreNamed) {
    EngineSwitch on(nullptr);
    TempFolder folder;
    SandboxTools noBwrap;
    noBwrap.bubblewrap = folder.File("no-bwrap");
    EXPECT_EQ(SandboxProbe(noBwrap).Result().reason, "bubblewrap is not installed");
    SandboxTools noProxy;
    noProxy.dbusProxy = folder.File("no-proxy");
    EXPECT_EQ(SandboxProbe(noProxy).Result().reason, "xdg-dbus-proxy is not installed");
    SandboxTools failing;
    failing.bubblewrap = Script(folder, "failing", "echo 'bwrap: No permissions to create new namespace' >&2; exit 1");
    EXPECT_EQ(SandboxProbe(failing).Result().reason, "bubblewrap cannot start here");
    {
        EngineSwitch off("1");
        SandboxProbe probe;
        EXPECT_FALSE(probe.Result().usable);
        EXPECT_EQ(probe.Result().reason, std::string(kEngineSandboxOff) + " is set");
    }
    // "0" leaves the engine's sandbox on, so the trial runs.
    EngineSwitch zero("0");
    SandboxTools trial;
    trial.bubblewrap = Script(folder, "succeeding", "exit 0");
    EXPECT_TRUE(SandboxProbe(trial).Result().usable);
}

TEST(SandboxProbe, ATrialThatHangsIsEndedAndCountsAsFailed) {
    EngineSwitch on(nullptr);
    TempFolder folder;
    SandboxTools tools;
    tools.bubblewrap = Script(folder, "hanging", "exec sleep 60");
    tools.trialMs = 300;
    auto start = std::chrono::steady_clock::now();
    SandboxProbe probe(tools);
    EXPECT_FALSE(probe.Result().usable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(PrivateCookieFile, IsCreatedOrNarrowedToItsOwner) {
    TempFolder folder;
    // Missing: created empty (an empty file is an empty SQLite database).
    EXPECT_EQ(PrivateCookieFile(folder.Path()), folder.File(kCookieFile));
    EXPECT_EQ(ModeOf(folder.File(kCookieFile)), 0600);
    EXPECT_EQ(folder.Read(kCookieFile), "");

    // An earlier database readable by others keeps its bytes and loses the others' rights.
    folder.Write(kCookieFile, "SQLite format 3");
    ::chmod(folder.File(kCookieFile).c_str(), 0644);
    EXPECT_EQ(PrivateCookieFile(folder.Path()), folder.File(kCookieFile));
    EXPECT_EQ(ModeOf(folder.File(kCookieFile)), 0600);
    EXPECT_EQ(folder.Read(kCookieFile), "SQLite format 3");
}

TEST(PrivateCookieFile, NoDatabaseWhereNoneCanBeKeptPrivately) {
    EXPECT_EQ(PrivateCookieFile(""), "");

    // A symbolic link is not followed, and what it names keeps its mode.
    TempFolder linked, elsewhere;
    elsewhere.Write("target", "x");
    ::chmod(elsewhere.File("target").c_str(), 0644);
    std::filesystem::create_symlink(elsewhere.File("target"), linked.File(kCookieFile));
    EXPECT_EQ(PrivateCookieFile(linked.Path()), "");
    EXPECT_EQ(ModeOf(elsewhere.File("target")), 0644);

    TempFolder folderNamed;
    std::filesystem::create_directory(folderNamed.File(kCookieFile));
    EXPECT_EQ(PrivateCookieFile(folderNamed.Path()), "");

    TempFolder readOnly;
    ReadOnlyFolder guard(readOnly.Path());
    if (!guard.Effective()) GTEST_SKIP() << "the folder cannot be made read-only here";
    EXPECT_EQ(PrivateCookieFile(readOnly.Path()), "");
    EXPECT_FALSE(readOnly.Exists(kCookieFile));
}

}  // namespace
}  // namespace orvalis::web
