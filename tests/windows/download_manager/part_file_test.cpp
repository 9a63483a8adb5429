// Parts beside their names: which name a download takes, how a whole part takes its name,
// and which unfinished downloads a folder lists (real files in a temporary folder).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "engine/partial_download.h"
#include "windows/download_manager/part_file.h"
#include "windows/download_manager/unfinished_downloads.h"
#include "support/temp_folder.h"

namespace orvalis::testing {
namespace {

using namespace orvalis::download_manager;

constexpr char kUrl[] = "http://127.0.0.1/movie.mkv";

// A part of `url` holding `have` of `length` bytes, with its record.
void WritePart(TempFolder& folder, const std::string& name, const std::string& url, std::size_t have,
               int64_t length = 1000) {
    folder.Write(name, std::string(have, 'p'));
    ASSERT_TRUE(engine::RememberPartialDownload(folder.File(name), url, "\"v1\"", length));
}

TEST(ChoosePartFile, AFreeNameAPartToGoOnInOrTheNextFreeNumber) {
    struct Case {
        const char* name;
        std::vector<std::string> files;                           // the user's
        std::vector<std::pair<std::string, std::string>> parts;  // name, address
        const char* final;
        bool reserved, resumes;
    };
    const std::string other = "http://127.0.0.1/other/movie.mkv";
    const Case cases[] = {
        {"a free name", {}, {}, "movie.mkv", false, false},
        {"the user's file", {"movie.mkv"}, {}, "movie (1).mkv", true, false},
        {"this address's part", {}, {{"movie.mkv.part", kUrl}}, "movie.mkv", false, true},
        {"another address's part", {}, {{"movie.mkv.part", other}}, "movie (1).mkv", true, false},
        {"a numbered part of this address",
         {"movie.mkv", "movie (1).mkv", "movie (2).mkv"},
         {{"movie (3).mkv.part", kUrl}},
         "movie (3).mkv", false, true},
        {"a whole part is no part", {}, {}, "movie.mkv", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const std::string& f : c.files) folder.Write(f, "mine");
        for (const auto& [name, url] : c.parts) WritePart(folder, name, url, 100);
        const PartChoice choice = ChoosePartFile(folder.File("movie.mkv"), kUrl);
        EXPECT_EQ(choice.final, folder.File(c.final));
        EXPECT_EQ(choice.part, folder.File(std::string(c.final) + ".part"));
        EXPECT_EQ(choice.reserved, c.reserved);
        EXPECT_EQ(choice.resumes, c.resumes);
        EXPECT_EQ(std::filesystem::exists(choice.part), c.reserved || c.resumes);
        for (const std::string& f : c.files) EXPECT_EQ(folder.Read(f), "mine");
    }
}

TEST(ChoosePartFile, APartAnotherDownloadWritesIsPassedOver) {
    TempFolder folder;
    WritePart(folder, "movie.mkv.part", kUrl, 100);
    const int fd = ::open(folder.File("movie.mkv.part").c_str(), O_RDWR);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // as the engine holds the file it writes
    const PartChoice choice = ChoosePartFile(folder.File("movie.mkv"), kUrl);
    EXPECT_EQ(choice.final, folder.File("movie (1).mkv"));
    EXPECT_FALSE(choice.resumes);
    ::close(fd);
    EXPECT_TRUE(ChoosePartFile(folder.File("movie.mkv"), kUrl).resumes);
}

TEST(GiveFinalName, NeverOverAFileThatIsThereUnlessItIsTheDownloadsOwn) {
    TempFolder folder;
    folder.Write("a.bin", "the user's");
    folder.Write("a.bin.part", "whole");
    EXPECT_EQ(GiveFinalName(folder.File("a.bin.part"), folder.File("a.bin"), false), folder.File("a (1).bin"));
    EXPECT_EQ(folder.Read("a.bin"), "the user's");
    EXPECT_EQ(folder.Read("a (1).bin"), "whole");
    EXPECT_FALSE(folder.Exists("a.bin.part"));
    folder.Write("a (1).bin.part", "again");
    EXPECT_EQ(GiveFinalName(folder.File("a (1).bin.part"), folder.File("a (1).bin"), true), folder.File("a (1).bin"));
    EXPECT_EQ(folder.Read("a (1).bin"), "again");
}

TEST(UnfinishedDownloads, ListedByTheirRecordsAndStaleRecordsCleared) {
    TempFolder folder;
    WritePart(folder, "movie (3).mkv.part", kUrl, 300);
    WritePart(folder, "gone.zip.part", "http://127.0.0.1/gone.zip", 100);
    std::filesystem::remove(folder.File("gone.zip.part"));
    WritePart(folder, "done.zip.part", "http://127.0.0.1/done.zip", 100, 100);  // whole: completed by something else
    WritePart(folder, "changed.zip.part", "http://127.0.0.1/changed.zip", 100);
    folder.Write("changed.zip.part", std::string(100, 'q'));  // another file under the name now
    WritePart(folder, "old.iso", "http://127.0.0.1/old.iso", 200);  // an earlier version's, in place
    WritePart(folder, ".tool.bin.orvalis-part", "http://127.0.0.1/tool.bin", 50);  // orvalis-get's own
    const std::vector<UnfinishedDownload> found = FindUnfinishedDownloads(folder.Path() + "/");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].final, folder.Path() + "/movie (3).mkv");
    EXPECT_EQ(found[0].part, folder.Path() + "/movie (3).mkv.part");
    EXPECT_EQ(found[0].url, kUrl);
    EXPECT_EQ(found[0].have, 300);
    EXPECT_EQ(found[0].length, 1000);
    EXPECT_EQ(found[1].final, folder.Path() + "/old.iso");
    EXPECT_EQ(found[1].part, folder.Path() + "/old.iso");
    for (const char* stale : {".gone.zip.part.orvalis-partial", ".done.zip.part.orvalis-partial",
                              ".changed.zip.part.orvalis-partial"})
        EXPECT_FALSE(folder.Exists(stale)) << stale;
    EXPECT_TRUE(folder.Exists("..tool.bin.orvalis-part.orvalis-partial"));
    EXPECT_TRUE(folder.Exists("changed.zip.part"));  // the file itself is never touched
}

TEST(MoveOldPartial, APartialDownloadUnderItsFinalNameMovesToItsPart) {
    TempFolder folder;
    WritePart(folder, "old.iso", "http://127.0.0.1/old.iso", 200);
    EXPECT_FALSE(MoveOldPartial(folder.File("old.iso"), "http://127.0.0.1/other.iso"));
    ASSERT_TRUE(MoveOldPartial(folder.File("old.iso"), "http://127.0.0.1/old.iso"));
    EXPECT_FALSE(folder.Exists("old.iso"));
    EXPECT_TRUE(engine::FindResumePoint(folder.File("old.iso.part"), "http://127.0.0.1/old.iso").has_value());
}

}  // namespace
}  // namespace orvalis::testing
