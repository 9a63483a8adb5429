#pragma once
// The shipped classifier's weights under another header: for the tests of what a classifier
// file's decision does and which files are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace orvalis::testing {

// The classifier file at `source` with its decision line (thresholds or layer) replaced by
// `decision` (a line and its newline, or "" for none), and its format line by `format`; written
// to `name` in `folder`, whose path is returned.
inline std::string EditedClassifier(const std::string& source, TempFolder& folder, const std::string& name,
                                    const std::string& decision,
                                    const std::string& format = "orvalis-voice-classifier 2\n") {
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Format line, labels line, decision line: the third line goes.
    size_t labels = bytes.find('\n') + 1;
    size_t from = bytes.find('\n', labels) + 1, to = bytes.find('\n', from) + 1;
    EXPECT_EQ(bytes.rfind("orvalis-voice-classifier ", 0), 0u);
    EXPECT_EQ(bytes.compare(labels, 7, "labels "), 0);
    EXPECT_GT(to, from);
    bytes = format + bytes.substr(labels, from - labels) + decision + bytes.substr(to);
    folder.Write(name, bytes);
    return folder.File(name);
}

}  // namespace orvalis::testing
