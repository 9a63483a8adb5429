#pragma once
#include <string>

namespace orvalis::core {

// The path of the file `name` in `folder`, matching the name without regard to case (the
// program's own files were named on a desktop that ignores case). An exact match wins; then the
// first name, in sorted order, that equals `name` ignoring ASCII case. When nothing matches and
// `name` has no extension, a file whose name without its extension matches counts too, so
// "Static" finds "Static.gif". Empty when nothing matches.
std::string FindInFolderIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace orvalis::core
