#pragma once
// mimeapps.list (the freedesktop "Association between MIME types and applications"
// standard): the user's choice of the program that opens each type.
#include <string>

namespace orvalis::core {

// `text` with `desktopId` made the default for `mimeType`: in the group [Default Applications]
// the type's line becomes "type=desktopId;" followed by the entries it held before (minus
// `desktopId`), so the programs it named stay as fallbacks. The group is created at the end
// when missing. Every other line, and the line ends, are kept byte for byte. Returns `text`
// unchanged when `desktopId` is already the type's first choice.
std::string WithDefaultApplication(const std::string& text, const std::string& mimeType,
                                   const std::string& desktopId);

// The first desktop id the group [Default Applications] gives for `mimeType`; empty if none.
std::string DefaultApplication(const std::string& text, const std::string& mimeType);

}  // namespace orvalis::core
