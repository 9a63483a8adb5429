/*
 * Keeps a body in a vector whose size serves as the capacity, while length_ counts the bytes
 * really held; readers must go by length_, since what lies behind it is filler.
 */
#include "engine/memory_buffer.h"

#include <algorithm>

namespace orvalis::engine {

void MemoryBuffer::Append(std::span<const uint8_t> bytes) {
    const std::size_t capacity = data_.size();
    // With capacity 1001 and 1000 bytes held, 500 more make it 1001 + 500 + 100 = 1601.
    if (capacity < length_ + bytes.size())
        data_.resize(capacity + bytes.size() + static_cast<std::size_t>(static_cast<double>(capacity) / 100.0 * 10.0));
    std::copy(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(length_));
    length_ += bytes.size();
}

void MemoryBuffer::Clear() {
    data_.assign(1, 0);
    data_.shrink_to_fit();
    length_ = 0;
}

std::size_t MemoryBuffer::CopyOut(std::vector<uint8_t>& out) {
    if (length_ == 0) return 0;
    data_.resize(length_);
    data_.shrink_to_fit();
    out.assign(data_.begin(), data_.end());
    return length_;
}

std::string MemoryBuffer::AsString() const {
    if (length_ == 0) return "";
    return std::string(reinterpret_cast<const char*>(data_.data()), length_);
}

}  // namespace orvalis::engine
