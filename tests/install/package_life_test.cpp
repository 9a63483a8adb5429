// The .deb as Debian's tools meet it: Debian's package checker finds no error in it, and its
// whole life on a machine. Installed with dpkg into a root folder of its own (its own package
// database, nothing of the test machine's touched), it is run by root with a fresh home
// folder: the installed folder stays byte for byte as installed, and another user's first
// start finds an empty history, not root's. Removed, then purged, nothing of it is left; a
// reinstall is a fresh install and its first start a first run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "install_fixture.h"
#include "support/child_process.h"
#include "support/main_loop_wait.h"
#include "support/process_tree.h"
#include "support/typed_address.h"
#include "support/loopback_http_server.h"
#include "support/window_close.h"

namespace orvalis::testing {
namespace {

namespace fs = std::filesystem;

class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = new TempFolder;
        CommandResult pack;
        deb_ = MakeDeb(*out_, pack);
        if (deb_.empty()) std::cerr << pack.out << pack.err;
    }
    static void TearDownTestSuite() {
        delete out_;
        out_ = nullptr;
    }
    void SetUp() override {
        if (!HaveProgram("dpkg-deb") || !HaveProgram("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
        ASSERT_FALSE(deb_.empty()) << "CPack made no .deb";
    }

    static TempFolder* out_;
    static std::string deb_;
};
TempFolder* DebianPackage::out_ = nullptr;
std::string DebianPackage::deb_;

TEST_F(DebianPackage, LintianFindsNoError) {
    if (!HaveProgram("lintian")) GTEST_SKIP() << "lintian is not installed";
    CommandResult lint = RunCommand({"lintian", "--fail-on", "error", "--display-info", "--tag-display-limit", "0", deb_});
    // What it still says (warnings, information) is shown with the test's output.
    std::cout << lint.out << lint.err;
    EXPECT_EQ(lint.exitStatus, 0) << lint.out << lint.err;
    for (const auto& line : Lines(lint.out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

// Every file below `folder`: its path, mode and bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + ":" + std::to_string(st.st_uid);
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            what += ":" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        files[fs::relative(e.path(), folder).string()] = what;
    }
    return files;
}

// The paths whose mode, owner or bytes differ between two snapshots, or that only one has.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, what] : before) {
        auto it = after.find(path);
        if (it == after.end() || it->second != what) changed.push_back(path);
    }
    for (const auto& [path, what] : after)
        if (!before.count(path)) changed.push_back(path + " (new)");
    return changed;
}

// A root folder with a package database of its own, for dpkg --root.
class OwnRoot {
public:
    OwnRoot() {
        for (const char* sub : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "usr/bin", "usr/lib", "usr/share"})
            fs::create_directories(root.File(sub));
        root.Write("var/lib/dpkg/status", "");
        root.Write("var/lib/dpkg/available", "");
    }
    // dpkg with this root; the packages the .deb depends on are the test machine's, outside it.
    CommandResult Dpkg(std::vector<std::string> args) const {
        std::vector<std::string> argv = {"dpkg", "--root=" + root.Path(), "--force-depends", "--force-not-root",
                                         "--force-script-chrootless", "--log=" + root.File("dpkg.log")};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv);
    }
    std::string Path(const std::string& relative) const { return root.File(relative); }
    TempFolder root;
};

