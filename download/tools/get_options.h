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
    std::optional<int64_t> maxDownload;
    bool noRedirect = false;
    std::optional<std::string> user;  // USER:PASS
    std::optional<int32_t> packetSize;
    std::optional<int32_t> idleTimeout;  // seconds without data before giving up; none: wait
    std::optional<ProxySettings> proxy;  // --proxy URL
    bool memory = false;
    bool stream = false;
};

inline constexpr const char* kUsage =
    "usage: orvalis-get URL [-o FILE] [--resume-from N] [--max-download N] [--no-redirect]\n"
    "                   [--user USER:PASS] [--packet-size N] [--memory] [--stream]\n"
    "                   [--idle-timeout SECONDS]\n"
    "                   [--proxy http://HOST:PORT | socks4://[ID@]HOST:PORT | socks4a://[ID@]HOST:PORT\n"
    "                            | socks5://[USER:PASS@]HOST:PORT | socks5h://[USER:PASS@]HOST:PORT]\n";

// The options, or nothing with `error` set when the command line cannot be used.
std::optional<GetOptions> ParseGetOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace orvalis::download::tools
