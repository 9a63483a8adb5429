#pragma once
// A session bus address that no longer answers (the bus ended with a desktop session, a
// remote or container session kept a stale DBUS_SESSION_BUS_ADDRESS) ends the program before
// its first page, as a dead accessibility bus does: the web engine hands the bus's folder into
// its page sandbox and bubblewrap cannot find it. The program tries the bus once at start (a
// connect on its socket, which never waits) and forgets an address that does not answer;
// GLib then finds or starts a bus of its own, as for any program started without one.
#include <string>

namespace orvalis::web {

inline constexpr char kSessionBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// The status bar's line when the session's bus was forgotten: the desktop's notifications
// live on that bus.
inline constexpr char kNoSessionBusNotice[] = "Desktop notifications are off: the session bus does not answer";

// Call before the toolkit starts. When DBUS_SESSION_BUS_ADDRESS names a bus that does not
// answer, removes it from this process's environment and returns the dead address; "" when
// the bus answers or none is named.
std::string ForgetSessionBusThatDoesNotAnswer();

}  // namespace orvalis::web
