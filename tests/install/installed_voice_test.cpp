// The installed program's voice commands, and what it loads at run time: the installed
// `orvalis-listen` hears a word spoken by espeak-ng, and every Debian package it loads while it
// does so is named by the .deb (or comes with a package the .deb names).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "install_fixture.h"
#include "support/spoken_word.h"

namespace orvalis::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The package names of a Depends-style field: "a (>= 1), b | c" gives a, b, c.
std::set<std::string> PackageNames(const std::string& field) {
    std::set<std::string> names;
    static const std::regex name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
    for (std::sregex_iterator it(field.begin(), field.end(), name), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// `named` and every installed package they depend on, directly or through others, plus the
// essential packages (which no package names).
std::set<std::string> WithDependencies(const std::set<std::string>& named) {
    std::map<std::string, std::set<std::string>> depends;
    std::set<std::string> closure;
    for (const auto& line : Lines(RunCommand({"dpkg-query", "-W", "-f",
                                              "${Package}\t${Essential}\t${Depends}, ${Pre-Depends}\n"}).out)) {
        auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        std::string package = line.substr(0, tab1);
        depends[package] = PackageNames(line.substr(tab2 + 1));
        if (line.substr(tab1 + 1, tab2 - tab1 - 1) == "yes") closure.insert(package);
    }
    std::vector<std::string> todo(named.begin(), named.end());
    while (!todo.empty()) {
        std::string p = todo.back();
        todo.pop_back();
        if (!closure.insert(p).second && named.count(p) == 0) continue;
        for (const auto& d : depends[p])
            if (!closure.count(d)) todo.push_back(d);
    }
    return closure;
}

// The package that holds `path`, "" when none does. Debian 12 lists some files under /lib and
// others under /usr/lib; a merged /usr opens either.
std::string OwningPackage(const std::string& path) {
    std::vector<std::string> candidates = {path};
    if (path.rfind("/usr/", 0) == 0)
        candidates.push_back(path.substr(4));
    else
        candidates.push_back("/usr" + path);
    for (const auto& candidate : candidates) {
        CommandResult r = RunCommand({"dpkg-query", "-S", candidate});
        if (r.exitStatus != 0) continue;
        // "libfoo1:amd64: /usr/lib/..." (a diversion line starts with "diversion by").
        for (const auto& line : Lines(r.out)) {
            if (line.rfind("diversion", 0) == 0) continue;
            std::string package = line.substr(0, line.find(": "));
            package = package.substr(0, package.find(','));
            return package.substr(0, package.find(':'));
        }
    }
    return "";
}

bool IsSharedLibrary(const std::string& path) {
    static const std::regex library(R"(/lib[^/]*\.so(\.[0-9]+)+$)");
    return std::regex_search(path, library);
}

class InstalledVoice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(copy_.Ok()) << copy_.result.out << copy_.result.err;
        std::string error;
        wav_ = folder_.File("back.wav");
        ASSERT_TRUE(SpeakWord("back", wav_, error)) << error;
    }
    // Started as from a desktop user's terminal, with GStreamer's plugin registry of its own.
    std::vector<std::string> Listen() const {
        return {"env", "-u", "DISPLAY", "GST_REGISTRY=" + folder_.File("registry.bin"), copy_.Path("bin/orvalis-listen"),
                wav_};
    }

    InstalledCopy copy_;
    TempFolder folder_;
    std::string wav_;
};

TEST_F(InstalledVoice, TheInstalledListenerHearsASpokenWord) {
    CommandResult heard = RunCommand(Listen());
    EXPECT_EQ(heard.exitStatus, 0) << heard.err;
    std::vector<std::string> phrases = Lines(heard.out);
    EXPECT_NE(std::find(phrases.begin(), phrases.end(), "back"), phrases.end())
        << "heard: " << heard.out << "\n" << heard.err;
}

