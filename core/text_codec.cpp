#include "core/text_codec.h"

#include <glib.h>

#include <cstdint>

namespace orvalis::core {

bool IsValidUtf8(std::string_view bytes) {
    // A NUL byte is a character of the text here; g_utf8_validate_len stops at one, so each
    // run between NULs is validated on its own.
    for (;;) {
        const std::size_t nul = bytes.find('\0');
        const std::string_view run = bytes.substr(0, nul);
        if (!g_utf8_validate_len(run.data(), run.size(), nullptr)) return false;
        if (nul == std::string_view::npos) return true;
        bytes.remove_prefix(nul + 1);
    }
}

namespace {
// Code points of bytes 0x80..0x9F in Windows-1252; 0xA0..0xFF equal their Latin-1 values.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        std::uint32_t cp = b;
        if (b >= 0x80 && b <= 0x9F) cp = kHigh[b - 0x80];
        AppendUtf8(out, cp);
    }
    return out;
}

std::string DecodeLine(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

}  // namespace orvalis::core
