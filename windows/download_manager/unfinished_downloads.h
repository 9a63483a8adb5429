#pragma once
// The downloads a folder holds unfinished: each part with a record beside it that still
// describes it (the address it is of, and how far it got), whatever name it was for.
#include <cstdint>
#include <string>
#include <vector>

namespace orvalis::download_manager {

struct UnfinishedDownload {
    std::string url;
    std::string final;  // the name the whole file takes
    std::string part;   // what holds the bytes so far (the final name itself for a download an
                        // earlier version wrote in place)
    int64_t have = 0;   // bytes so far
    int64_t length = -1;
};

// The unfinished downloads in `folder` (with its trailing "/"), by name. A record whose file is
// gone, is whole (something else completed it) or no longer holds what the download wrote is
// removed on the way. Files of other programs (orvalis-get's hidden parts) are not listed.
std::vector<UnfinishedDownload> FindUnfinishedDownloads(const std::string& folder);

// Whether FindUnfinishedDownloads would list anything.
bool HoldsUnfinishedDownloads(const std::string& folder);

}  // namespace orvalis::download_manager
