// The record of a partial download: its text, its file beside the download, and when a file
// counts as the part of a download that can be continued.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/partial_download.h"
#include "support/temp_folder.h"

namespace orvalis::engine {
namespace {

using testing::TempFolder;

const PartialRecord kRecord{"http://host:8080/a.zip?x=1", "\"5f3a-249f0\"", 150000, 2049, 1234567, 10000,
                            std::string(64, 'a')};

TEST(PartialRecordText, RoundTripAndEveryCutRefused) {
    const std::string text = FormatPartialRecord(kRecord);
    const auto back = ParsePartialRecord(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(kRecord.url, back->url);
    EXPECT_EQ(kRecord.validator, back->validator);
    EXPECT_EQ(kRecord.length, back->length);
    EXPECT_EQ(kRecord.device, back->device);
    EXPECT_EQ(kRecord.inode, back->inode);
    EXPECT_EQ(kRecord.headLength, back->headLength);
    EXPECT_EQ(kRecord.headDigest, back->headDigest);
    // A record cut anywhere (a write that stopped) is no record.
    for (std::size_t n = 0; n < text.size(); ++n) EXPECT_FALSE(ParsePartialRecord(text.substr(0, n))) << n;
}

TEST(PartialRecordText, AnythingElseIsNoRecord) {
    const std::string text = FormatPartialRecord(kRecord);
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    for (const std::string& bad :
         {changed("download 1", "download 2"), changed("url=", "URL="), changed("length=150000", "length=0"),
          changed("length=150000", "length=-5"), changed("length=150000", "length=15e4"),
          changed("file=2049:", "file=2049"), changed("url=http", "url=\rhttp"), changed("url=http://host:8080/a.zip?x=1", "url="),
          changed("head=10000:", "head=0:"), changed("head=10000:", "head=70000:"), changed("aaaaaaaa\n", "aaaaaaa\n"),
          changed("aaaaaaaa\n", "aaaaaaaA\n"), text + "extra=1\n", changed("\nvalidator=", "\nlength=1\nvalidator=")})
        EXPECT_FALSE(ParsePartialRecord(bad)) << bad;
    PartialRecord none = kRecord;
    none.validator = "";
    EXPECT_TRUE(ParsePartialRecord(FormatPartialRecord(none)));
}

TEST(PartialRecordFile, LiesBesideTheFileHidden) {
    EXPECT_EQ("/home/u/Downloads/.a.zip.orvalis-partial", PartialRecordPath("/home/u/Downloads/a.zip"));
    EXPECT_EQ(".a.zip.orvalis-partial", PartialRecordPath("a.zip"));
}

TEST(PartialRecordFile, APartOfTheSameAddressIsContinuedFromItsEnd) {
    TempFolder folder;
    const std::string file = folder.File("a.zip");
    const std::string url = "http://127.0.0.1:1/a.zip";
    folder.Write("a.zip", std::string(4000, 'x'));
    ASSERT_TRUE(RememberPartialDownload(file, url, "\"tag\"", 10000));
    struct stat st {};
    ASSERT_EQ(0, ::stat(PartialRecordPath(file).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);  // the user's alone
    // Written under a temporary name and renamed: nothing else stays in the folder.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(folder.Path()), {}));

    const auto point = FindResumePoint(file, url);
    ASSERT_TRUE(point);
    EXPECT_EQ(4000, point->from);
    EXPECT_EQ("\"tag\"", point->validator);
    EXPECT_EQ(10000, point->length);

    EXPECT_FALSE(FindResumePoint(file, url + "?other")) << "another address";
    folder.Write("a.zip", "y" + std::string(3999, 'x'));
    EXPECT_FALSE(FindResumePoint(file, url)) << "another file's first bytes";
    folder.Write("a.zip", "");
    EXPECT_FALSE(FindResumePoint(file, url)) << "nothing to continue";
    folder.Write("a.zip", std::string(10000, 'x'));
    EXPECT_FALSE(FindResumePoint(file, url)) << "already whole";
    ForgetPartialDownload(file);
    folder.Write("a.zip", std::string(4000, 'x'));
    EXPECT_FALSE(FindResumePoint(file, url)) << "forgotten";
    EXPECT_FALSE(folder.Exists(".a.zip.orvalis-partial"));
}

TEST(PartialRecordFile, AFileOfTheUsersOwnUnderTheNameIsNeverTakenForAPart) {
    TempFolder folder;
    const std::string file = folder.File("a.zip");
    const std::string url = "http://127.0.0.1:1/a.zip";
    folder.Write("a.zip", std::string(4000, 'x'));
    ASSERT_TRUE(RememberPartialDownload(file, url, "", 10000));
    // The partial file went, and the user put a file of their own under its name.
    std::filesystem::remove(file);
    folder.Write("other", "the user's own");
    std::filesystem::rename(folder.File("other"), file);
    EXPECT_FALSE(FindResumePoint(file, url));
    // A record is never written for what is not a regular file, or with a line break inside.
    EXPECT_FALSE(RememberPartialDownload(folder.Path(), url, "", 10));
    EXPECT_FALSE(RememberPartialDownload(file, url + "\nfile=1:1", "", 10));
    EXPECT_FALSE(RememberPartialDownload(file, url, "", -1));
    EXPECT_FALSE(RememberPartialDownload(folder.File("missing"), url, "", 10));
}

TEST(PartialRecordFile, ARecordThatIsALinkIsNotFollowed) {
    TempFolder folder;
    const std::string file = folder.File("a.zip");
    const std::string url = "http://127.0.0.1:1/a.zip";
    folder.Write("a.zip", std::string(4000, 'x'));
    ASSERT_TRUE(RememberPartialDownload(file, url, "", 10000));
    std::filesystem::rename(PartialRecordPath(file), folder.File("elsewhere"));
    std::filesystem::create_symlink(folder.File("elsewhere"), PartialRecordPath(file));
    EXPECT_FALSE(FindResumePoint(file, url));
    // Writing replaces the link itself and leaves what it pointed to alone.
    const std::string before = folder.Read("elsewhere");
    ASSERT_TRUE(RememberPartialDownload(file, url, "\"t\"", 10000));
    EXPECT_EQ(before, folder.Read("elsewhere"));
    EXPECT_FALSE(std::filesystem::is_symlink(PartialRecordPath(file)));
    EXPECT_TRUE(FindResumePoint(file, url));
}

}  // namespace
}  // namespace orvalis::engine
