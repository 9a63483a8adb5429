#pragma once
#include <string>
#include <string_view>

namespace orvalis::platform {

// The text of `rijec` behind the last occurrence of the one character `znak`; `notFound` when
// `znak` does not occur or is not exactly one character. Texts are UTF-8: one character may be
// several bytes, and a byte search is still exact because no character's bytes appear inside
// another's. Any length of text is handled.
std::string TextBehindLast(std::string_view rijec, std::string_view znak, std::string_view notFound);

// Number of characters (code points) in a UTF-8 text.
std::size_t CharacterCount(std::string_view text);

}  // namespace orvalis::platform
