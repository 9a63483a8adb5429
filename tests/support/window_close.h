#pragma once
// Closing another process's windows the way a window's close box does.
#include <sys/types.h>

#include <string>

namespace orvalis::testing {

// Asks every mapped top-level window of process `pid` on the display to close (ICCCM
// WM_DELETE_WINDOW), on `display` (empty: $DISPLAY). Returns how many windows were asked.
int CloseWindowsOf(pid_t pid, const std::string& display = "");

}  // namespace orvalis::testing
