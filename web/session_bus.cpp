/*
 * Tries the session bus address with BusAnswers and unsets a dead one.
 */
#include "web/session_bus.h"

#include <cstdlib>

#include "web/accessibility_bus.h"

namespace orvalis::web {

std::string ForgetSessionBusThatDoesNotAnswer() {
    const char* address = std::getenv(kSessionBusVariable);
    if (!address || !*address || BusAnswers(address)) return "";
    // Copied first, as unsetenv may invalidate getenv's pointer.
    std::string dead = address;
    ::unsetenv(kSessionBusVariable);
    return dead;
}

}  // namespace orvalis::web
