/*
 * Sorts typed text by a chain of tests in which the first match wins, so only text that no earlier
 * test returned gets the http prefix.
 */
#include "web/address_uri.h"

#include <glib.h>

#include <array>
#include <string_view>

namespace orvalis::web {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string AddressToUri(const std::string& address) {
    if (address.empty()) return {};
    if (address.find("://") != std::string::npos) return address;
    constexpr std::array<std::string_view, 5> kOpaque = {"about:", "data:", "file:", "mailto:", "javascript:"};
    for (auto scheme : kOpaque)
        if (StartsWithIgnoringCase(address, scheme)) return address;
    if (address[0] == '/') {
        gchar* uri = g_filename_to_uri(address.c_str(), nullptr, nullptr);
        if (uri) {
            std::string result(uri);
            g_free(uri);
            return result;
        }
    }
    return "http://" + address;
}

}  // namespace orvalis::web
