#pragma once
#include <string>

namespace orvalis::core {

// The folder that holds the running executable, without a trailing "/". All the program's own
// files (settings, pictures, the start page) are addressed as this folder + "/" + name.
std::string ProgramFolder();

// `folder` + "/" + `name`.
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace orvalis::core
