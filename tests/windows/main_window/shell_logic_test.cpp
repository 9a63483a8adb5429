// The main window's rules that need no screen: completion order, status texts, layout
// arithmetic and the command line.
#include <gtest/gtest.h>

#include "core/settings/line_file.h"
#include "windows/main_window/address_history.h"
#include "windows/main_window/command_line.h"
#include "windows/main_window/download_status.h"
#include "windows/main_window/hand_off.h"
#include "windows/main_window/main_window.h"
#include "windows/main_window/main_layout.h"
#include "windows/main_window/progress_text.h"
#include "windows/main_window/startup_notice.h"

namespace orvalis::main_window {
namespace {

// Runs the main window's screen-free functions on fixed inputs and compares exact results: status
// and notice texts, address completion, control positions, and the start address taken from the
// arguments. Rows of cases pair an input with its expected output, so a changed rule shows up as
// one failing row. The tests share nothing with one another, but within a test the history and the
// layout objects carry state from call to call. The layout tests depend on this: a later
// ApplyLayout may give a different result because of an earlier one, so their calls must stay in
// order.
TEST(EngineDownloadText, NamesTheFileWithItsProgressOrItsEnd) {
    using Stage = web::EngineDownload::Stage;
    struct Case {
        Stage stage;
        std::int64_t received, total;
        const char* reason;
        const char* text;
    };
    // The percentage is cut, not rounded: 999 of 1000 is 99.9 and gives 99. It is also capped, so
    // 1200 of 1000 still gives 100. A total of -1 means there is nothing to divide by. An empty
    // reason on a failed download also drops the colon before it.
    const Case cases[] = {
        {Stage::Running, 0, 1000, "", "Downloading a b.zip: 0 %"},
        {Stage::Running, 400, 1000, "", "Downloading a b.zip: 40 %"},
        {Stage::Running, 999, 1000, "", "Downloading a b.zip: 99 %"},  // 100 only when whole
        {Stage::Running, 1000, 1000, "", "Downloading a b.zip: 100 %"},
        {Stage::Running, 1200, 1000, "", "Downloading a b.zip: 100 %"},
        {Stage::Running, 3000000000, 5000000000, "", "Downloading a b.zip: 60 %"},  // beyond 32 bits
        {Stage::Running, 1234567, -1, "", "Downloading a b.zip: 1.2\u00a0MB"},  // no length: the size so far, unit kept beside it
        {Stage::Finished, 1000, 1000, "", "Downloaded a b.zip"},
        {Stage::Failed, 400, 1000, "Connection reset by peer", "Download of a b.zip failed: Connection reset by peer"},
        {Stage::Failed, 0, -1, "", "Download of a b.zip failed"},
    };
    for (const Case& c : cases) {
        web::EngineDownload d;
        d.stage = c.stage;
        d.name = "a b.zip";
        d.received = c.received;
        d.total = c.total;
        d.reason = c.reason;
        EXPECT_EQ(EngineDownloadText(d), c.text);
    }
}

// The search visits indexes 1, 2, ... and then 0, and returns the first entry that starts with the
// text, or -1. So "a" gives 2 (avocado) although apple at 0 fits too, while "ap" fits only apple
// and gives 0. Letter case is ignored.
TEST(AddressHistory, SearchRunsFromTheSecondEntryAndTriesTheFirstLast) {
    AddressHistory h;
    h.Assign({"apple.example", "banana.example", "avocado.example"});
    struct Case {
        const char* text;
        long index;
    };
    // Empty text is a prefix of every entry, so it yields the first one visited, index 1.
    // "apple.example." is one character longer than the entry and therefore no prefix of it.
    const Case cases[] = {
        {"a", 2},  {"A", 2},  {"ap", 0},  {"APPLE.EXAMPLE", 0}, {"b", 1}, {"", 1},
        {"c", -1}, {"apple.example.", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(h.FindPrefix(c.text), c.index) << c.text;

    AddressHistory one;
    one.Assign({"x"});
    // With a single entry there is no second one to begin at, so the search must still come round
    // to index 0; an empty list gives -1.
    EXPECT_EQ(one.FindPrefix(""), 0);
    EXPECT_EQ(AddressHistory().FindPrefix(""), -1);

    AddressHistory accents;
    // Folding case has to cover letters outside ASCII: Š and š are different byte pairs in UTF-8,
    // so a bytewise ASCII comparison would miss this entry.
    accents.Assign({"http://x/", "http://ŠKOLA.example/"});
    EXPECT_EQ(accents.FindPrefix("http://škola"), 1);
}

// Contains compares exactly, unlike FindPrefix: the same address with a capital A counts as
// another one.
TEST(AddressHistory, ExactContainsAndTheLimit) {
    AddressHistory h;
    EXPECT_TRUE(h.Append("http://a/"));
    EXPECT_TRUE(h.Contains("http://a/"));
    EXPECT_FALSE(h.Contains("http://A/"));
    // An address as long as a history line may be is remembered; a longer one is not, as the
    // next start-up would pass it over.
    const std::string longest = "data:," + std::string(settings::kLongestLine - 6, 'a');
    // The prefix "data:," is 6 characters, which the subtraction above makes up for, so this
    // string is exactly kLongestLine long and one more "a" goes over the limit.
    EXPECT_TRUE(h.Append(longest));
    EXPECT_FALSE(h.Append(longest + "a"));
    EXPECT_EQ(h.Size(), 2u);
    std::vector<std::string> full(AddressHistory::kMaxEntries, "x");
    // Assign keeps duplicates; were equal entries merged, these copies of "x" would shrink to one
    // and the list would not be full.
    h.Assign(full);
    EXPECT_TRUE(h.Full());
    EXPECT_FALSE(h.Append("http://one-more/"));  // a full list keeps what it holds
    EXPECT_EQ(h.Size(), 32767u);
    full.push_back("y");
    // One entry too many does not make Assign reject the list: the surplus is dropped and the size
    // stays at the limit.
    h.Assign(full);
    EXPECT_EQ(h.Size(), 32767u);
}

// Progress counts 10000 to the percent, so 1000000 is 100 %. Exact halves go to the even
// neighbour: 15000 (1.5) and 25000 (2.5) both give 2, and 255000 (25.5) gives 26. Negative values
// follow the same rule, -15000 giving -2.
TEST(ProgressText, RoundsHalfToEvenAndWritesASignPlace) {
    struct Case {
        std::int32_t progress;
        std::int64_t percent;
    };
    const Case cases[] = {{0, 0},          {5000, 0},     {5001, 1},       {15000, 2},  {25000, 2},
                          {255000, 26},    {990000, 99},  {994999, 99},    {995000, 100}, {1000000, 100},
                          {-1, 0},         {-5000, 0},    {-15000, -2},    {-20000, -2}};
    for (const auto& c : cases) EXPECT_EQ(ProgressPercent(c.progress), c.percent) << c.progress;
    // The number is preceded by a blank and then a sign place, which is blank for zero and above
    // and holds the minus below zero. That is why two blanks stand before 99%.
    EXPECT_EQ(OpeningText("http://a/", 99), "Opening: http://a/  99%");
    EXPECT_EQ(OpeningText("http://a/", 0), "Opening: http://a/  0%");
    EXPECT_EQ(OpeningText("", -2), "Opening:  -2%");
}

TEST(MainLayout, DesignSizeAndNarrowerWindowsFollowTheSameSteps) {
    MainLayout l;
    ApplyLayout(l, 12150, 9330, 0);
    // Sizes follow from the window's: width 12150 - 220 = 11930 and height 9330 - 2100 = 7230.
    EXPECT_EQ(l.browser, (TwipRect{45, 1300, 11930, 7230}));
    EXPECT_EQ(l.openButton.left, 10970);
    EXPECT_EQ(l.addressBox.width, 9990);
    // The status row's top goes with the browser's lower edge: 1300 + 7230 - 20 = 8510.
    EXPECT_EQ(l.progressBar.top, 8510);
    EXPECT_EQ(l.voiceStart.top, 8510);
    EXPECT_EQ(l.voiceStop.top, 8510);
    EXPECT_EQ(l.voiceStart.left, 6480);
    EXPECT_EQ(l.voiceStop.left, 7200);
    EXPECT_EQ(l.preview.left, 11100);
    EXPECT_EQ(l.panel1Width, 6440);
    // The clock panel takes what panel 1 and a margin of 350 leave, here 5360, and the progress
    // bar starts 2500 before that panel's right end, at 9300.
    EXPECT_EQ(l.panel2Width, 12150 - 350 - 6440);
    EXPECT_EQ(l.progressBar.left, 6440 + l.panel2Width - 2500);
    EXPECT_EQ(l.background, (TwipRect{-60, -30, 12150, 9330}));
    EXPECT_EQ(l.toolbar, DesignToolbar());  // the toolbar as designed

    // 11300 and less: the browser and the address row go on following the window.
    ApplyLayout(l, 11300, 5000, 0);
    EXPECT_EQ(l.background, (TwipRect{-60, -30, 11300, 5000}));
    EXPECT_EQ(l.browser, (TwipRect{45, 1300, 11080, 2900}));
    EXPECT_EQ(l.openButton.left, 10120);
    EXPECT_EQ(l.addressBox.width, 9140);
    EXPECT_EQ(l.panel1Width, 6440);
    EXPECT_EQ(l.panel2Width, 11300 - 350 - 6440);
    EXPECT_EQ(l.preview.left, 10250);
}

// At every width down to the window's minimum: the toolbar closes up before the activity
// picture without overlapping itself, and the status row keeps its order, all inside the window.
TEST(MainLayout, EveryControlFitsDownToTheMinimumWidth) {
    const int minimum = kMinClientWidthPx * 15;
    for (int w : {minimum, minimum + 15, 9600, 10245, 11090, 11300, 11400, 11865, 12150, 18090}) {
        // A fresh layout for each width, because ApplyLayout can hold on to a clock panel width
        // reached earlier and one width would then influence the next.
        MainLayout l;
        ApplyLayout(l, w, 9000, 0);
        for (std::size_t i = 0; i < kToolbarButtons; ++i) {
            EXPECT_GE(l.toolbar[i].width, kToolbarButtonMinWidth) << w;
            EXPECT_EQ(l.toolbar[i].top, 180) << w;
            if (i + 1 < kToolbarButtons) {
                // Neighbours may touch but not overlap. The last button has no neighbour and is
                // checked against the preview below.
                EXPECT_LE(l.toolbar[i].left + l.toolbar[i].width, l.toolbar[i + 1].left) << w;
            }
        }
        EXPECT_LE(l.toolbar.back().left + l.toolbar.back().width, l.preview.left) << w;
        EXPECT_LE(l.preview.left + l.preview.width, w) << w;
        EXPECT_LE(l.openButton.left + l.openButton.width, w) << w;
        EXPECT_GE(l.addressBox.width, 3000) << w;
        EXPECT_EQ(l.browser.height, 9000 - 2100) << w;
        EXPECT_EQ(l.voiceStart.left, l.panel1Width + 40) << w;
        EXPECT_LE(l.voiceStart.left + l.voiceStart.width, l.voiceStop.left) << w;
        EXPECT_LE(l.voiceStop.left + l.voiceStop.width, l.progressBar.left) << w;
        EXPECT_LE(l.progressBar.left + l.progressBar.width, l.panel1Width + l.panel2Width) << w;
        EXPECT_LE(l.panel1Width + l.panel2Width, w) << w;
    }
    // Narrower than its minimum the window cannot be; were it given less, nothing turns negative.
    MainLayout l;
    ApplyLayout(l, 3000, 1000, 0);
    EXPECT_GE(l.addressBox.width, 0);
    EXPECT_GE(l.panel2Width, 0);
    EXPECT_EQ(l.browser.height, 0);
}

// Reaching 11300 is what makes the width stick: 18090 - 350 - 6440 is exactly that, so narrowing
// to 12000 leaves the panel as it was instead of giving 5210.
TEST(MainLayout, ClockPanelKeepsAWidthOnceReached) {
    MainLayout l;
    ApplyLayout(l, 18090, 9000, 0);
    EXPECT_EQ(l.panel2Width, 11300);
    ApplyLayout(l, 12000, 9000, 0);
    EXPECT_EQ(l.panel2Width, 11300);
    EXPECT_EQ(l.progressBar.left, 6440 + 11300 - 2500);
    // A window narrowed to 11300 or less has its clock panel follow it again, so the clock
    // stays on the window.
    ApplyLayout(l, 11000, 9000, 0);
    EXPECT_EQ(l.panel1Width, 11000 - 350 - 4300);  // panel 1 leaves room for the rest of the row
    EXPECT_EQ(l.panel2Width, 4300);

    MainLayout m;
    ApplyLayout(m, 18075, 9000, 0);  // one pixel less: 11285, still follows
    ApplyLayout(m, 12000, 9000, 0);
    // 11285 did not reach the limit, so the panel shrinks to 5210 with the window.
    EXPECT_EQ(m.panel2Width, 12000 - 350 - 6440);
}

TEST(MainLayout, PreviewStaysWhenTheWindowStandsFarLeftAndLowWindowsGiveNoNegativeHeight) {
    MainLayout l;
    // The third number is the window's left position. At a sum of 8235 the preview keeps the place
    // it had in the new layout; 15 twips, one pixel, further right it moves to the window's width
    // less 1050.
    ApplyLayout(l, 11400, 9000, 8235 - 11400);  // left + W = 8235: not moved
    EXPECT_EQ(l.preview.left, 10860);
    ApplyLayout(l, 11400, 9000, 8235 - 11400 + 15);
    EXPECT_EQ(l.preview.left, 11400 - 1050);

    ApplyLayout(l, 12000, 1500, 0);  // lower than 2100
    EXPECT_EQ(l.browser.height, 0);
    // The row's top is held by the browser's height of 0: 1300 + 0 - 20 = 1280, not 1500 - 820 =
    // 680.
    EXPECT_EQ(l.progressBar.top, 1280);
    EXPECT_EQ(l.voiceStop.top, 1280);
    ApplyLayout(l, 12000, 2100, 0);
    EXPECT_EQ(l.browser.height, 0);
    ApplyLayout(l, 12000, 2115, 0);
    EXPECT_EQ(l.browser.height, 15);
}

// The separator "; " appears only between two notices that both have text, so a single notice
// comes through unchanged.
TEST(StartupNotice, EveryReasonTheProgramStartedWithLessIsSaidAndNoneLost) {
    EXPECT_EQ(JoinNotices("", ""), "");
    EXPECT_EQ(JoinNotices("Pages are not sandboxed: bubblewrap is not installed", ""),
              "Pages are not sandboxed: bubblewrap is not installed");
    EXPECT_EQ(JoinNotices("", "Screen readers are off: the accessibility bus does not answer"),
              "Screen readers are off: the accessibility bus does not answer");
    EXPECT_EQ(JoinNotices("Pages are not sandboxed: bubblewrap is not installed",
                          "Screen readers are off: the accessibility bus does not answer"),
              "Pages are not sandboxed: bubblewrap is not installed; Screen readers are off: the accessibility bus does not answer");
}

// The program's own name, argv[0], is left out and the rest is joined with single blanks, so an
// address with an unquoted blank comes back together.
TEST(CommandLine, JoinedArgumentsAndTheQuoteRule) {
    char a0[] = "Orvalis", a1[] = "http://x/a", a2[] = "b c";
    char* argv[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(JoinCommandLine(3, argv), "http://x/a b c");
    EXPECT_EQ(JoinCommandLine(1, argv), "");
    EXPECT_EQ(StartAddress("\"http://x/\""), "http://x/");
    EXPECT_EQ(StartAddress("http://x/ y"), "http://x/ y");
    // A leading quote makes StartAddress drop the first and the last character, whatever the last
    // one is. Without a leading quote the text stays whole.
    EXPECT_EQ(StartAddress("\"abc"), "ab");
    // The last character is dropped as a whole: š is two bytes in UTF-8, and cutting one byte
    // would leave broken text.
    EXPECT_EQ(StartAddress("\"/tmp/škola\u0161"), "/tmp/škola");
    EXPECT_EQ(StartAddress("\"\""), "");
    // A lone quote has no second character to drop, which is an error, whereas a pair of quotes
    // gives an empty address.
    EXPECT_THROW(StartAddress("\""), CommandLineError);
}

// The extension is what follows the last dot of the whole text, so the dot in the host a.b does
// not count when a later one exists. A dot at the very end gives an empty extension, which is
// distinct from the word used when there is no dot.
TEST(FileExtension, SaysNistaWhenTheNameHoldsNoDot) {
    EXPECT_EQ(FileExtension("http://a.b/c.zip"), "zip");
    EXPECT_EQ(FileExtension("http://host/"), "Nista");
    EXPECT_EQ(FileExtension("x."), "");
    EXPECT_EQ(FileExtension(""), "Nista");
    EXPECT_EQ(FileExtension("čaša.šč"), "šč");
}

}  // namespace
}  // namespace orvalis::main_window
