#include "engine/proxy_settings.h"

namespace orvalis::engine {

namespace {

const char* KindName(int32_t type) {
    switch (type) {
        case 0: return "direct";
        case 1: return "http";
        case 2: return "socks4";
        case 3: return "socks5";
        default: return "other";
    }
}

}  // namespace

std::string ProxySettings::Describe() const {
    std::string text = KindName(ProxyType);
    text += " proxy ";
    text += ProxyHostname + ":" + std::to_string(ProxyPort);
    if (!ProxyUsername.empty()) text += " user " + ProxyUsername;
    text += ProxyPassword.empty() ? ", no password" : ", password set";
    text += ProxyUseRemoteDNS ? ", proxy resolves" : ", local resolution";
    text += ", method " + std::to_string(ProxyAuthentication);
    return text;
}

}  // namespace orvalis::engine
