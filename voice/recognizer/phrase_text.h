#pragma once
// A decoder's hypothesis as one phrase: its outer blanks removed.
#include <string>

namespace orvalis::voice {

inline std::string TrimmedPhrase(const char* hypothesis) {
    std::string text = hypothesis ? hypothesis : "";
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace orvalis::voice
