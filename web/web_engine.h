#pragma once
// The web engine's shared context, prepared once before its first process starts: pages in the
// engine's sandbox, and the cookies sites store kept across runs in the user's data folder.
//
// The sandbox adds nothing to what the engine itself exposes to a page's process (system
// libraries and data, fonts, the display, a filtered D-Bus): local files, the start page and
// its pictures, downloads and saved pages are read and written by the engine's network and
// user-interface processes, which run outside it. The program folder stays out on purpose:
// when it is writable it is also the settings folder, whose Proxy.ini holds a password.
#include <string>

#include "web/web_sandbox.h"

namespace orvalis::web {

// The engine's cookie database in the data folder (SQLite, as the engine stores it).
inline constexpr char kCookieFile[] = "cookies.sqlite";

struct WebEngineState {
    bool sandboxed = false;
    // One line for the status bar when pages run without the sandbox; empty when sandboxed.
    std::string notice;
};

// Prepares the engine's default context: the sandbox on when `sandbox` says it can start
// (else pages run without it, and `notice` says so); cookies with an expiry kept in
// `dataFolder`/cookies.sqlite, private to the user (empty folder: all cookies end with the
// program). Session cookies always end with the program; the engine's third-party cookie policy
// and tracking prevention stay as it ships them. Only the first call acts, and it must come
// before the engine's first view; later calls give the first one's state.
const WebEngineState& PrepareWebEngine(const SandboxCheck& sandbox, const std::string& dataFolder);

// The state the engine was prepared with; when nothing has prepared it yet, prepares it with
// the sandbox checked here and now and cookies for this run only. Every browser control calls
// this before it makes its view, so no page ever runs unsandboxed by oversight.
const WebEngineState& EnsureWebEngine();

// The cookie database of `dataFolder`, created empty when missing, and private to the user
// (mode 0600; SQLite gives its journal the same mode). Empty when no database can be kept
// there (a read-only folder, a name that is not a regular file).
std::string PrivateCookieFile(const std::string& dataFolder);

}  // namespace orvalis::web
