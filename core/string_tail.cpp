#include "core/string_tail.h"

namespace orvalis::platform {

std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string TextBehindLast(std::string_view rijec, std::string_view znak, std::string_view notFound) {
    if (CharacterCount(znak) != 1) return std::string(notFound);
    auto at = rijec.rfind(znak);
    if (at == std::string_view::npos) return std::string(notFound);
    return std::string(rijec.substr(at + znak.size()));
}

}  // namespace orvalis::platform
