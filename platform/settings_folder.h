#pragma once
// Where the settings files live. The program keeps them beside itself, in the program folder;
// an installed copy sits in a folder its users cannot write, so each user then gets a folder
// of their own for them.
#include <string>

namespace orvalis::platform {

// The program folder when the user can create files in it (a build, a copy in a home folder).
// Otherwise $XDG_DATA_HOME/orvalis, created when missing, with every default settings file
// (*.ini) of the program folder that it lacks copied in (the user's own files are never
// replaced). Falls back to the program folder when that folder cannot be made.
std::string SettingsFolder(const std::string& programFolder);

}  // namespace orvalis::platform
