/*
 * Turns the argument list of the command-line tool into a GetOptions value, or into one error
 * message for the first problem found. A single pass over the arguments fills the options as they
 * come, and numbers are checked for form and range on the way. Rules that concern several options
 * wait until the pass is over, so the order on the command line doesn't matter. Each path that
 * returns nothing sets the error text first.
 */
#include "download/tools/get_options.h"

#include <charconv>

#include "download/proxy_url.h"

namespace orvalis::download::tools {

namespace {
// The whole text must be one decimal number: "12k" stops at the k and is refused, as are an empty
// text, a leading space or plus sign, and a number too large for T. A refused text such as "12k"
// may still have changed value, so use it only after true.
template <typename T>
bool ReadNumber(const std::string& text, T& value, T lowest) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= lowest;
}
}  // namespace

std::optional<GetOptions> ParseGetOptions(const std::vector<std::string>& args, std::string& error) {
    GetOptions options;
    bool haveUrl = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps i onto the value, so the loop doesn't see it as an argument of its own. It is
        // taken even when it starts with a dash: "--resume-from -5" gets as far as ReadNumber,
        // which refuses it as below 0. The reference arg still names the option afterwards, which
        // the error texts rely on.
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
            // Must come after the known options, since it catches whatever else starts with a
            // dash.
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
    if (options.memory && options.stream) {
        error = "--memory and --stream exclude each other";
        return std::nullopt;
    }
    // resumeFrom is tested for being present, not for its value, so "--resume-from 0" is excluded
    // too.
    if (options.continueDownload && (!options.output || options.memory || options.stream || options.resumeFrom)) {
        error = "--continue needs -o FILE, and excludes --memory, --stream and --resume-from";
        return std::nullopt;
    }
    return options;
}

}  // namespace orvalis::download::tools
