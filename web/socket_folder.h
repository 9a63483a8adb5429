#pragma once
// The folder the web engine makes its sockets in, kept short enough for a socket's name.
//
// The engine puts the bus proxies of its page sandbox in GLib's runtime folder
// (XDG_RUNTIME_DIR, else the cache folder: ~/.cache), as .../webkitgtk/a11y-proxy-XXXXXX. A
// socket's name holds at most 107 bytes (sun_path in unix(7)); past that the name is cut, the
// proxy listens somewhere else, bubblewrap cannot find it and the engine ends the program
// before the first page. A home folder a little deep (a container's, a test's) without a
// runtime folder is enough. So before anything asks GLib for the runtime folder, the program
// gives GLib a private short one when the usual one is too long. Only this process's GLib
// sees it: the environment is put back, so the sound server, the desktop's programs and every
// process the program starts keep the runtime folder they had.
#include <string>

namespace orvalis::web {

// The longest name the engine gives a socket under the runtime folder.
inline constexpr char kEngineSocketTail[] = "/webkitgtk/a11y-proxy-XXXXXX";

// True when a socket named `folder` + kEngineSocketTail fits a socket address.
bool HoldsEngineSockets(const std::string& folder);

// A folder only this user can enter, under `base`: base/orvalis-UID, made with mode 0700
// when missing, or when that name is something else (a link, another user's, not a folder)
// a fresh base/orvalis-XXXXXX. "" when neither can be made.
std::string PrivateSocketFolder(const std::string& base = "/tmp");

struct RuntimeFolder {
    std::string usual;   // what GLib would have used
    std::string chosen;  // the short folder given instead; "" when the usual one holds the sockets
};

// Call first in main, before GLib is asked for its runtime folder.
RuntimeFolder KeepEngineSocketNamesShort(const std::string& base = "/tmp");

}  // namespace orvalis::web
