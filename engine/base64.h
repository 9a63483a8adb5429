#pragma once
// Base64 of RFC 4648, section 4: the standard alphabet, "=" padding, no line breaks. The
// connection uses it for the credentials of its Authorization line (RFC 7617).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvalis::engine {

// 0 for a negative count; otherwise the byte shifted, bits beyond the byte dropped.
uint8_t ShiftLeft(uint8_t bShift, int16_t lPlaces);
uint8_t ShiftRight(uint8_t bShift, int16_t lPlaces);

// The four alphabet characters for the bytes bIn[lStart], bIn[lStart + 1], bIn[lStart + 2];
// the caller guarantees the three bytes exist.
std::string TripletToQuartet(std::span<const uint8_t> bIn, std::size_t lStart);

// The Base64 form of the text's bytes; "" for "".
std::string ToBase64(std::string_view sNormString);

}  // namespace orvalis::engine
