#include "windows/download_manager/download_folder.h"

#include <glib.h>

#include "core/string_tail.h"

namespace orvalis::download_manager {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string DownloadFolder() {
    const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::string path = folder && *folder ? folder : g_get_home_dir();
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string ProposedName(std::string_view url) {
    // The fragment, then the query, are not part of the path (RFC 3986 section 3).
    url = url.substr(0, url.find('#'));
    url = url.substr(0, url.find('?'));
    if (url.find('/') == std::string_view::npos) return "";
    // An address with no path at all ("http://host") names the server's front page.
    const std::size_t authority = url.find("://");
    if (authority != std::string_view::npos && url.find('/', authority + 3) == std::string_view::npos)
        return "index.html";
    const std::string segment = core::TextBehindLast(url, "/").value_or("");
    std::string name = PercentDecoded(segment);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) name = segment;
    if (name.empty() || name == "." || name == "..") return "index.html";
    return name;
}

std::string ProposedFilename(std::string_view folder, std::string_view url) {
    return std::string(folder) + ProposedName(url);
}

std::string SaveInPath(std::string_view folder, std::string_view typed) {
    if (typed.empty() || typed.front() == '/') return std::string(typed);
    return std::string(folder) + std::string(typed);
}

}  // namespace orvalis::download_manager
