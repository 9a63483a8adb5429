#include "web/new_window_rule.h"

#include <glib.h>

namespace orvalis::web {

namespace {

// The scheme in lower case ("" when the text has none).
std::string Scheme(const std::string& uri) {
    const char* scheme = g_uri_peek_scheme(uri.c_str());  // interned, in lower case
    return scheme ? scheme : "";
}

}  // namespace

bool PageMayOpenWindow(const std::string& pageUri, const std::string& targetUri) {
    if (Scheme(pageUri) == "file") return true;
    const std::string target = Scheme(targetUri);
    if (target == "http" || target == "https") return true;
    return g_ascii_strcasecmp(targetUri.c_str(), "about:blank") == 0;
}

}  // namespace orvalis::web
