// CfgIE.ini shared by several running instances: the merge of one instance's list with what
// the file holds, and real processes writing the same files at once (the writer's own unique
// new file, the history's lock and merge).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/settings/history_file.h"
#include "core/settings/line_file.h"
#include "core/settings/settings_files.h"
#include "support/temp_folder.h"

namespace orvalis::settings {
namespace {

using testing::TempFolder;
using Lines = std::vector<std::string>;

TEST(MergeHistory, KeepsOthersAdditionsAndTheirRemovals) {
    struct Case {
        const char* what;
        std::set<std::string> seen;
        Lines mine, onDisk, merged;
    };
    const Case cases[] = {
        {"alone: the list as it is", {"a", "b"}, {"b", "a", "c"}, {"a", "b"}, {"b", "a", "c"}},
        {"another instance added x", {"a"}, {"a", "m"}, {"a", "x"}, {"a", "m", "x"}},
        {"another instance emptied the file", {"a", "b"}, {"a", "b", "m"}, {}, {"m"}},
        {"another instance emptied it and added y", {"a"}, {"a", "m"}, {"y"}, {"m", "y"}},
        {"a file never written", {}, {"m"}, {}, {"m"}},
        {"an address both added", {"a"}, {"a", "m"}, {"a", "m"}, {"a", "m"}},
        {"additions in the file's order", {}, {}, {"p", "q", "r"}, {"p", "q", "r"}},
    };
    for (const auto& c : cases) {
        const std::unordered_set<std::string> seen(c.seen.begin(), c.seen.end());
        EXPECT_EQ(MergeHistory(seen, c.mine, c.onDisk), c.merged) << c.what;
    }
}

TEST(MergeHistory, HoldsNoMoreThanTheListsLimitMineFirst) {
    Lines mine(kHistoryCapacity - 1, "");
    for (std::size_t i = 0; i < mine.size(); ++i) mine[i] = "m" + std::to_string(i);
    const Lines merged = MergeHistory({}, mine, {"x", "y"});
    ASSERT_EQ(merged.size(), kHistoryCapacity);
    EXPECT_EQ(merged.back(), "x");
}

TEST(HistoryFile, SavesMergedAndDeleteAllStaysDeleted) {
    TempFolder dir;
    dir.Write("CfgIE.ini", "A\r\nB\r\n");
    HistoryFile one(dir.Path()), two(dir.Path());
    Lines listOne = one.Read(), listTwo = two.Read();
    EXPECT_EQ(listOne, (Lines{"B", "A"}));

    listOne.push_back("one");
    EXPECT_EQ(one.Save(listOne), (Lines{"B", "A", "one"}));
    listTwo.push_back("two");
    EXPECT_EQ(two.Save(listTwo), (Lines{"B", "A", "two", "one"}));
    EXPECT_EQ(dir.Read("CfgIE.ini"), "B\r\nA\r\ntwo\r\none\r\n");

    // "Delete all" in the first: the second's list still holds every address, and saving it
    // (at its next address, or its close) brings none of them back.
    one.Clear();
    EXPECT_EQ(dir.Read("CfgIE.ini"), "");
    EXPECT_EQ(two.Save({"B", "A", "two", "one", "later"}), (Lines{"later"}));
    EXPECT_EQ(one.Save({}), (Lines{"later"}));
}

// A history the user cannot read (its mode changed by hand) is not an empty one: saving then
// fails and leaves it, rather than taking every address in it for deleted.
TEST(HistoryFile, AFileThatIsThereButCannotBeReadIsNotTakenForEmpty) {
    TempFolder dir;
    ::chmod(dir.Path().c_str(), 0777);
    dir.Write("CfgIE.ini", "A\r\n");
    pid_t pid = ::fork();
    if (pid == 0) {
        // Root reads every file: the check runs as a user who is not root ("nobody").
        if (::geteuid() == 0 && (::chown(dir.File("CfgIE.ini").c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0))
            ::_exit(2);
        HistoryFile file(dir.Path());
        file.Read();
        ::chmod(dir.File("CfgIE.ini").c_str(), 0);
        try {
            file.Save({"A", "new"});
        } catch (const FileError&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
    ::chmod(dir.File("CfgIE.ini").c_str(), 0600);
    EXPECT_EQ(dir.Read("CfgIE.ini"), "A\r\n");
}

TEST(LineFile, WritesLeaveOnlyTheFileWithTheModeItHadOrANewFilesMode) {
    TempFolder dir;
    WriteLineFile(dir.File("f"), {"a"});
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("f").c_str(), &st), 0);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~mask);
    ::chmod(dir.File("f").c_str(), 0600);
    WriteLineFile(dir.File("f"), {"b"});
    ASSERT_EQ(::stat(dir.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"f"}));
}

// Runs `body(index)` in `count` child processes started together; true when every one exited 0.
template <typename Body>
bool InProcesses(int count, Body body) {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[1]);
            char go;
            // All start when the parent closes the pipe, so their writes overlap.
            while (::read(ready[0], &go, 1) > 0) {
            }
            ::_exit(body(i) ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}

// Two processes write the same file over and over, each its own lines, while a third reads it:
// every read finds one writer's whole file, never a mix or a torn line, and no write fails.
TEST(TwoWriters, EveryReadFindsOneWritersWholeFile) {
    TempFolder dir;
    const std::string path = dir.File("CfgIE.ini");
    auto linesOf = [](int writer) {
        Lines lines;
        for (int i = 0; i < 200; ++i) lines.push_back("http://writer" + std::to_string(writer) + ".example/" + std::to_string(i));
        return lines;
    };
    auto bytesOf = [&](int writer) {
        std::string bytes;
        for (const auto& line : linesOf(writer)) bytes += line + "\r\n";
        return bytes;
    };
    WriteLineFile(path, linesOf(0));
    EXPECT_TRUE(InProcesses(3, [&](int i) {
        if (i < 2) {
            for (int round = 0; round < 300; ++round) {
                try {
                    WriteLineFile(path, linesOf(i));
                } catch (const FileError&) {
                    return false;
                }
            }
            return true;
        }
        for (int round = 0; round < 1000; ++round) {
            std::string bytes = dir.Read("CfgIE.ini");
            if (bytes != bytesOf(0) && bytes != bytesOf(1)) return false;
        }
        return true;
    }));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"CfgIE.ini"}));
}

