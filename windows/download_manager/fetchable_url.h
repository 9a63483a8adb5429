#pragma once
#include <string_view>

namespace orvalis::download_manager {

// True when the download engine would start on this address; false for what it refuses at
// once (another scheme than http, no host, a bad port, a line break), where the download
// manager could only fail.
bool IsFetchableUrl(std::string_view url);

}  // namespace orvalis::download_manager
