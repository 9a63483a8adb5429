#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/settings/line_file.h"
#include "core/settings/settings_files.h"
#include "support/temp_folder.h"

namespace orvalis::settings {
namespace {

using testing::TempFolder;
using Lines = std::vector<std::string>;

int ErrorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FileError& e) {
        return e.Number();
    }
    return 0;
}

TEST(LineFileReader, LineRulesAndEndOfFile) {
    TempFolder dir;
    dir.Write("f", "A\r\n\r\nB,C\nD\rE");
    LineFileReader r(dir.File("f"));
    Lines got;
    while (!r.AtEnd()) got.push_back(r.ReadLine());
    EXPECT_EQ(got, (Lines{"A", "", "B,C", "D", "E"}));  // last line without a break still counts
    EXPECT_EQ(ErrorNumberOf([&] { r.ReadLine(); }), kInputPastEndOfFile);

    dir.Write("g", "only\r\n");
    LineFileReader g(dir.File("g"));
    EXPECT_FALSE(g.AtEnd());
    EXPECT_EQ(g.ReadLine(), "only");
    EXPECT_TRUE(g.AtEnd());  // true once the last line and its break are consumed

    EXPECT_EQ(ErrorNumberOf([&] { LineFileReader missing(dir.File("nope")); }), kFileNotFound);
}

TEST(LineFileReader, ReadsInPiecesAndBoundsLongLines) {
    TempFolder dir;
    const std::string longest(kLongestLine, 'a');
    // A CR LF split between two pieces of the file (64 KiB each) is still one line end; a line
    // one byte over the bound is passed over whole and the reading goes on after it.
    dir.Write("f", std::string(65535, 'x') + "\r\n" + longest + "\r\n" + longest + "b\nnext\r\nlast");
    LineFileReader r(dir.File("f"));
    EXPECT_EQ(r.ReadLine(kLongestLine), std::string(65535, 'x'));
    EXPECT_EQ(r.ReadLine(kLongestLine), longest);
    EXPECT_EQ(r.ReadLine(kLongestLine), std::nullopt);
    EXPECT_FALSE(r.AtEnd());
    r.SkipLine();
    EXPECT_EQ(r.ReadLine(), "last");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(ErrorNumberOf([&] { r.SkipLine(); }), kInputPastEndOfFile);
}

TEST(LineFileReader, ValueRules) {
    struct Case {
        std::string bytes;
        Lines values;
    };
    const std::string tooLong(kLongestLine + 1, 'x');
    const Case cases[] = {
        {"zip,rar\r\nexe\r\n", {"zip", "rar", "exe"}},
        {"  zip ,\t rar\r\n", {"zip", "rar"}},                   // blanks around values dropped
        {"zip\r\n\r\n", {"zip", ""}},                            // an empty line is one value
        {"zip,\r\n", {"zip", ""}},                               // a comma, then an empty value
        {"zip,", {"zip"}},                                       // nothing after the last comma
        {"\"a,b\" ,c\r\n", {"a,b", "c"}},                         // quoted values keep commas
        {"\"open\r\nx\r\n", {"open", "x"}},                       // an unclosed quote ends at the line
        {"mp3", {"mp3"}},
        {tooLong + ",zip\r\n", {"", "zip"}},                    // no setting is that long
        {"\"" + tooLong + "\",zip\r\n", {"", "zip"}},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        dir.Write("v", c.bytes);
        LineFileReader r(dir.File("v"));
        Lines got;
        do got.push_back(r.ReadValue());
        while (!r.AtEnd());
        EXPECT_EQ(got, c.values) << c.bytes.substr(0, 40);
    }
}

