// The download manager's arithmetic and rules, as tables: kilobyte figures, number texts, the
// speed groups, free file names, Proxy.ini, and the hand-off's key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <optional>

#include "windows/download_manager/download_figures.h"
#include "windows/download_manager/download_folder.h"
#include "windows/download_manager/fetchable_url.h"
#include "windows/download_manager/free_file_name.h"
#include "windows/download_manager/proxy_ini.h"
#include "windows/download_manager/speed_meter.h"
#include "windows/main_window/hand_off.h"
#include "support/temp_folder.h"

namespace orvalis::testing {
namespace {

using namespace orvalis::download_manager;

TEST(KilobyteFigure, CutsToTwoDecimals) {
    struct Case {
        int64_t bytes;
        double kb;
    };
    for (Case c : {Case{0, 0}, {1536, 1.5}, {1000, 0.97}, {150000, 146.48}, {1023, 0.99}, {1024, 1},
                   {2048, 2}, {100000, 97.65}, {10239, 9.99}, {int64_t{1} << 30, 1048576},
                   {(int64_t{1} << 31) + 1000, 2097152.97}})
        EXPECT_DOUBLE_EQ(KilobyteFigure(c.bytes), c.kb) << c.bytes;
}

TEST(NumberText, FifteenSignificantDigitsNoTrailingZerosNoExponent) {
    struct Case {
        double value;
        const char* point;
        const char* text;
    };
    for (Case c : {Case{1.5, ".", "1.5"}, {2, ".", "2"}, {0, ".", "0"}, {-0.0, ".", "0"},
                   {146.48, ".", "146.48"}, {0.97, ".", "0.97"}, {97.65, ".", "97.65"},
                   {25, ".", "25"}, {-3.25, ".", "-3.25"}, {1048576, ".", "1048576"},
                   {2097152.97, ".", "2097152.97"}, {0.1 + 0.2, ".", "0.3"}, {1.0 / 3, ".", "0.333333333333333"},
                   {123456789012345678.0, ".", "123456789012346000"}, {0.000012, ".", "0.000012"},
                   {1.5, ",", "1,5"}, {146.48, ",", "146,48"}, {2, ",", "2"}, {-0.5, ",", "-0,5"}})
        EXPECT_EQ(NumberText(c.value, c.point), c.text) << c.value << " with " << c.point;
}

// A real decimal-comma locale, compiled into a private folder (glibc reads LOCPATH).
TEST(NumberText, UsesTheLocalesDecimalSeparator) {
    TempFolder locales;
    std::string make = "localedef -i hr_HR -f UTF-8 " + locales.File("hr_HR.UTF-8") + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot build hr_HR here (package locales)";
    setenv("LOCPATH", locales.Path().c_str(), 1);
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "hr_HR.UTF-8"), nullptr);
    EXPECT_EQ(LocaleDecimalSeparator(), ",");
    EXPECT_EQ(NumberText(146.48), "146,48");
    EXPECT_EQ(NumberText(25), "25");
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_EQ(NumberText(146.48), "146.48");
}

TEST(ProgressText, BothFiguresCarryTheirUnit) {
    struct Case {
        int64_t received, length;
        const char* text;
    };
    for (Case c : {Case{1536, 100000, "Downloaded 1.5 KB from 97.65 KB"}, {150000, 150000, "Downloaded 146.48 KB from 146.48 KB"},
                   {2048, -1, "Downloaded 2 KB"}, {2048, 0, "Downloaded 2 KB"}, {0, -1, "Downloaded 0 KB"},
                   // 300 MB: no six-digit kilobyte figure that the label cuts off.
                   {8 * 1048576 + 524288, 300000000, "Downloaded 8.5 MB from 286.1 MB"},
                   {int64_t{3} << 30, (int64_t{5} << 30) + 1, "Downloaded 3 GB from 5 GB"},
                   // Never four whole digits: 1000 KB is the next unit's.
                   {999 * 1024 + 1023, 1000 * 1024, "Downloaded 999.99 KB from 0.97 MB"}})
        EXPECT_EQ(ProgressText(c.received, c.length), c.text) << c.received;
    EXPECT_EQ(SpeedText(850.5), "850.5 KB/s");
    EXPECT_EQ(SpeedText(5120), "5 MB/s");
}

