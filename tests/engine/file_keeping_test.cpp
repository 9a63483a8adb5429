#include <gtest/gtest.h>

#include <vector>

#include "engine/file_keeping.h"

namespace orvalis::engine {
namespace {

TEST(FileKeeping, WhatEachReplyMayDoToTheFile) {
    struct Case {
        bool created;
        std::vector<ReplyBody> replies;  // the replies judged for the file, in order
        std::vector<bool> written;       // whether each one's body goes into the file
        bool removed;
    };
    using B = ReplyBody;
    const Case cases[] = {
        // No reply at all (a failed connect, a closed connection): only a file it made goes.
        {true, {}, {}, true},
        {false, {}, {}, false},
        // The resource: written, kept.
        {true, {B::Resource}, {true}, false},
        {false, {B::Resource}, {true}, false},
        // A refusal's error page: never written; a file the download made is removed, one that
        // was there keeps its bytes.
        {true, {B::Refusal}, {false}, true},
        {false, {B::Refusal}, {false}, false},
        // A redirect the owner did not follow: its body is what it asked for, but never over a
        // file that was there.
        {true, {B::Moved}, {true}, false},
        {false, {B::Moved}, {false}, false},
    };
    for (const Case& c : cases) {
        FileKeeping keeping;
        keeping.Opened(c.created);
        EXPECT_EQ(c.created, keeping.Created());
        for (std::size_t i = 0; i < c.replies.size(); ++i)
            EXPECT_EQ(c.written[i], keeping.TakeReply(c.replies[i])) << "created " << c.created << ", reply " << i;
        EXPECT_EQ(c.removed, keeping.RemoveOnRelease()) << "created " << c.created << ", replies " << c.replies.size();
    }
}

TEST(FileKeeping, EachOpeningStartsAfresh) {
    FileKeeping keeping;
    EXPECT_FALSE(keeping.RemoveOnRelease());  // nothing opened
    keeping.Opened(true);
    keeping.TakeReply(ReplyBody::Resource);
    EXPECT_FALSE(keeping.RemoveOnRelease());
    keeping.Opened(true);  // the next download made the file anew
    EXPECT_TRUE(keeping.RemoveOnRelease());
    keeping = {};
    EXPECT_FALSE(keeping.RemoveOnRelease());
}

}  // namespace
}  // namespace orvalis::engine
