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

namespace {

// An option's effect: its value (none for a flag) into `options`; false with `error` set when
// the value cannot be used.
using OptionReader = bool (*)(const std::string& value, GetOptions& options, std::string& error);

struct OptionRule {
    const char* name;
    bool takesValue;
    OptionReader read;
};

bool ReadByteCount(const std::string& name, const std::string& value, std::optional<int64_t>& into, std::string& error) {
    int64_t n = 0;
    if (!ReadNumber<int64_t>(value, n, 0)) {
        error = name + " needs a number of bytes, 0 or more";
        return false;
    }
    into = n;
    return true;
}

const OptionRule kOptionRules[] = {
    {"-o", true, [](const std::string& v, GetOptions& o, std::string&) { return o.output = v, true; }},
    {"--resume-from", true,
     [](const std::string& v, GetOptions& o, std::string& e) { return ReadByteCount("--resume-from", v, o.resumeFrom, e); }},
    {"--max-download", true,
     [](const std::string& v, GetOptions& o, std::string& e) { return ReadByteCount("--max-download", v, o.maxDownload, e); }},
    {"--packet-size", true,
     [](const std::string& v, GetOptions& o, std::string& e) {
         int32_t n = 0;
         if (!ReadNumber<int32_t>(v, n, 1)) return e = "--packet-size needs a number of bytes, 1 or more", false;
         return o.packetSize = n, true;
     }},
    {"--idle-timeout", true,
     [](const std::string& v, GetOptions& o, std::string& e) {
         int32_t n = 0;
         // A day at most: beyond that the wait is not a timeout any more.
         if (!ReadNumber<int32_t>(v, n, 1) || n > 86400)
             return e = "--idle-timeout needs a number of seconds from 1 to 86400", false;
         return o.idleTimeout = n, true;
     }},
    {"--user", true, [](const std::string& v, GetOptions& o, std::string&) { return o.user = v, true; }},
    {"--proxy", true,
     [](const std::string& v, GetOptions& o, std::string& e) {
         std::string reason;
         o.proxy = ParseProxyUrl(v, &reason);
         if (!o.proxy) return e = "--proxy: " + reason, false;  // the reason never repeats a password
         return true;
     }},
    {"--cacert", true, [](const std::string& v, GetOptions& o, std::string&) { return o.caFile = v, true; }},
    {"--continue", false, [](const std::string&, GetOptions& o, std::string&) { return o.continueDownload = true; }},
    {"--no-redirect", false, [](const std::string&, GetOptions& o, std::string&) { return o.noRedirect = true; }},
    {"--memory", false, [](const std::string&, GetOptions& o, std::string&) { return o.memory = true; }},
    {"--stream", false, [](const std::string&, GetOptions& o, std::string&) { return o.stream = true; }},
};

const OptionRule* FindOption(const std::string& arg) {
    for (const OptionRule& rule : kOptionRules)
        if (arg == rule.name) return &rule;
    return nullptr;
}

constexpr const char* kContinueRule = "--continue needs -o FILE, and excludes --memory, --stream and --resume-from";

// The combinations of options that cannot go together, once all are read.
bool CheckCombination(GetOptions& options, std::string& error) {
    if (options.output && *options.output == "-") {
        // Standard output: as --stream without -o (or --memory without -o, which writes there too).
        options.output.reset();
        if (!options.memory) options.stream = true;
        if (options.continueDownload) return error = kContinueRule, false;
    }
    if (options.memory && options.stream) return error = "--memory and --stream exclude each other", false;
    if (options.continueDownload && (!options.output || options.memory || options.stream || options.resumeFrom))
        return error = kContinueRule, false;
    return true;
}

}  // namespace

std::optional<GetOptions> ParseGetOptions(const std::vector<std::string>& args, std::string& error) {
    GetOptions options;
    bool haveUrl = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const OptionRule* rule = FindOption(arg)) {
            if (rule->takesValue && i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            const std::string none;
            if (!rule->read(rule->takesValue ? args[++i] : none, options, error)) return std::nullopt;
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
    if (!NormaliseUrl(options.url, options.user, error) || !CheckCombination(options, error)) return std::nullopt;
    return options;
}

}  // namespace orvalis::engine::tools
