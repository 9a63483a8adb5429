#include "shell/hand_off.h"

#include "shell/vrati_str_do.h"

namespace orvalis::shell {

namespace {

// The first `count` characters of a UTF-8 text (a character's continuation bytes stay with it).
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t end = 0, seen = 0;
    while (end < text.size()) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
            if (seen == count) break;
            ++seen;
        }
        ++end;
    }
    return text.substr(0, end);
}

}  // namespace

std::string HandOffKey(std::string_view address) { return FirstCharacters(VratiStrDo(address, "."), 3); }

bool MatchesDownloadExtension(const std::string& key, const settings::DownloadExtensions& downloadExtensions) {
    for (const std::string& extension : downloadExtensions)
        if (key == extension) return true;
    return false;
}

}  // namespace orvalis::shell
