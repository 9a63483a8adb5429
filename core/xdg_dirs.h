#pragma once
// The user's base folders of the XDG Base Directory standard. They are read from the
// environment at every call (never cached), so a test can point them at a temporary folder.
#include <string>

namespace orvalis::core {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string UserConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::string UserDataHome();
// The user's home folder: $HOME, else the password database's entry.
std::string HomeFolder();

// Creates `path` and its missing parents (new folders private to the user, as the XDG base
// folders ask). True when the folder exists afterwards.
bool MakeFolders(const std::string& path);

}  // namespace orvalis::core
