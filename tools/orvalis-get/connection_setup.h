#pragma once
// The command line's options set on the connection that fetches the download.
#include <string>

#include "engine/data_connection.h"
#include "tools/orvalis-get/get_options.h"

namespace orvalis::engine::tools {

// The download type comes from --memory and --stream.
void SetDownloadType(DataConnection& connection, const GetOptions& options);

// Everything else; a file download into -o FILE is written into `fileName` (FILE, or its part).
void ApplyOptions(DataConnection& connection, const GetOptions& options, const std::string& fileName);

}  // namespace orvalis::engine::tools
