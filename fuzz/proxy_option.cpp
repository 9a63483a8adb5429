// The orvalis-get command line and its --proxy address: any arguments give either options
// a connection can use or a reason, and no reason ever repeats a password.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/proxy_url.h"
#include "tools/orvalis-get/get_options.h"
#include "fuzz/fuzz_check.h"

using namespace orvalis::engine;

ORVALIS_FUZZ_TARGET {
    const std::string_view text = orvalis::fuzz::AsText(data, size);

    // The whole input as one proxy address.
    std::string reason;
    const std::optional<ProxySettings> proxy = ParseProxyUrl(text, &reason);
    if (proxy) {
        FUZZ_CHECK(proxy->ProxyType >= 1 && proxy->ProxyType <= 3);
        FUZZ_CHECK(proxy->ProxyPort >= 1 && proxy->ProxyPort <= 65535);
        FUZZ_CHECK(!proxy->ProxyHostname.empty());
        FUZZ_CHECK(proxy->ProxyAuthentication == 0 || proxy->ProxyAuthentication == 2);
        FUZZ_CHECK(proxy->ProxyAuthentication == 2 || proxy->ProxyPassword.empty());
        // A login comes only from the address's user part, for an HTTP proxy as for SOCKS.
        FUZZ_CHECK(text.find('@') != std::string_view::npos || (proxy->ProxyUsername.empty() && proxy->ProxyPassword.empty()));
        // The one-line description shows whether a password is set, never which.
        if (!proxy->ProxyPassword.empty()) {
            ProxySettings other = *proxy;
            other.ProxyPassword = "x";
            FUZZ_CHECK(other.Describe() == proxy->Describe());
        }
    } else {
        FUZZ_CHECK(!reason.empty());
        // A reason names the part that is wrong and never depends on the password: the same
        // address with another password is refused for the same reason.
        const std::size_t scheme = text.find("://");
        const std::size_t at = text.rfind('@');
        if (scheme != std::string_view::npos && at != std::string_view::npos && at > scheme + 3) {
            const std::size_t colon = text.substr(0, at).find(':', scheme + 3);
            if (colon != std::string_view::npos) {
                const std::string_view password = text.substr(colon + 1, at - colon - 1);
                if (password.find_first_of("/?#%") == std::string_view::npos &&
                    text.substr(at).find_first_of("/?#") == std::string_view::npos) {
                    std::string other(text.substr(0, colon + 1));
                    other += "pw";
                    other += text.substr(at);
                    std::string otherReason;
                    FUZZ_CHECK(!ParseProxyUrl(other, &otherReason));
                    FUZZ_CHECK(otherReason == reason);
                }
            }
        }
    }

    // The input as a command line, arguments separated by NUL bytes.
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\0') {
            args.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::string error;
    const std::optional<tools::GetOptions> options = tools::ParseGetOptions(args, error);
    if (options) {
        FUZZ_CHECK(!options->url.empty() || std::find(args.begin(), args.end(), "") != args.end());
        FUZZ_CHECK(!(options->memory && options->stream));
        if (options->packetSize) FUZZ_CHECK(*options->packetSize >= 1);
        if (options->resumeFrom) FUZZ_CHECK(*options->resumeFrom >= 0);
        if (options->maxDownload) FUZZ_CHECK(*options->maxDownload >= 0);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}
