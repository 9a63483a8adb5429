#pragma once
// Typing an address into the address box of another process's main window, as a user does:
// the window gets the display's keyboard focus, then F6, the address and Enter arrive as
// real key presses (xdotool through the X test extension). Tests that use it hold the
// display's focus and so run while no other test does.
#include <sys/types.h>

#include <sstream>
#include <string>

#include "support/loopback_http_server.h"
#include "support/run_command.h"

namespace orvalis::testing {

// A page that, once loaded, asks its server for "/loaded" + its own path. A finished load
// writes its address into the address box, so typing waits for the page to have said so: the
// window has handled its load by the time that request arrives (the load's message to the
// window goes out before the page's script runs).
inline HttpResource PageThatTellsItsLoad() {
    return HttpResource::Page(
        "<html><body>page<script>onload = () => setTimeout(() => fetch('/loaded' + location.pathname), 0);</script>"
        "</body></html>");
}

// The first visible top-level window of process `pid`, waited for at most 30 s; "" when none.
inline std::string VisibleWindowOf(pid_t pid) {
    CommandResult found = RunCommand(
        {"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)});
    std::istringstream lines(found.out);
    std::string first;
    std::getline(lines, first);
    return first;
}

// True when the window was found and the keys were sent.
inline bool TypeAddressInto(pid_t pid, const std::string& address) {
    const std::string window = VisibleWindowOf(pid);
    if (window.empty()) return false;
    if (RunCommand({"xdotool", "windowfocus", "--sync", window}).exitStatus != 0) return false;
    // F6 goes to the address box (from inside a page too) and selects what it holds, which the
    // typing replaces.
    return RunCommand({"xdotool", "key", "--clearmodifiers", "F6"}).exitStatus == 0 &&
           RunCommand({"xdotool", "type", "--delay", "15", address}).exitStatus == 0 &&
           RunCommand({"xdotool", "key", "Return"}).exitStatus == 0;
}

}  // namespace orvalis::testing
