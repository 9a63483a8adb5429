// The .deb made by CPack from this build: the installed files, the dependencies of its
// executables, and every Debian package the installed program loads at run time named in its
// fields (or brought by a package it names). One .deb serves both checks: making it takes a
// while (stripping, dpkg-shlibdeps).
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "install_fixture.h"
#include "support/spoken_word.h"

namespace orvalis::testing {
namespace {

namespace fs = std::filesystem;

void ExpectTheInstalledFiles(const std::string& deb) {
    EXPECT_EQ(fs::path(deb).filename().string().rfind("orvalis_" ORVALIS_VERSION, 0), 0u) << deb;
    std::string list = RunCommand({"dpkg-deb", "-c", deb}).out;
    for (const char* f : {"./usr/lib/orvalis/Orvalis", "./usr/lib/orvalis/orvalis-get", "./usr/lib/orvalis/start.html",
                          "./usr/lib/orvalis/Moja.ini", "./usr/share/applications/org.orvalis.Orvalis.desktop",
                          "./usr/share/metainfo/org.orvalis.Orvalis.metainfo.xml",
                          "./usr/share/icons/hicolor/48x48/apps/org.orvalis.Orvalis.png",
                          "./usr/share/man/man1/orvalis.1.gz", "./usr/lib/orvalis/orvalis-listen",
                          "./usr/lib/orvalis/voice/commands.lm", "./usr/lib/orvalis/voice/commands.dict"})
        EXPECT_NE(list.find(std::string(f) + "\n"), std::string::npos) << f << "\n" << list;
    EXPECT_NE(list.find("./usr/bin/orvalis -> ../lib/orvalis/Orvalis"), std::string::npos) << list;
    EXPECT_NE(list.find("./usr/bin/orvalis-listen -> ../lib/orvalis/orvalis-listen"), std::string::npos) << list;

    std::string depends = RunCommand({"dpkg-deb", "-f", deb, "Depends"}).out;
    for (const char* lib : {"libc6", "libgtkmm-3.0-1v5", "libwebkit2gtk-4.1-0", "libglib2.0-0", "libpocketsphinx3"})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " missing from: " << depends;
    EXPECT_EQ(RunCommand({"dpkg-deb", "-f", deb, "Package"}).out, "orvalis\n");
}

// The package names of a Depends-style field: "a (>= 1), b | c:any" gives a, b, c.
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
    for (const auto& line :
         Lines(RunCommand({"dpkg-query", "-W", "-f", "${Package}\t${Essential}\t${Depends}, ${Pre-Depends}\n"}).out)) {
        auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) continue;
        std::string package = line.substr(0, tab1);
        depends[package] = PackageNames(line.substr(tab2 + 1));
        if (line.substr(tab1 + 1, tab2 - tab1 - 1) == "yes") closure.insert(package);
    }
    std::vector<std::string> todo(named.begin(), named.end());
    std::set<std::string> done;
    while (!todo.empty()) {
        std::string p = todo.back();
        todo.pop_back();
        if (!done.insert(p).second) continue;
        closure.insert(p);
        for (const auto& d : depends[p]) todo.push_back(d);
    }
    return closure;
}

// The package that holds each of `paths` (one dpkg query for all: each reads dpkg's whole
// file database). Debian 12 lists some files under /lib and others under /usr/lib; a merged
// /usr opens either, so both spellings are asked.
std::map<std::string, std::string> OwningPackages(const std::set<std::string>& paths) {
    std::vector<std::string> query = {"dpkg-query", "-S"};
    std::map<std::string, std::string> spelling;  // path as dpkg may list it -> path as opened
    for (const auto& path : paths) {
        std::string other = path.rfind("/usr/", 0) == 0 ? path.substr(4) : "/usr" + path;
        for (const auto& p : {path, other}) {
            spelling[p] = path;
            query.push_back(p);
        }
    }
    std::map<std::string, std::string> owner;
    // "libfoo1:amd64: /usr/lib/..."; "a, b: /folder" for a folder; "diversion by ..." lines.
    for (const auto& line : Lines(RunCommand(query).out)) {
        auto colon = line.find(": ");
        if (line.rfind("diversion", 0) == 0 || colon == std::string::npos) continue;
        auto it = spelling.find(line.substr(colon + 2));
        if (it == spelling.end()) continue;
        std::string package = line.substr(0, colon);
        owner[it->second] = package.substr(0, package.find_first_of(",:"));
    }
    return owner;
}

bool IsSharedLibrary(const std::string& path) {
    static const std::regex library(R"(/lib[^/]*\.so(\.[0-9]+)+$)");
    return std::regex_search(path, library);
}

