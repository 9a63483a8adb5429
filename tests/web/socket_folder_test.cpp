// The folder the web engine makes its sockets in: which folders hold the engine's socket
// names, the private folder made when the usual one does not (and what it refuses to take
// over in a shared /tmp), and that only GLib's answer changes, not the environment.
#include "web/socket_folder.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace orvalis::web {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST(EngineSocketFolder, HoldsTheSocketsUpToWhereTheirNamesWouldBeCut) {
    // 107 bytes and the closing NUL fill a socket address.
    const std::size_t longest = 107 - std::string(kEngineSocketTail).size();
    EXPECT_TRUE(HoldsEngineSockets("/run/user/1000"));
    EXPECT_TRUE(HoldsEngineSockets("/" + std::string(longest - 1, 'a')));
    EXPECT_FALSE(HoldsEngineSockets("/" + std::string(longest, 'a')));
}

TEST(EngineSocketFolder, APrivateFolderIsMadeOrTakenOnlyWhenItIsOurs) {
    TempFolder base;
    const std::string named = base.File("orvalis-" + std::to_string(::geteuid()));

    // Made for us, entered by nobody else; the same folder the next time.
    ASSERT_EQ(PrivateSocketFolder(base.Path()), named);
    EXPECT_TRUE(S_ISDIR(ModeOf(named)));
    EXPECT_EQ(ModeOf(named) & 07777, 0700u);
    EXPECT_EQ(PrivateSocketFolder(base.Path()), named);

    // Ours but open to others: narrowed.
    ::chmod(named.c_str(), 0755);
    EXPECT_EQ(PrivateSocketFolder(base.Path()), named);
    EXPECT_EQ(ModeOf(named) & 07777, 0700u);
    fs::remove(named);

    // The name taken by a link (to a folder someone else could enter) or by a file: a fresh
    // folder of our own, and the link's folder left as it was.
    struct Taken {
        const char* what;
        void (*take)(const TempFolder&, const std::string&);
    } cases[] = {
        {"a link", [](const TempFolder& b, const std::string& n) {
             fs::create_directory(b.File("elsewhere"));
             ::chmod(b.File("elsewhere").c_str(), 0777);
             fs::create_directory_symlink(b.File("elsewhere"), n);
         }},
        {"a file", [](const TempFolder& b, const std::string& n) { b.Write(fs::path(n).filename(), "x"); }},
    };
    for (const Taken& c : cases) {
        SCOPED_TRACE(c.what);
        c.take(base, named);
        std::string fresh = PrivateSocketFolder(base.Path());
        ASSERT_FALSE(fresh.empty());
        EXPECT_NE(fresh, named);
        EXPECT_EQ(fs::path(fresh).parent_path(), fs::path(base.Path()));
        EXPECT_TRUE(S_ISDIR(ModeOf(fresh)));
        EXPECT_EQ(ModeOf(fresh) & 07777, 0700u);
        fs::remove(named);
    }
    EXPECT_EQ(ModeOf(base.File("elsewhere")) & 07777, 0777u);

    // Another user's folder, where the test may make one.
    if (::geteuid() == 0) {
        ASSERT_EQ(PrivateSocketFolder(base.Path()), named);
        ASSERT_EQ(::chown(named.c_str(), 65534, 65534), 0);
        std::string fresh = PrivateSocketFolder(base.Path());
        EXPECT_NE(fresh, named);
        EXPECT_FALSE(fresh.empty());
    }
}

// GLib keeps its runtime folder once asked, so each case runs in a process of its own.
TEST(EngineSocketFolder, OnlyGLibsRuntimeFolderChangesAndOnlyWhenTheUsualOneIsTooLong) {
    TempFolder base;
    const std::string deep = base.File(std::string(90, 'd'));
    const std::string named = base.File("orvalis-" + std::to_string(::geteuid()));
    struct Case {
        const char* what;
        std::optional<std::string> runtime;  // XDG_RUNTIME_DIR; none: unset
        std::string cache;                   // XDG_CACHE_HOME
        bool chosen;
    } cases[] = {
        {"a runtime folder that holds the sockets", "/run/user/1000", deep, false},
        {"no runtime folder, a short cache folder", std::nullopt, "/home/someone/.cache", false},
        {"no runtime folder, a deep cache folder", std::nullopt, deep, true},
        {"an empty runtime folder variable counts as none", "", deep, true},
        {"a deep runtime folder", "/run/user/1000/" + std::string(90, 'r'), "/home/someone/.cache", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                if (c.runtime)
                    ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
                else
                    ::unsetenv("XDG_RUNTIME_DIR");
                ::setenv("XDG_CACHE_HOME", c.cache.c_str(), 1);
                RuntimeFolder folder = KeepEngineSocketNamesShort(base.Path());
                const char* after = std::getenv("XDG_RUNTIME_DIR");
                const bool restored = c.runtime ? after && *c.runtime == after : after == nullptr;
                const std::string usual = c.runtime && !c.runtime->empty() ? *c.runtime : c.cache;
                const std::string glib = g_get_user_runtime_dir();
                const bool right = folder.usual == usual && restored &&
                                   (c.chosen ? folder.chosen == named && glib == named
                                             : folder.chosen.empty() && glib == usual);
                std::exit(right ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace orvalis::web
