/*
 * Feeds argument vectors to the download tool's option parser, checking the parsed fields of one
 * full command line and the refusal of unusable ones.
 */
#include <gtest/gtest.h>

#include "download/tools/get_options.h"

namespace orvalis::download::tools {
namespace {

TEST(GetOptions, EveryOption) {
    std::string error;
    const auto o = ParseGetOptions({"http://h/a", "-o", "out.bin", "--resume-from", "5000000000", "--max-download", "10",
                                    "--no-redirect", "--user", "u:p:q", "--packet-size", "10000", "--memory"},
                                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ("http://h/a", o->url);
    EXPECT_EQ("out.bin", *o->output);
    // Above 4294967295, so an offset held in 32 bits would fail here.
    EXPECT_EQ(5000000000, *o->resumeFrom);
    EXPECT_EQ(10, *o->maxDownload);
    EXPECT_TRUE(o->noRedirect);
    // The value arrives whole, with no split at either colon.
    EXPECT_EQ("u:p:q", *o->user);
    EXPECT_EQ(10000, *o->packetSize);
    EXPECT_TRUE(o->memory);
    EXPECT_FALSE(o->stream);
}

// A line needs exactly one URL, a value after each option that takes one, and not both output
// modes.
TEST(GetOptions, UnusableCommandLines) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-o", "x"},
        {"http://h/a", "-o"},
        {"http://h/a", "--packet-size", "0"},
        {"http://h/a", "--packet-size", "12k"},
        {"http://h/a", "--max-download", "-1"},
        {"http://h/a", "--bogus"},
        {"http://h/a", "http://h/b"},
        {"http://h/a", "--memory", "--stream"},
    };
    for (const auto& args : bad) {
        // Fresh for each row, so a message can only come from this call.
        std::string error;
        EXPECT_FALSE(ParseGetOptions(args, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace orvalis::download::tools
