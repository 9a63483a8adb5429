#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::core {

// The text of `text` behind the last occurrence of the one character `character`; nothing when
// `character` does not occur or is not exactly one character. Callers say themselves what a
// missing character stands for. Texts are UTF-8: one character may be several bytes, and a
// byte search is still exact because no character's bytes appear inside another's. Any length
// of text is handled.
std::optional<std::string> TextBehindLast(std::string_view text, std::string_view character);

// Number of characters (code points) in a UTF-8 text.
std::size_t CharacterCount(std::string_view text);

}  // namespace orvalis::core
