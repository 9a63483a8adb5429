#pragma once
// Whether the accessibility bus that the toolkit and the web engine would use answers.
//
// The bus is announced by AT_SPI_BUS_ADDRESS, else by the AT_SPI_BUS property of the X
// display's root window, else by the session bus's accessibility launcher (org.a11y.Bus). Both outlive the bus they name: a bus that restarted, a home folder
// that was removed, a remote X session or a container leave an address whose socket is gone.
// The toolkit only warns about such a bus, but the web engine hands the bus's folder into its
// page sandbox, bubblewrap cannot find it, and the engine ends the program before the first
// page. So before the engine is prepared the program tries the bus once (a connect on its
// socket, which never waits), and when it does not answer starts without the accessibility
// bridge: no screen reader could have reached the program through a dead bus anyway.
#include <string>

namespace orvalis::web {

inline constexpr char kBusAddressVariable[] = "AT_SPI_BUS_ADDRESS";
inline constexpr char kBusRootProperty[] = "AT_SPI_BUS";

struct AccessibilityBus {
    // The D-Bus address found, and where it was found. Empty when nothing names one (no
    // session bus, or no launcher on it): then nobody joins a bus.
    std::string address;
    std::string source;
    bool answers = true;
};

// True when some socket the D-Bus address lists (unix:path=, unix:abstract=; alternatives
// separated by ";") takes a connection. An address of another transport counts as answering:
// the program leaves what it does not know as it is.
bool BusAnswers(const std::string& dbusAddress);

// The accessibility bus announced for `display` (an X display name; empty: $DISPLAY), tried.
// Asking the session's launcher waits at most `launcherTimeoutMs`.
AccessibilityBus FindAccessibilityBus(const std::string& display = "", int launcherTimeoutMs = 2000);

// Turns the accessibility bridge off for the rest of this process and every process it starts
// (the window's bridge, the engine's bus proxy in the page sandbox, the pages' bridge). Call
// before the toolkit is initialised. Returns the line for the status bar.
std::string StartWithoutAccessibilityBridge();

// The status bar's line when the bridge is off.
inline constexpr char kNoAccessibilityNotice[] = "Screen readers are off: the accessibility bus does not answer";

}  // namespace orvalis::web
