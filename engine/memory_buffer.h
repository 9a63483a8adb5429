#pragma once
// Where a download's body goes with DownloadType 1: bytes appended to storage that grows by
// what is needed plus a tenth of its capacity, so small deliveries rarely reallocate.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvalis::engine {

class MemoryBuffer {
public:
    void Append(std::span<const uint8_t> bytes);
    // Cuts the storage down to a single byte, holding nothing.
    void Clear();
    std::size_t Length() const { return length_; }
    // Trims the storage to the data and copies it into `out`; `out` is untouched when empty.
    std::size_t CopyOut(std::vector<uint8_t>& out);
    std::string AsString() const;
    // Gives the storage back at once.
    void Release() { data_.clear(); }

private:
    std::vector<uint8_t> data_ = std::vector<uint8_t>(1);
    std::size_t length_ = 0;
};

}  // namespace orvalis::engine
