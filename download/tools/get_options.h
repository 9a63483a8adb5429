#pragma once
// The command line of orvalis-get.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/proxy_settings.h"

namespace orvalis::download::tools {

struct GetOptions {
    std::string url;
    std::optional<std::string> output;  // -o FILE; without it a temporary file
    std::optional<int64_t> resumeFrom;
    // --continue: -o FILE holds the first part of a download of URL that stopped; fetch the
    // rest (or the whole resource when it changed on the server since).
    bool continueDownload = false;
    std::optional<int64_t> maxDownload;
    bool noRedirect = false;
    std::optional<std::string> user;  // USER:PASS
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
    "usage: orvalis-get URL [-o FILE [--continue]] [--resume-from N] [--max-download N] [--no-redirect]\n"
    "                   [--user USER:PASS] [--packet-size N] [--memory] [--stream] [--cacert FILE]\n"
    "                   [--idle-timeout SECONDS]\n"
    "                   [--proxy http://HOST:PORT | socks4://[ID@]HOST:PORT | socks4a://[ID@]HOST:PORT\n"
    "                            | socks5://[USER:PASS@]HOST:PORT | socks5h://[USER:PASS@]HOST:PORT]\n";

// The options, or nothing with `error` set when the command line cannot be used.
std::optional<GetOptions> ParseGetOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace orvalis::download::tools