// The files that one run of `argv` under strace loaded: `loaded` every system file the program's
// own process opened or started, `byName` those it asks for by name (a program it starts, a
// GStreamer plugin). The installed copy under `prefix` is the .deb's own.
CommandResult TracedRun(const std::vector<std::string>& env, const std::vector<std::string>& argv,
                        const TempFolder& folder, const std::string& prefix, std::set<std::string>& loaded,
                        std::set<std::string>& byName) {
    std::string log = folder.File("trace");
    std::vector<std::string> traced = {"strace", "-f", "-qq", "-e", "trace=openat,open,execve", "-o", log};
    for (const auto& e : env) traced.insert(traced.end(), {"-E", e});
    // The leak checker of a sanitizer build cannot run under a tracer; the untraced runs check leaks.
    const char* asan = g_getenv("ASAN_OPTIONS");
    traced.insert(traced.end(), {"-E", std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"});
    traced.insert(traced.end(), argv.begin(), argv.end());
    CommandResult run = RunCommand(traced);

    // "PID openat(AT_FDCWD, "/usr/...", O_RDONLY|O_CLOEXEC) = 3", "PID execve("/usr/bin/sox", ...) = 0";
    // a failed call ("= -1 ENOENT") loads nothing.
    static const std::regex call(R"RE(^(\d+)\s+(openat|open|execve)\((?:AT_FDCWD, )?"([^"]+)".*\)\s+=\s+\d+)RE");
    struct Call {
        std::string pid, what, path;
    };
    std::vector<Call> calls;
    for (const auto& line : Lines(folder.Read("trace"))) {
        std::smatch m;
        if (std::regex_search(line, m, call)) calls.push_back({m[1], m[2], m[3]});
    }
    if (calls.empty()) return run;
    // The first program is the traced one. A process that runs another program is one it
    // started, and what that program opens is its own business (sox loads whatever format
    // modules are installed): only the traced program's own process (all its threads) counts.
    const std::string self = calls.front().pid;
    std::set<std::string> children;
    for (const auto& c : calls)
        if (c.what == "execve" && c.pid != self) children.insert(c.pid);
    for (const auto& c : calls) {
        if (c.what == "execve" ? c.pid == self : children.count(c.pid) > 0) continue;
        std::error_code ec;
        std::string real = fs::weakly_canonical(c.path, ec).string();
        // Files only (a plugin folder is listed too, and belongs to many packages).
        if (ec || !fs::is_regular_file(real) || real.rfind(prefix, 0) == 0) continue;
        if (!(real.rfind("/usr/", 0) == 0 || real.rfind("/lib", 0) == 0 || real.rfind("/bin/", 0) == 0)) continue;
        loaded.insert(real);
        if (c.what == "execve" || (real.find("/gstreamer-1.0/") != std::string::npos && !IsSharedLibrary(real)))
            byName.insert(real);
    }
    return run;
}

// Every file the installed orvalis-listen opens, and every program it starts, while it hears a
// word from a file and while it looks for a microphone on a machine without one, belongs to a
// package that the .deb names in Depends or Recommends or that comes with one it names. A
// GStreamer plugin or a program it starts must be named by the .deb itself: the program asks
// for those by name, and no library it links brings them.
void ExpectEveryPackageTheListenerLoadsNamed(const std::string& deb) {
    if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
    std::string fields =
        RunCommand({"dpkg-deb", "-f", deb, "Depends"}).out + "," + RunCommand({"dpkg-deb", "-f", deb, "Recommends"}).out;
    std::set<std::string> named = PackageNames(fields);
    std::set<std::string> closure = WithDependencies(named);

    InstalledCopy copy;
    ASSERT_TRUE(copy.Ok()) << copy.result.out << copy.result.err;
    TempFolder folder;
    std::string wav = folder.File("back.wav"), error;
    ASSERT_TRUE(SpeakWord("back", wav, error)) << error;
    folder.Write("asound.conf", "");
    // A plugin registry of its own, filled before the traced runs (its scanner loads every
    // installed plugin); no sound server at this address, and ALSA without devices.
    const std::vector<std::string> env = {"GST_REGISTRY=" + folder.File("registry.bin"), "DISPLAY",
                                          "PULSE_SERVER=unix:/nonexistent/pulse",
                                          "ALSA_CONFIG_PATH=" + folder.File("asound.conf")};
    const std::string listen = copy.Path("bin/orvalis-listen");
    ASSERT_EQ(RunCommand({"env", "GST_REGISTRY=" + folder.File("registry.bin"), listen, wav}).exitStatus, 0);

    std::set<std::string> loaded, byName;
    CommandResult fromFile = TracedRun(env, {listen, wav}, folder, copy.Prefix(), loaded, byName);
    EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.err;
    std::vector<std::string> phrases = Lines(fromFile.out);
    EXPECT_NE(std::find(phrases.begin(), phrases.end(), "back"), phrases.end()) << fromFile.out;
    // The microphone: the installed program finds its model and says what is missing.
    CommandResult microphone = TracedRun(env, {listen}, folder, copy.Prefix(), loaded, byName);
    EXPECT_EQ(microphone.exitStatus, 1);
    EXPECT_EQ(microphone.err, "orvalis-listen: Voice commands off: no microphone or sound server found\n");

    std::map<std::string, std::string> owner = OwningPackages(loaded);
    std::set<std::string> packages;
    for (const auto& file : loaded) {
        auto it = owner.find(file);
        if (it == owner.end()) continue;  // made on this machine (caches), no package's
        packages.insert(it->second);
        EXPECT_TRUE(closure.count(it->second)) << it->second << " (" << file << ") is loaded, but the .deb neither "
                                               << "names it nor a package that brings it: " << fields;
        if (byName.count(file)) {
            EXPECT_TRUE(named.count(it->second))
                << it->second << " (" << file << ") is loaded by name, but the .deb does not name it: " << fields;
        }
    }
    // The traces saw the pipeline at work (whatever recogniser ends it) and the file converted.
    for (const char* p : {"gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "sox"})
        EXPECT_TRUE(packages.count(p)) << p << " was not seen loaded";
}

TEST(Package, TheDebHoldsTheInstalledFilesAndNamesEveryPackageTheyLoad) {
    if (!HaveProgram("dpkg-deb") || !HaveProgram("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
    TempFolder out;
    CommandResult pack;
    std::string deb = MakeDeb(out, pack);
    ASSERT_FALSE(deb.empty()) << pack.out << pack.err;
    ExpectTheInstalledFiles(deb);
    ExpectEveryPackageTheListenerLoadsNamed(deb);
}

}  // namespace
}  // namespace orvalis::testing
