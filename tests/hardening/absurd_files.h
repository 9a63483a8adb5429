#pragma once
// Settings files no user wrote: 100 MB of them, or bytes that are not text at all, and the
// processor time a step costs over them; and a file's bytes written and read back whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace orvalis::testing {

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline constexpr std::size_t k100MB = 100u * 1000 * 1000;

inline std::string Garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

inline std::string ManyLines(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 64);
    for (std::size_t i = 0; out.size() < bytes; ++i) out += "http://example.com/page/" + std::to_string(i) + "\r\n";
    return out;
}

inline double ProcessCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace orvalis::testing
