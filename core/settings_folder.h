#pragma once
// Where the settings files live. A build's program folder (or a copy of it in a home folder)
// keeps them beside the program; an installed copy never writes its own folder, whoever runs
// it (root too), so each user then gets a folder of their own for them.
#include <string>

namespace orvalis::core {

// The file an installation puts into the program folder, and only an installation: its
// presence marks the folder as installed, and its lines name the default settings files the
// installation ships (one file name a line), the only ones copied to a user's own folder.
inline constexpr char kInstalledDefaultsFile[] = "installed-defaults";

// $XDG_DATA_HOME/orvalis for an installed program folder, created when missing, with each
// default the installation names copied in when the user lacks it (the user's own files are
// never replaced, and nothing else of the installed folder is copied: whatever else lies there
// is nobody's default). When it cannot be made, it is still the answer: the settings writes
// then fail and say so, rather than land in the installed folder.
// Otherwise the program folder when the user can create files in it (a build, a copy in a home
// folder); else the user's own folder as above, with the program folder's *.ini copied in.
std::string SettingsFolder(const std::string& programFolder);

}  // namespace orvalis::core