// The installed program run by root with `home` as its home folder, on a page of the test's
// server; `path`, when given, is typed into its address box as an address of that server.
// Returns the address typed once its window has closed and it has ended.
std::string RunAsRoot(const OwnRoot& own, const std::string& home, const std::string& path, const std::string& log) {
    fs::create_directories(home);
    LoopbackHttpServer server;
    server.Serve("/start.html", PageThatTellsItsLoad());
    auto loaded = [&](const std::string& page) {
        return RunUntil([&] {
            auto r = server.Requests();
            return std::find(r.begin(), r.end(), "/loaded" + page) != r.end();
        }, 30000);
    };
    // Only what a desktop session gives a program: the home, the display and its key, and a
    // session bus of its own that ends with it. No accessibility bus: one started from this
    // home would be announced on the shared display and outlive the home.
    std::vector<std::string> argv = {"env", "-i", "HOME=" + home, std::string("DISPLAY=") + std::getenv("DISPLAY"),
                                     "PATH=/usr/bin:/bin", "NO_AT_BRIDGE=1"};
    for (const char* name : {"XAUTHORITY", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) argv.push_back(std::string(name) + "=" + value);
    argv.insert(argv.end(), {"dbus-run-session", "--", own.Path("usr/bin/orvalis"), server.Url("/start.html")});
    const pid_t session = StartInSession(argv, log);
    EXPECT_GT(session, 0);
    if (session <= 0) return "";
    std::vector<pid_t> found;
    RunUntil([&] { return !(found = DescendantsNamed(session, "orvalis")).empty(); }, 30000);
    EXPECT_FALSE(found.empty()) << "the program did not start";
    if (found.empty()) {
        StopSession(session);
        return "";
    }
    const pid_t pid = found.front();
    EXPECT_TRUE(loaded("/start.html"));
    const std::string history = home + "/.local/share/orvalis/CfgIE.ini";
    const std::string address = path.empty() ? "" : server.Url(path);
    if (!address.empty()) {
        server.Serve(path, PageThatTellsItsLoad());
        EXPECT_TRUE(TypeAddressInto(pid, address));
        EXPECT_TRUE(RunUntil([&] {
            std::ifstream in(history, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).find(address) !=
                   std::string::npos;
        }, 20000)) << "the typed address was not saved in the user's folder";
        EXPECT_TRUE(loaded(path));
    }
    EXPECT_TRUE(RunUntil([&] { return CloseWindowsOf(pid) > 0; }, 30000));
    int status = 0;
    // The session ends as its program does, with its status.
    bool ended = RunUntil([&] { return ::waitpid(session, &status, WNOHANG) == session; }, 30000);
    StopSession(session);  // whatever of it is left
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return address;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DebianPackage, InstalledRunByRootRemovedPurgedAndInstalledAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the installed program as root";
    if (!std::getenv("DISPLAY") || !HaveProgram("xdotool")) GTEST_SKIP() << "no display or no xdotool";
    OwnRoot own;
    CommandResult install = own.Dpkg({"-i", deb_});
    ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
    const std::string folder = own.Path("usr/lib/orvalis");
    const auto installed = Snapshot(folder);
    ASSERT_TRUE(installed.count("Orvalis"));

    // Root's run: its history goes to root's own folder, the installed folder is untouched.
    TempFolder homes;
    const std::string address = RunAsRoot(own, homes.File("root"), "/roots-history.html", homes.File("run.log"));
    EXPECT_EQ(Changed(installed, Snapshot(folder)), std::vector<std::string>{}) << "the run changed the installed folder";
    EXPECT_TRUE(fs::exists(homes.File("root/.local/share/orvalis/cookies.sqlite")));

    // Another user's first start: the defaults, and none of root's history.
    RunAsRoot(own, homes.File("other"), "", homes.File("run.log"));
    const std::string others = homes.File("other/.local/share/orvalis");
    EXPECT_TRUE(fs::exists(others + "/Moja.ini"));
    EXPECT_EQ(Read(others + "/CfgIE.ini"), "");
    EXPECT_NE(Read(homes.File("root/.local/share/orvalis/CfgIE.ini")).find(address), std::string::npos);
    EXPECT_EQ(Changed(installed, Snapshot(folder)), std::vector<std::string>{});

    // Removed: nothing of the package is left (the users' own folders are theirs).
    CommandResult remove = own.Dpkg({"-r", "orvalis"});
    EXPECT_EQ(remove.exitStatus, 0) << remove.out << remove.err;
    EXPECT_EQ(remove.err.find("not empty"), std::string::npos) << remove.err;
    for (const char* gone : {"usr/lib/orvalis", "usr/share/doc/orvalis", "usr/bin/orvalis",
                             "usr/share/applications/org.orvalis.Orvalis.desktop"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(own.Path(gone)))) << gone << " is left after remove";
    CommandResult purge = own.Dpkg({"-P", "orvalis"});
    EXPECT_EQ(purge.exitStatus, 0) << purge.out << purge.err;
    EXPECT_EQ(own.Dpkg({"-s", "orvalis"}).exitStatus, 1) << "still known to dpkg after purge";
    for (const auto& e : fs::recursive_directory_iterator(own.Path("")))
        if (e.path().filename().string().find("orvalis") != std::string::npos && e.path().filename() != "dpkg.log")
            ADD_FAILURE() << e.path() << " is left after purge";

    // Installed again: the same files as the first time, and a new user's start is a first run.
    install = own.Dpkg({"-i", deb_});
    ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
    EXPECT_EQ(Changed(installed, Snapshot(folder)), std::vector<std::string>{});
    RunAsRoot(own, homes.File("new"), "", homes.File("run.log"));
    EXPECT_EQ(Read(homes.File("new/.local/share/orvalis/CfgIE.ini")), "");
    EXPECT_EQ(Read(homes.File("new/.local/share/orvalis/Moja.ini")), Read(folder + "/Moja.ini"));
}

}  // namespace
}  // namespace orvalis::testing