// Two instances' histories, each saving its own addresses one at a time, at the same moments:
// every address of both is in the file at the end.
TEST(TwoWriters, EveryAddressEitherInstanceSavedIsKept) {
    TempFolder dir;
    dir.Write("CfgIE.ini", "http://stored.example/\r\n");
    constexpr int kAddresses = 150;
    EXPECT_TRUE(InProcesses(2, [&](int i) {
        HistoryFile file(dir.Path());
        Lines list = file.Read();
        for (int n = 0; n < kAddresses; ++n) {
            list.push_back("http://instance" + std::to_string(i) + ".example/" + std::to_string(n));
            try {
                list = file.Save(list);
            } catch (const FileError&) {
                return false;
            }
        }
        return true;
    }));
    Lines stored = ReadHistory(dir.Path());
    std::set<std::string> kept(stored.begin(), stored.end());
    EXPECT_EQ(stored.size(), kept.size()) << "an address stored twice";
    EXPECT_EQ(kept.size(), 1u + 2 * kAddresses);
    for (int i = 0; i < 2; ++i)
        for (int n = 0; n < kAddresses; ++n)
            EXPECT_TRUE(kept.count("http://instance" + std::to_string(i) + ".example/" + std::to_string(n))) << i << " " << n;
    EXPECT_TRUE(kept.count("http://stored.example/"));
}

}  // namespace
}  // namespace orvalis::settings
