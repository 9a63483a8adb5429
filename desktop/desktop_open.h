#pragma once
// Opening a file or a folder the way the desktop's file manager does on a double click: with
// the application the user chose for its type (mimeapps.list), through GIO, never through a
// shell. Both return at once; a file nothing opens is left as it is.
#include <string>

namespace orvalis::desktop {

// Opens the file at `path` with the desktop's default application for its type.
void OpenWithDesktop(const std::string& path);

// Opens the folder that holds `path` with the desktop's file manager.
void OpenContainingFolder(const std::string& path);

}  // namespace orvalis::desktop
