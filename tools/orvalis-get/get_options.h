#pragma once
// The command line of orvalis-get.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/proxy_settings.h"

namespace orvalis::engine::tools {

struct GetOptions {
    std::string url;
    // -o FILE. Without it (and without --memory or --stream) the address's name in the current
    // folder (OutputNameFor); "-o -" is --stream to standard output.
    std::optional<std::string> output;
    std::optional<int64_t> resumeFrom;
    // --continue: -o FILE holds the first part of a download of URL that stopped; fetch the
    // rest (or the whole resource when it changed on the server since).
    bool continueDownload = false;
    std::optional<int64_t> maxDownload;
    bool noRedirect = false;
    std::optional<std::string> user;  // USER:PASS, from --user or from the URL's own login
    std::optional<int32_t> packetSize;
    std::optional<int32_t> idleTimeout;  // seconds without data before giving up; none: wait
    std::optional<ProxySettings> proxy;  // --proxy URL
    bool memory = false;
    bool stream = false;
    // --cacert FILE: certificates trusted for https besides the system's store. There is no
    // option to skip certificate checks.
    std::optional<std::string> caFile;
};

inline constexpr const char* kUsage =
    "usage: orvalis-get URL [OPTIONS]\n"
    "Downloads URL (http:// or https://; http:// when it names no scheme) with the browser's engine.\n"
    "  -o FILE                  write to FILE, replacing it only once the download has succeeded; \"-o -\" writes\n"
    "                           to standard output; without -o the file goes to the current folder under the\n"
    "                           address's name, never over an existing file\n"
    "  --continue               with -o FILE: fetch the rest of a download into FILE that stopped\n"
    "  --resume-from N          ask for the resource from byte N on and write it into FILE from there\n"
    "  --max-download N         stop after N bytes of the resource\n"
    "  --no-redirect            report a redirect instead of following it\n"
    "  --user USER:PASS         log in to the server of URL (a login in URL, http://USER:PASS@host/, does too);\n"
    "                           a redirect to another server goes without it\n"
    "  --packet-size N          read at most N bytes at a time\n"
    "  --memory                 collect the file in memory, then write it to -o FILE or standard output\n"
    "  --stream                 hand the file on as it arrives, to -o FILE or standard output\n"
    "  --cacert FILE            trust the certificates of FILE for https besides the system's\n"
    "  --idle-timeout SECONDS   give up when nothing arrives for that long\n"
    "  --proxy URL              go through a proxy: http://[USER:PASS@]HOST:PORT, socks4://[ID@]HOST:PORT,\n"
    "                           socks4a://[ID@]HOST:PORT, socks5://[USER:PASS@]HOST:PORT or\n"
    "                           socks5h://[USER:PASS@]HOST:PORT (the proxy looks the name up)\n"
    "  --help                   show this text\n"
    "  --version                show the version\n";

// The options, or nothing with `error` set when the command line cannot be used. The URL comes
// back as it is to be fetched: "http://" added when it names no scheme, a login in it
// (http://USER:PASS@host/, %XX escapes decoded) moved to `user` unless --user gives one.
std::optional<GetOptions> ParseGetOptions(const std::vector<std::string>& args, std::string& error);

// The name a download of `url` is saved under without -o: the last segment of its path (no
// query, no fragment), "index.html" for an address that ends in "/" or has none; then, when a
// file of that name exists in `folder` (as `exists` says), NAME.1, NAME.2 and on.
std::string OutputNameFor(const std::string& url, const std::function<bool(const std::string&)>& exists);

}  // namespace orvalis::engine::tools
