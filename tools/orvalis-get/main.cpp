// orvalis-get: one download with the browser's engine, from the command line, for scripting,
// diagnosing and benchmarking.
//
// Exit status (exit_status.h): 0 for a download that succeeded, 10 + the first failure code
// otherwise, with the failure's text and a reason in plain words (for https the certificate or
// TLS error) on standard error; 2 for a command line that cannot be used. --idle-timeout
// SECONDS ends a download that receives nothing for that long with failure 0. A redirect from
// https to http is followed, with a warning line. The --user login goes only to the scheme,
// host and port of the URL given; a redirect elsewhere goes without it. Progress (bytes,
// length, speed) goes to standard error a few times a second. A proxy password given with
// --proxy is never printed. A download into -o FILE (or, without -o, into the address's name
// in the current folder) is written beside it, as .FILE.orvalis-part, and replaces FILE only
// once it is whole (file_part.h); --continue leaves a file it cannot continue as it is (exit
// status 2).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/orvalis-get/exit_status.h"
#include "tools/orvalis-get/get_download.h"
#include "tools/orvalis-get/get_options.h"

int main(int argc, char** argv) {
    using namespace orvalis::engine::tools;
    // A closed output pipe is a failed write (failure 6), not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("orvalis-get %s\n", ORVALIS_VERSION);
        return 0;
    }
    std::string error;
    const auto options = ParseGetOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "orvalis-get: %s\n%s", error.c_str(), kUsage);
        return kExitUnusable;
    }
    GetDownload download(std::move(*options));
    return download.Run();
}
