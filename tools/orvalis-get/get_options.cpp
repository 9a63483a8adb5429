#include "tools/orvalis-get/get_options.h"

#include <algorithm>
#include <charconv>

#include "engine/proxy_url.h"

namespace orvalis::engine::tools {

namespace {
template <typename T>
bool ReadNumber(const std::string& text, T& value, T lowest) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= lowest;
}
// The URL as it is fetched: "http://" added when it names no scheme, and the login it carries
// taken out into `user` (decoded), so it goes in the Authorization line, never on the wire
// in the request target.
bool NormaliseUrl(std::string& url, std::optional<std::string>& user, std::string& error) {
    std::size_t marker = url.find("://");
    // A text with a blank is no address; it is refused as it stands.
    if (marker == std::string::npos && url.find_first_of(" \t") == std::string::npos) {
        url = "http://" + url;
        marker = 4;
    }
    if (marker == std::string::npos) return true;
    const std::size_t authorityStart = marker + 3;
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    const std::size_t at = url.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart) return true;
    const std::string userinfo = url.substr(authorityStart, at - authorityStart);
    const std::size_t colon = userinfo.find(':');
    const std::optional<std::string> name = PercentDecode(userinfo.substr(0, colon));
    const std::optional<std::string> password =
        colon == std::string::npos ? std::optional<std::string>("") : PercentDecode(userinfo.substr(colon + 1));
    if (!name || !password) {
        error = "bad %-escape in the login of the URL";
        return false;
    }
    if (!user) user = *name + ":" + *password;
    url.erase(authorityStart, at + 1 - authorityStart);
    return true;
}

}  // namespace

std::string OutputNameFor(const std::string& url, const std::function<bool(const std::string&)>& exists) {
    std::string path = url;
    if (const std::size_t marker = path.find("://"); marker != std::string::npos) {
        const std::size_t slash = path.find_first_of("/?#", marker + 3);
        path = slash == std::string::npos ? "" : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") name = "index.html";
    std::string chosen = name;
    for (int n = 1; exists(chosen); ++n) chosen = name + "." + std::to_string(n);
    return chosen;
}

std::optional<GetOptions> ParseGetOptions(const std::vector<std::string>& args, std::string& error) {
    GetOptions options;
    bool haveUrl = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (arg == "-o") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            options.output = *v;
        } else if (arg == "--resume-from" || arg == "--max-download") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            int64_t n = 0;
            if (!ReadNumber<int64_t>(*v, n, 0)) {
                error = arg + " needs a number of bytes, 0 or more";
                return std::nullopt;
            }
            (arg == "--resume-from" ? options.resumeFrom : options.maxDownload) = n;
        } else if (arg == "--packet-size") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            int32_t n = 0;
            if (!ReadNumber<int32_t>(*v, n, 1)) {
                error = "--packet-size needs a number of bytes, 1 or more";
                return std::nullopt;
            }
            options.packetSize = n;
        } else if (arg == "--idle-timeout") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            int32_t n = 0;
            // A day at most: beyond that the wait is not a timeout any more.
            if (!ReadNumber<int32_t>(*v, n, 1) || n > 86400) {
                error = "--idle-timeout needs a number of seconds from 1 to 86400";
                return std::nullopt;
            }
            options.idleTimeout = n;
        } else if (arg == "--user") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            options.user = *v;
        } else if (arg == "--proxy") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            std::string reason;
            options.proxy = ParseProxyUrl(*v, &reason);
            if (!options.proxy) {
                error = "--proxy: " + reason;  // the reason never repeats a password
                return std::nullopt;
            }
        } else if (arg == "--cacert") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            options.caFile = *v;
        } else if (arg == "--continue") {
            options.continueDownload = true;
        } else if (arg == "--no-redirect") {
            options.noRedirect = true;
        } else if (arg == "--memory") {
            options.memory = true;
        } else if (arg == "--stream") {
            options.stream = true;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (haveUrl) {
            error = "more than one URL";
            return std::nullopt;
        } else {
            options.url = arg;
            haveUrl = true;
        }
    }
    if (!haveUrl) {
        error = "no URL";
        return std::nullopt;
    }
    if (!NormaliseUrl(options.url, options.user, error)) return std::nullopt;
    if (options.output && *options.output == "-") {
        // Standard output: as --stream without -o (or --memory without -o, which writes there too).
        options.output.reset();
        if (!options.memory) options.stream = true;
        if (options.continueDownload) {
            error = "--continue needs -o FILE, and excludes --memory, --stream and --resume-from";
            return std::nullopt;
        }
    }
    if (options.memory && options.stream) {
        error = "--memory and --stream exclude each other";
        return std::nullopt;
    }
    if (options.continueDownload && (!options.output || options.memory || options.stream || options.resumeFrom)) {
        error = "--continue needs -o FILE, and excludes --memory, --stream and --resume-from";
        return std::nullopt;
    }
    return options;
}

}  // namespace orvalis::engine::tools
