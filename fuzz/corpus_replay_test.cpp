// Every committed corpus input of every fuzz target, run once through the target's own
// function: a finding, once fixed and its input committed, stays fixed. Built with the
// ordinary compiler and no fuzzing engine; a broken property aborts the run and the input
// that did it is named on the line before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define ORVALIS_FUZZ_ENTRY(name) extern "C" int FuzzEntry_##name(const uint8_t*, size_t);
#include "fuzz_entries.inc"
#undef ORVALIS_FUZZ_ENTRY

namespace {

struct Target {
    const char* name;
    int (*entry)(const uint8_t*, size_t);
};

const std::vector<Target> kTargets = {
#define ORVALIS_FUZZ_ENTRY(name) {#name, FuzzEntry_##name},
#include "fuzz_entries.inc"
#undef ORVALIS_FUZZ_ENTRY
};

class CorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryInputKeepsItsProperties) {
    const std::filesystem::path folder = std::filesystem::path(ORVALIS_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "no seed inputs in " << folder;
    for (const auto& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "replay %s\n", path.filename().c_str());
        EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0) << path;
    }
    std::fprintf(stderr, "%zu inputs of %s replayed\n", inputs.size(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
