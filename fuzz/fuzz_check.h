#pragma once
// What every fuzz target shares: a check that stops the run on a broken property (a crash is
// what libFuzzer and the corpus replay both notice), and a reader that takes typed values off
// the front of the input so one input can choose settings and carry data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

// The entry point libFuzzer calls; the corpus replay calls the same function.
#define ORVALIS_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace orvalis::fuzz {

class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // One byte, or 0 once the input is used up.
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool Flag() { return (Byte() & 1) != 0; }
    // Up to `max` bytes, the count taken from the input first.
    std::string Text(size_t max) {
        const size_t want = max == 0 ? 0 : Byte() % (max + 1);
        const size_t n = want < Remaining() ? want : Remaining();
        std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    // Everything not read yet.
    std::span<const uint8_t> Rest() {
        std::span<const uint8_t> out(data_ + pos_, size_ - pos_);
        pos_ = size_;
        return out;
    }
    size_t Remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace orvalis::fuzz
