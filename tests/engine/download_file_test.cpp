// The download file: emptied or kept, held exclusively, temporary names made safely.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "engine/download_file.h"
#include "support/temp_folder.h"

namespace orvalis::engine {
namespace {

TEST(DownloadFile, CreateEmptiesAndResumeKeeps) {
    testing::TempFolder folder;
    folder.Write("f.bin", "0123456789");
    int fd = OpenDownloadFile(folder.File("f.bin"), /*keepContents=*/true);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(10, FileSize(fd));
    CloseFile(fd);
    EXPECT_EQ(-1, fd);
    fd = OpenDownloadFile(folder.File("f.bin"), false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(0, FileSize(fd));
    const uint8_t bytes[] = {'a', 'b'};
    EXPECT_TRUE(WriteAll(fd, bytes, 2));
    CloseFile(fd);
    EXPECT_EQ("ab", folder.Read("f.bin"));
    fd = OpenDownloadFile(folder.File("new.bin"), true);  // absent: made
    EXPECT_GE(fd, 0);
    CloseFile(fd);
    EXPECT_TRUE(folder.Exists("new.bin"));
}

TEST(DownloadFile, HeldExclusivelyAndNeverEmptiedUnderItsHolder) {
    testing::TempFolder folder;
    folder.Write("f.bin", "keep me");
    int holder = OpenDownloadFile(folder.File("f.bin"), true);
    ASSERT_GE(holder, 0);
    EXPECT_EQ(-1, OpenDownloadFile(folder.File("f.bin"), false));
    EXPECT_EQ("keep me", folder.Read("f.bin"));
    CloseFile(holder);
    int again = OpenDownloadFile(folder.File("f.bin"), false);
    EXPECT_GE(again, 0);
    CloseFile(again);
}

TEST(DownloadFile, WriteToAFullDiskIsNoticed) {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_FALSE(WriteAll(fd, bytes, 3));
    ::close(fd);
}

TEST(DownloadFile, TemporaryNames) {
    for (int i = 0; i < 50; ++i) {
        const char c = RandomCharacter();
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << int(c);
    }
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.back());
    std::string path;
    const int fd = CreateTemporaryDownloadFile(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(folder, path.substr(0, folder.size()));
    EXPECT_EQ(folder.size() + 12, path.size());
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 077u);  // nobody else reads a download in the shared folder
    EXPECT_EQ(0, st.st_size);
    ::close(fd);
    ::unlink(path.c_str());
}

}  // namespace
}  // namespace orvalis::engine