TEST(SpeedMeter, AFigureFromTheFirstSecondThenTheMeanOfTheLastFour) {
    struct Case {
        const char* name;
        std::vector<double> receivedKilobytes;  // at each tick
        std::vector<double> shown;
    };
    const std::vector<Case> cases = {
        {"10 20 30 40 gives 25 at the fourth", {10, 30, 60, 100}, {10, 15, 20, 25}},
        {"stalled gives 1", {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"a stalled second counts as 1", {8, 8, 16, 24}, {8, 4.5, 17.0 / 3, 6.25}},
        {"under 0.01 is stalled", {0.009, 0.009}, {1, 1}},
        {"the oldest sample leaves the mean", {4, 8, 12, 16, 16, 16, 16, 16}, {4, 4, 4, 4, 3.25, 2.5, 1.75, 1}},
        {"differences are cut to hundredths", {0.019, 0.038, 0.057, 0.076}, {0.01, 0.01, 0.01, 0.01}},
    };
    for (const Case& c : cases) {
        SpeedMeter meter;
        for (std::size_t i = 0; i < c.receivedKilobytes.size(); ++i)
            EXPECT_DOUBLE_EQ(meter.Tick(c.receivedKilobytes[i]), c.shown[i]) << c.name << " tick " << i;
    }
}

TEST(SpeedMeter, NegativeDifferenceIsCutDownwards) {
    SpeedMeter meter;
    meter.Tick(10);
    meter.Tick(9.995);  // -0.005 -> -0.01
    EXPECT_DOUBLE_EQ(meter.speedSamples[1], -0.01);
    EXPECT_EQ(meter.sampleCount, 2);
    meter.Reset();
    EXPECT_EQ(meter.sampleCount, 0);
    EXPECT_EQ(meter.previousKB, 0);
}

TEST(ProposedFilename, TheLastPathSegmentDecodedAndNeverAPath) {
    struct Case {
        const char* url;
        const char* name;
    };
    for (Case c : {Case{"http://127.0.0.1/files/setup.exe", "setup.exe"},
                   // The query and the fragment are not the path.
                   {"http://h/pack.zip?x=1&y=2", "pack.zip"}, {"http://h/pack.zip#part", "pack.zip"},
                   {"http://h/pack.zip?x=1#y", "pack.zip"}, {"http://h/a?x=1/b.zip", "a"},
                   {"http://h/dl?file=/x/y.zip", "dl"}, {"http://h/a#/b.zip", "a"},
                   // Percent-decoded, UTF-8 included; a "%" without two hex digits stays.
                   {"http://h/weird%20name%20%C3%A9.zip", "weird name \xC3\xA9.zip"}, {"http://h/100%25.txt", "100%.txt"},
                   {"http://h/50%.txt", "50%.txt"}, {"http://h/a%2", "a%2"}, {"http://h/%zz.bin", "%zz.bin"},
                   // Never a path: a decoded "/" or NUL is no separator, "." and ".." are no names.
                   {"http://h/..%2F..%2Fetc%2Fpasswd", ".._.._etc_passwd"}, {"http://h/a%2fb.zip", "a_b.zip"},
                   {"http://h/a%00b.zip", "a_b.zip"}, {"http://h/dir/..", "index.html"}, {"http://h/dir/.", "index.html"},
                   {"http://h/%2e%2e", "index.html"}, {"http://h/%2E", "index.html"},
                   // An address that names a folder, or no path at all, proposes the front page.
                   {"http://host/dir/", "index.html"}, {"http://host/", "index.html"}, {"http://host", "index.html"},
                   {"http://host?q=1", "index.html"}, {"http://host/dir/?q=a/b", "index.html"},
                   // Bytes that are no UTF-8 once decoded: the segment as written.
                   {"http://h/%FF%FE.bin", "%FF%FE.bin"},
                   // No "/" at all: no name.
                   {"no-slash-at-all", ""}, {"", ""}})
        EXPECT_EQ(ProposedFilename("/home/u/Downloads/", c.url), std::string("/home/u/Downloads/") + c.name) << c.url;
    EXPECT_EQ(DownloadFolder().back(), '/');
}

TEST(SaveInPath, ARelativeNameIsTakenInsideTheDownloadFolder) {
    struct Case {
        const char* typed;
        const char* path;
    };
    for (Case c : {Case{"pack.zip", "/home/u/Downloads/pack.zip"}, {"sub/pack.zip", "/home/u/Downloads/sub/pack.zip"},
                   {"/tmp/pack.zip", "/tmp/pack.zip"}, {"/home/u/Downloads/a.zip", "/home/u/Downloads/a.zip"},
                   {"./a.zip", "/home/u/Downloads/./a.zip"}, {"", ""}})
        EXPECT_EQ(SaveInPath("/home/u/Downloads/", c.typed), c.path) << c.typed;
}

TEST(FreeFileName, NumberGoesBetweenStemAndExtension) {
    struct Case {
        const char* path;
        int n;
        const char* numbered;
    };
    for (Case c : {Case{"/d/setup.exe", 1, "/d/setup (1).exe"}, {"/d/setup.exe", 12, "/d/setup (12).exe"},
                   {"/d/archive.tar.gz", 1, "/d/archive.tar (1).gz"}, {"/d/README", 2, "/d/README (2)"},
                   {"/d/.profile", 1, "/d/.profile (1)"}, {"/d.x/file", 1, "/d.x/file (1)"},
                   {"/d/name.", 1, "/d/name (1)."}})
        EXPECT_EQ(NumberedName(c.path, c.n), c.numbered) << c.path;
}

TEST(FreeFileName, ReservesTheFirstFreeNameWithoutTouchingTakenOnes) {
    TempFolder folder;
    folder.Write("setup.exe", "mine");
    folder.Write("setup (1).exe", "mine too");
    EXPECT_TRUE(IsExistingFile(folder.File("setup.exe")));
    EXPECT_FALSE(IsExistingFile(folder.Path()));  // a folder is not a file to replace
    EXPECT_FALSE(IsExistingFile(folder.File("absent")));
    EXPECT_EQ(ReserveFreeName(folder.File("setup.exe")), folder.File("setup (2).exe"));
    EXPECT_TRUE(folder.Exists("setup (2).exe"));
    EXPECT_EQ(folder.Read("setup.exe"), "mine");
    EXPECT_EQ(folder.Read("setup (1).exe"), "mine too");
    // The reserved name is taken now: the next choice goes on.
    EXPECT_EQ(ReserveFreeName(folder.File("setup.exe")), folder.File("setup (3).exe"));
}

TEST(FreeFileName, AReservationNothingWasWrittenToIsGivenBack) {
    TempFolder folder;
    folder.Write("setup.exe", "mine");
    const std::string reserved = ReserveFreeName(folder.File("setup.exe"));
    EXPECT_TRUE(ReleaseUnusedReservation(reserved));
    EXPECT_FALSE(folder.Exists("setup (1).exe"));
    EXPECT_EQ(ReserveFreeName(folder.File("setup.exe")), folder.File("setup (1).exe"));  // free again
    // Whatever holds bytes stays, and so does what is not a file; "" names nothing.
    folder.Write("setup (1).exe", "written by the download");
    EXPECT_FALSE(ReleaseUnusedReservation(folder.File("setup (1).exe")));
    EXPECT_EQ(folder.Read("setup (1).exe"), "written by the download");
    EXPECT_FALSE(ReleaseUnusedReservation(folder.Path()));
    EXPECT_FALSE(ReleaseUnusedReservation(folder.File("absent")));
    EXPECT_FALSE(ReleaseUnusedReservation(""));
    EXPECT_EQ(folder.Read("setup.exe"), "mine");
}

TEST(ProxyIni, ReadsTheFourLinesAndTheOptionalType) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        ProxyIni expected;
        int32_t method;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, {"", 0, "", "", 0}, 0},
        {"the four default lines", "192.168.1.1\r\n1080\r\nAdministrator\r\nQuorv\r\n",
         {"192.168.1.1", 1080, "Administrator", "Quorv", 0}, 0},
        {"SOCKS5 with a user", "127.0.0.1\r\n1080\r\nu\r\np\r\n3\r\n", {"127.0.0.1", 1080, "u", "p", 3}, 2},
        {"SOCKS5 without a user", "127.0.0.1\r\n1080\r\n\r\n\r\n3\r\n", {"127.0.0.1", 1080, "", "", 3}, 0},
        {"HTTP proxy", "h\r\n8080\r\n\r\n\r\n 1 \r\n", {"h", 8080, "", "", 1}, 0},
        {"SOCKS4 user only", "h\n1080\nid\n\n2\n", {"h", 1080, "id", "", 2}, 0},
        {"unreadable type", "h\r\n1\r\nu\r\np\r\nsocks\r\n", {"h", 1, "u", "p", 0}, 0},
        {"type out of range", "h\r\n1\r\nu\r\np\r\n7\r\n", {"h", 1, "u", "p", 0}, 0},
        {"short file", "h\r\n1080\r\n", {"h", 1080, "", "", 0}, 0},
        {"port out of range", "h\r\n70000\r\nu\r\np\r\n3\r\n", {"h", 0, "u", "p", 3}, 2},
        {"over-long lines", std::string(70000, 'h') + "\r\n1080\r\nu\r\n" + std::string(70000, 'p') + "\r\n3\r\n",
         {"", 1080, "u", "", 3}, 2},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        if (c.file) folder.Write(kProxyFile, *c.file);
        ProxyIni got = ReadProxyIni(folder.Path());
        EXPECT_EQ(got.host, c.expected.host) << c.name;
        EXPECT_EQ(got.port, c.expected.port) << c.name;
        EXPECT_EQ(got.user, c.expected.user) << c.name;
        EXPECT_EQ(got.password, c.expected.password) << c.name;
        EXPECT_EQ(got.type, c.expected.type) << c.name;
        EXPECT_EQ(Socks5Method(got), c.method) << c.name;
    }
}