TEST(LineFile, WriteCreatesAnewWithCrLf) {
    TempFolder dir;
    dir.Write("f", "old content that is longer\r\n");
    WriteLineFile(dir.File("f"), {"a", "", "b"});
    EXPECT_EQ(dir.Read("f"), "a\r\n\r\nb\r\n");
    WriteLineFile(dir.File("f"), {});
    EXPECT_EQ(dir.Read("f"), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no new file left
}

TEST(LineFile, FailedWriteIsAnErrorAndKeepsNothingHalfWritten) {
    TempFolder dir;
    std::filesystem::create_directory(dir.File("CfgIE.ini"));  // a folder where the file belongs
    int number = ErrorNumberOf([&] { WriteHistory(dir.Path(), {"x"}); });
    EXPECT_EQ(number, kPathFileAccessError);
    EXPECT_EQ(FileError::FromNumber(number).what(), std::string("Path/File access error"));
    EXPECT_EQ(ErrorNumberOf([&] { WriteHistory(dir.File("missing-folder"), {"x"}); }), kPathNotFound);
}

TEST(History, RoundTripReversesOnceAndWritesListOrder) {
    TempFolder dir;
    dir.Write("CfgIE.ini", "A\r\nB\r\nC\r\n");
    Lines list = ReadHistory(dir.Path());
    EXPECT_EQ(list, (Lines{"C", "B", "A"}));
    WriteHistory(dir.Path(), list);
    EXPECT_EQ(dir.Read("CfgIE.ini"), "C\r\nB\r\nA\r\n");
}

TEST(History, EdgeCases) {
    TempFolder dir;
    dir.Write("CfgIE.ini", "\r\n");  // one empty entry, written back as one empty line
    Lines list = ReadHistory(dir.Path());
    EXPECT_EQ(list, (Lines{""}));
    WriteHistory(dir.Path(), list);
    EXPECT_EQ(dir.Read("CfgIE.ini"), "\r\n");

    dir.Write("CfgIE.ini", "http://x/?a=1,b=2\r\nhttp://y/\r\n");  // commas stay in an entry
    EXPECT_EQ(ReadHistory(dir.Path()), (Lines{"http://y/", "http://x/?a=1,b=2"}));

    dir.Write("CfgIE.ini", "");
    EXPECT_EQ(ErrorNumberOf([&] { ReadHistory(dir.Path()); }), kInputPastEndOfFile);
    std::filesystem::remove(dir.File("CfgIE.ini"));
    EXPECT_EQ(ErrorNumberOf([&] { ReadHistory(dir.Path()); }), kFileNotFound);

    WriteHistory(dir.Path(), {});
    EXPECT_EQ(dir.Read("CfgIE.ini"), "");
}

TEST(History, ReadsOnlyWhatTheListHoldsAndLeavesOutLinesThatAreNoAddress) {
    TempFolder dir;
    std::string file;
    for (int i = 0; i < 40000; ++i) {
        file += "http://e/" + std::to_string(i) + "\r\n";
        if (i == 5) file += std::string(kLongestLine + 1, 'z') + "\r\n";  // not an address: left out
    }
    dir.Write("CfgIE.ini", file);
    Lines list = ReadHistory(dir.Path());
    ASSERT_EQ(list.size(), kHistoryCapacity);
    // The file's first 32,767 addresses, the last read at the top.
    EXPECT_EQ(list.front(), "http://e/32766");
    EXPECT_EQ(list[list.size() - 6], "http://e/5");
    EXPECT_EQ(list[list.size() - 7], "http://e/6");
    EXPECT_EQ(list.back(), "http://e/0");

    dir.Write("CfgIE.ini", std::string(kLongestLine + 1, 'z'));  // only a line that is no address
    EXPECT_EQ(ReadHistory(dir.Path()), Lines{});
}

TEST(History, Windows1252LineReadsBackAsTheSameText) {
    TempFolder dir;
    dir.Write("CfgIE.ini", "http://x/\x9A" "kola\r\nhttp://y/\xC5\xA1kola\r\n");
    Lines list = ReadHistory(dir.Path());
    EXPECT_EQ(list, (Lines{"http://y/škola", "http://x/škola"}));
    WriteHistory(dir.Path(), list);  // written back in UTF-8
    EXPECT_EQ(ReadHistory(dir.Path()), (Lines{"http://x/škola", "http://y/škola"}));
}

std::string Values(int n, bool extraEmptyLine = false) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "e" + std::to_string(i) + "\r\n";
    if (extraEmptyLine) s += "\r\n";
    return s;
}

