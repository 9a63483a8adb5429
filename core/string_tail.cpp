#include "core/string_tail.h"

namespace orvalis::core {

std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::optional<std::string> TextBehindLast(std::string_view text, std::string_view character) {
    if (CharacterCount(character) != 1) return std::nullopt;
    auto at = text.rfind(character);
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(at + character.size()));
}

}  // namespace orvalis::core