TEST(ProxyIni, AFileOthersCanReadIsMadeOwnerOnly) {
    TempFolder folder;
    folder.Write(kProxyFile, "h\r\n1080\r\nu\r\np\r\n");
    ASSERT_EQ(::chmod(folder.File(kProxyFile).c_str(), 0644), 0);
    ReadProxyIni(folder.Path());
    struct stat st {};
    ASSERT_EQ(::stat(folder.File(kProxyFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProxyIni, TheBuildInstallsTheDefaultsOwnerOnly) {
    // The program folder of this build; a file a user changed would be kept, so only its
    // permissions are checked.
    const std::string path = std::string(ORVALIS_PROGRAM_DIR) + "/" + kProxyFile;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(IsFetchableUrl, WhatTheEngineRefusesAtOnceIsNot) {
    struct Case {
        const char* url;
        bool fetchable;
    };
    for (Case c : {Case{"http://127.0.0.1/a.zip", true}, {"HTTP://host:8080/x.exe", true},
                   {"https://host/a.zip", true}, {"file:///tmp/a.zip", false}, {"ftp://host/a.zip", false},
                   {"data:text/plain,a.zip", false}, {"http:///a.zip", false}, {"http://h:0/a.zip", false},
                   {"Nista", false}, {"", false}})
        EXPECT_EQ(IsFetchableUrl(c.url), c.fetchable) << c.url;
}

TEST(HandOffKey, ThreeCharactersOfTheFileNamesExtension) {
    struct Case {
        const char* address;
        const char* key;
    };
    for (Case c : {
             Case{"http://host/files/setup.exe", "exe"},
             {"http://host/files/setup.EXE", "EXE"},
             {"http://host/a.html", "htm"},
             {"http://host/a.tar.gz", "gz"},
             {"http://h/x.7z", "7z"},
             // the query and the fragment never count
             {"http://host/archive.zip?x", "zip"},
             {"http://host/links.html?search=holiday.movies", "htm"},
             {"http://host/get?file=pack.zip", "Nis"},
             {"http://host/page.html#part.mov", "htm"},
             {"http://host/pack.zip#", "zip"},
             {"http://host/?a.zip", "Nis"},
             // nor does the host: a site's home page is no file
             {"http://example.com/", "Nis"},
             {"http://example.com", "Nis"},
             {"http://example.com?x", "Nis"},
             {"http://www.example.com:8080/download", "Nis"},
             {"http://user.name:pa.ss@host/file", "Nis"},
             {"http://[::1]:80/a.zip", "zip"},
             // only the last segment of the path names the file
             {"http://host/dir.v2/", "Nis"},
             {"http://host/dir.v2/file", "Nis"},
             {"http://host/name.", ""},
             // the name as the server spells it, escapes decoded
             {"http://h/x.%C4%8D%C4%87%C5%BE%C5%A1", "čćž"},
             {"http://h/x.čćžš", "čćž"},
             {"http://h/setup%2Eexe", "exe"},
             {"http://h/bad%zz.zip", "zip"},
             {"http://h/nul%00.zip", "zip"},
             // text that is no URL: its last segment
             {"no dot", "Nis"},
             {"", "Nis"},
             {"data:text/plain,a.zip", "zip"},
             {"C:\\files\\a.zip", "zip"},
         })
        EXPECT_EQ(main_window::HandOffKey(c.address), c.key) << c.address;
}

TEST(HandOffKey, MatchesASlotWithoutRegardToCase) {
    settings::DownloadExtensions all{};
    for (int i = 0; i < settings::kExtensionSlots; ++i) all[static_cast<std::size_t>(i)] = "x" + std::to_string(i);
    settings::DownloadExtensions some{};
    some[0] = "exe";
    some[1] = "ZIP";
    some[2] = "Nis";
    some[3] = "čćž";
    struct Case {
        const char* key;
        const settings::DownloadExtensions* list;
        bool match;
    };
    for (Case c : {Case{"exe", &some, true}, {"EXE", &some, true}, {"Exe", &some, true}, {"zip", &some, true},
                   {"ZIP", &some, true}, {"ČĆŽ", &some, true}, {"", &some, true}, {"", &all, false},
                   {"x25", &all, true}, {"X25", &all, true}, {"Nis", &some, true}, {"NIS", &some, true},
                   {"Nis", &all, false}, {"ex", &some, false}, {"exf", &some, false}, {"\xE9x", &some, false}})
        EXPECT_EQ(main_window::MatchesDownloadExtension(c.key, *c.list), c.match) << c.key;
}

}  // namespace
}  // namespace orvalis::testing