TEST(LoadExtensions, SlotsAndLimits) {
    TempFolder dir;
    DownloadExtensions slots{};

    dir.Write("Extenzije.ini", "zip,rar\r\nexe\r\n");
    LoadExtensions(dir.Path(), slots);
    EXPECT_EQ(slots[0], "zip");
    EXPECT_EQ(slots[1], "rar");
    EXPECT_EQ(slots[2], "exe");
    EXPECT_EQ(slots[3], "");

    slots = {};
    dir.Write("Extenzije.ini", Values(26));
    EXPECT_NO_THROW(LoadExtensions(dir.Path(), slots));
    EXPECT_EQ(slots[25], "e25");

    slots = {};
    dir.Write("Extenzije.ini", Values(26, true));  // a 27th, empty value
    EXPECT_EQ(ErrorNumberOf([&] { LoadExtensions(dir.Path(), slots); }), kSubscriptOutOfRange);
    EXPECT_EQ(slots[0], "e0");  // values read before the failure stay
    EXPECT_EQ(slots[25], "e25");

    dir.Write("Extenzije.ini", "");
    EXPECT_EQ(ErrorNumberOf([&] { LoadExtensions(dir.Path(), slots); }), kInputPastEndOfFile);
    std::filesystem::remove(dir.File("Extenzije.ini"));
    EXPECT_EQ(ErrorNumberOf([&] { LoadExtensions(dir.Path(), slots); }), kFileNotFound);
}

TEST(Moja, ReadsWhatIsPresentAndStopsAtTheMissingLine) {
    TempFolder dir;
    MojaLines m = ReadMoja(dir.Path());
    EXPECT_FALSE(m.myPage);
    ASSERT_TRUE(m.error);
    EXPECT_EQ(m.error->Number(), kFileNotFound);

    dir.Write("Moja.ini", "http://my/?a,b\r\nFalse\r\n");
    m = ReadMoja(dir.Path());
    EXPECT_EQ(m.myPage, "http://my/?a,b");
    EXPECT_EQ(m.clockMode, "False");
    EXPECT_FALSE(m.downloader);
    ASSERT_TRUE(m.error);
    EXPECT_EQ(m.error->Number(), kInputPastEndOfFile);

    WriteMoja(dir.Path(), "http://my/", false, true);
    EXPECT_EQ(dir.Read("Moja.ini"), "http://my/\r\nFalse\r\n 1 \r\n");
    m = ReadMoja(dir.Path());
    EXPECT_FALSE(m.error);
    EXPECT_TRUE(MojaSelectsDate(*m.clockMode));
    EXPECT_TRUE(MojaSelectsDownloader(*m.downloader));
    EXPECT_EQ(ReadMyPage(dir.Path()), "http://my/");

    // A line no user typed (a broken or foreign file) reads as empty and is not held.
    dir.Write("Moja.ini", std::string(kLongestLine + 1, 'x') + "\r\nFalse\r\n" + std::string(kLongestLine + 1, '1') + "\r\n");
    m = ReadMoja(dir.Path());
    EXPECT_FALSE(m.error);
    EXPECT_EQ(m.myPage, "");
    EXPECT_EQ(m.clockMode, "False");
    EXPECT_EQ(m.downloader, "");
    EXPECT_EQ(ReadMyPage(dir.Path()), "");
}

TEST(Moja, LineMeanings) {
    for (const char* s : {"false", "FALSE", "True", "", " False"}) EXPECT_FALSE(MojaSelectsDate(s)) << s;
    EXPECT_TRUE(MojaSelectsDate("False"));
    for (const char* s : {"1", " 1 ", "1.0", "\t1"}) EXPECT_TRUE(MojaSelectsDownloader(s)) << s;
    for (const char* s : {"2", "word", "", " 0 ", "11", "0.5"}) EXPECT_FALSE(MojaSelectsDownloader(s)) << s;
}

TEST(Defaults, ProgramFolderHoldsUsableDefaults) {
    // The build installs these into the program folder; they must load without an error.
    std::string folder = ORVALIS_DEFAULTS_DIR;
    DownloadExtensions slots{};
    EXPECT_NO_THROW(LoadExtensions(folder, slots));
    EXPECT_EQ(slots[0], "zip");
    MojaLines m = ReadMoja(folder);
    EXPECT_FALSE(m.error);
    EXPECT_TRUE(MojaSelectsDownloader(*m.downloader));
}

}  // namespace
}  // namespace orvalis::settings
