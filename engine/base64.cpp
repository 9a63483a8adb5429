#include "engine/base64.h"

#include <glib.h>

namespace orvalis::engine {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

uint8_t ShiftLeft(uint8_t bShift, int16_t lPlaces) {
    if (lPlaces < 0 || lPlaces > 7) return 0;
    return static_cast<uint8_t>((static_cast<unsigned>(bShift) << lPlaces) & 0xFF);
}

uint8_t ShiftRight(uint8_t bShift, int16_t lPlaces) {
    if (lPlaces < 0 || lPlaces > 7) return 0;
    return static_cast<uint8_t>(bShift >> lPlaces);
}

std::string TripletToQuartet(std::span<const uint8_t> bIn, std::size_t lStart) {
    const uint8_t b0 = bIn[lStart], b1 = bIn[lStart + 1], b2 = bIn[lStart + 2];
    std::string out(4, '\0');
    out[0] = kAlphabet[ShiftRight(b0, 2) & 63];
    out[1] = kAlphabet[ShiftLeft(b0 & 3, 4) | (ShiftRight(b1, 4) & 15)];
    out[2] = kAlphabet[ShiftLeft(b1 & 15, 2) | (ShiftRight(b2, 6) & 3)];
    out[3] = kAlphabet[b2 & 63];
    return out;
}

std::string ToBase64(std::string_view sNormString) {
    if (sNormString.empty()) return "";
    // GLib writes RFC 4648 section 4 as well: the same alphabet, "=" padding, no line breaks.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(sNormString.data()), sNormString.size());
    std::string result(encoded);
    g_free(encoded);
    return result;
}

}  // namespace orvalis::engine
