#pragma once
// What a failure of the download means, in plain words, for the line under "Failed (N): ...".
#include <cstdint>
#include <string>

#include "engine/data_connection.h"

namespace orvalis::engine::tools {

// `intoNamedFile`: a file download into -o FILE, which --continue can pick up (any other
// download continues with --resume-from). "" for a failure without more to say.
std::string FailureReasonFor(int32_t why, const DataConnection& connection, bool intoNamedFile);

}  // namespace orvalis::engine::tools
