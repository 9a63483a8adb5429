#include "windows/main_window/hand_off.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "core/string_tail.h"

namespace orvalis::main_window {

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

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) (RFC 3986 section 3.1).
bool IsScheme(std::string_view text) {
    if (text.empty() || !g_ascii_isalpha(text[0])) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// The last segment of the address's path: the query and the fragment cut off first, then the
// scheme and the authority (RFC 3986 section 3), which end at the first "/" after "//".
std::string_view LastPathSegment(std::string_view address) {
    std::string_view rest = address.substr(0, address.find_first_of("?#"));
    if (auto colon = rest.find("://"); colon != std::string_view::npos && IsScheme(rest.substr(0, colon))) {
        rest.remove_prefix(colon + 3);
        auto slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    auto slash = rest.rfind('/');
    return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
}

// The segment as the server names the file (the engine hands "%C4%8D" for "č"); as it stands
// when it holds no valid escape, or one of NUL.
std::string Decoded(std::string_view segment) {
    const std::string raw(segment);
    std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(raw.c_str(), nullptr), g_free);
    return decoded ? std::string(decoded.get()) : raw;
}

// A text folded for comparison without regard to case; ASCII letters alone when it is not
// UTF-8.
std::string Folded(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::unique_ptr<char, decltype(&g_free)> folded(g_utf8_casefold(text.data(), static_cast<gssize>(text.size())),
                                                         g_free);
        return folded.get();
    }
    std::string lower = text;
    for (char& c : lower) c = g_ascii_tolower(c);
    return lower;
}

}  // namespace

std::string FileExtension(std::string_view name) {
    // "Nista" is part of what users can list in Extenzije.ini: a name without a dot has it.
    return core::TextBehindLast(name, ".").value_or("Nista");
}

std::string HandOffKey(std::string_view address) {
    return FirstCharacters(FileExtension(Decoded(LastPathSegment(address))), 3);
}

bool MatchesDownloadExtension(const std::string& key, const settings::DownloadExtensions& extensions) {
    const std::string folded = Folded(key);
    for (const std::string& extension : extensions)
        if (folded == Folded(extension)) return true;
    return false;
}

}  // namespace orvalis::main_window
