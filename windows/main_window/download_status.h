#pragma once
// The status panel's texts for the downloads the web engine takes itself.
#include <cstdint>
#include <string>

#include "web/browser_control.h"

namespace orvalis::main_window {

// "Downloading NAME: 40 %" while the length is known (the percentage rounded down, so 100
// only once the file is whole), "Downloading NAME: 1.2 MB" while it is not; "Downloaded
// NAME"; "Download of NAME failed: REASON".
std::string EngineDownloadText(const web::EngineDownload& download);

}  // namespace orvalis::main_window
