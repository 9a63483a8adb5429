#pragma once
// The header line splitter.
#include <string>

namespace orvalis::engine::mdlDataConnection {

// Cuts the first line off `text` and gives it: what lies before the first CR LF, removed
// with the CR LF; without a CR LF the whole text, leaving it empty.
std::string PopLine(std::string& text);

}  // namespace orvalis::engine::mdlDataConnection
