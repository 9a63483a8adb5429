/*
 * Checks the file lookup in a temporary folder: a name matches in any letter case or without its
 * extension, and the result carries the spelling on disk.
 */
#include <gtest/gtest.h>

#include "core/folder_lookup.h"
#include "support/temp_folder.h"

namespace orvalis::core {
namespace {

TEST(FindInFolderIgnoringCase, ExactThenAnyCaseThenStem) {
    testing::TempFolder dir;
    dir.Write("Sun.gif", "x");
    dir.Write("static.GIF", "x");
    dir.Write("start.html", "x");
    struct Case {
        const char* name;
        const char* found;
    };
    // An empty found stands for an empty result, as for the empty name and for ../x, which points
    // outside the folder.
    const Case cases[] = {
        {"Sun.gif", "Sun.gif"},      {"sun.gif", "Sun.gif"},     {"SUN.GIF", "Sun.gif"},
        {"Static.gif", "static.GIF"}, {"Static", "static.GIF"},  {"start.html", "start.html"},
        {"start", "start.html"},     {"missing.png", ""},        {"Sun", "Sun.gif"},
        {"", ""},                    {"../x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInFolderIgnoringCase(dir.Path(), c.name), *c.found ? dir.File(c.found) : "") << c.name;
    // A folder that does not exist gives an empty result too.
    EXPECT_EQ(FindInFolderIgnoringCase(dir.File("no-such-folder"), "Sun.gif"), "");
}

}  // namespace
}  // namespace orvalis::core
