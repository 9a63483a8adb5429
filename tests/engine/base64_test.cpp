#include <gtest/gtest.h>

#include "engine/base64.h"
#include "engine/data_connection.h"

namespace orvalis::engine {
namespace {

TEST(Base64, Rfc4648TestVectors) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
        {"ab", "YWI="},   {"a", "YQ=="},
    };
    for (const auto& [text, encoded] : vectors) EXPECT_EQ(encoded, DataConnection::ToBase64(text)) << text;
}

TEST(Base64, AllByteValuesAndNoLineBreaks) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const std::string encoded = ToBase64(bytes);
    EXPECT_EQ(344u, encoded.size());
    EXPECT_EQ("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==",
              encoded);
    const std::string hundred(100, 'x');
    const std::string long_ = ToBase64(hundred);
    EXPECT_EQ(136u, long_.size());
    EXPECT_EQ(std::string::npos, long_.find_first_of("\r\n"));
}

TEST(Base64, ShiftsAndTriplets) {
    EXPECT_EQ(32, DataConnection::ShiftLeft(200, 2));
    EXPECT_EQ(3, DataConnection::ShiftRight(200, 6));
    EXPECT_EQ(0, DataConnection::ShiftLeft(200, -1));
    EXPECT_EQ(0, DataConnection::ShiftRight(200, -1));
    EXPECT_EQ(0, DataConnection::ShiftLeft(1, 8));
    const uint8_t bytes[] = {'x', 'M', 'a', 'n'};
    EXPECT_EQ("TWFu", DataConnection::TripletToQuartet(bytes, 1));
}

}  // namespace
}  // namespace orvalis::engine