// Every file the installed orvalis-listen opens while it hears a word, and every program it
// starts, belongs to a package that the .deb names in Depends or Recommends or that comes with
// one it names. A GStreamer plugin or a program it starts must be named by the .deb itself:
// the program asks for those by name, no library it links does.
TEST_F(InstalledVoice, EveryPackageItLoadsIsNamedByTheDeb) {
    if (!HaveProgram("strace") || !HaveProgram("dpkg-query")) GTEST_SKIP() << "strace or dpkg is not installed";
    TempFolder out;
    CommandResult pack;
    std::string deb = MakeDeb(out, pack);
    ASSERT_FALSE(deb.empty()) << pack.out << pack.err;
    std::string fields = RunCommand({"dpkg-deb", "-f", deb, "Depends"}).out + "," +
                         RunCommand({"dpkg-deb", "-f", deb, "Recommends"}).out;
    std::set<std::string> named = PackageNames(fields);
    std::set<std::string> closure = WithDependencies(named);

    // Once to fill the plugin registry (its scanner loads every installed plugin), then traced.
    ASSERT_EQ(RunCommand(Listen()).exitStatus, 0);
    std::string log = folder_.File("trace");
    CommandResult run = RunCommand({"strace", "-f", "-qq", "-e", "trace=openat,open,execve", "-o", log, "-E", "DISPLAY",
                                    "-E", "GST_REGISTRY=" + folder_.File("registry.bin"),
                                    copy_.Path("bin/orvalis-listen"), wav_});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> phrases = Lines(run.out);
    EXPECT_NE(std::find(phrases.begin(), phrases.end(), "back"), phrases.end()) << run.out;

    // "PID openat(AT_FDCWD, "/usr/...", O_RDONLY|O_CLOEXEC) = 3", "PID execve("/usr/bin/sox", ...) = 0";
    // failed calls ("= -1 ENOENT") load nothing.
    static const std::regex call(R"RE(^(\d+)\s+(openat|open|execve)\((?:AT_FDCWD, )?"([^"]+)".*\)\s+=\s+\d+)RE");
    struct Call {
        std::string pid, what, path;
    };
    std::vector<Call> calls;
    for (const auto& line : Lines(folder_.Read("trace"))) {
        std::smatch m;
        if (std::regex_search(line, m, call)) calls.push_back({m[1], m[2], m[3]});
    }
    ASSERT_FALSE(calls.empty()) << "nothing traced";
    // The first program is orvalis-listen itself; a process that runs another program is one it
    // started, and what that program opens is its own business (sox loads the format modules that
    // happen to be installed): only orvalis-listen's own process counts.
    const std::string self = calls.front().pid;
    std::set<std::string> children;
    for (const auto& c : calls)
        if (c.what == "execve" && c.pid != self) children.insert(c.pid);

    std::map<std::string, std::string> reasons;  // package -> a file that made it needed
    std::set<std::string> mustBeNamed;
    auto consider = [&](const std::string& path, bool byName) {
        std::error_code ec;
        std::string real = fs::weakly_canonical(path, ec).string();
        // Folders (a plugin folder is listed) belong to many packages; only files are loaded.
        if (ec || !fs::is_regular_file(real) || real.rfind(copy_.Prefix(), 0) == 0) return;
        if (!(real.rfind("/usr/", 0) == 0 || real.rfind("/lib", 0) == 0 || real.rfind("/bin/", 0) == 0)) return;
        std::string package = OwningPackage(real);
        if (package.empty()) return;
        reasons.emplace(package, real);
        if (byName) mustBeNamed.insert(package);
    };
    for (const auto& c : calls) {
        if (c.what == "execve") {
            if (c.pid != self) consider(c.path, true);
        } else if (!children.count(c.pid)) {
            consider(c.path, c.path.find("/gstreamer-1.0/") != std::string::npos && !IsSharedLibrary(c.path));
        }
    }
    EXPECT_TRUE(reasons.count("gstreamer1.0-pocketsphinx")) << "the trace did not see the recogniser load";
    EXPECT_TRUE(reasons.count("pocketsphinx-en-us")) << "the trace did not see the acoustic model read";
    for (const auto& [package, file] : reasons) {
        EXPECT_TRUE(closure.count(package)) << package << " (" << file << ") is loaded but neither named by the "
                                            << ".deb nor a dependency of a package it names: " << fields;
        if (mustBeNamed.count(package))
            EXPECT_TRUE(named.count(package)) << package << " (" << file << ") is loaded by name but not named by "
                                              << "the .deb: " << fields;
    }
}

}  // namespace
}  // namespace orvalis::testing
