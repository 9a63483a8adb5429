#pragma once
// The one status-bar line that says how the program had to start (pages without the sandbox,
// screen readers off): each reason that applies, in one line, none lost.
#include <string>

namespace orvalis::main_window {

inline std::string JoinNotices(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "; " + second;
}

}  // namespace orvalis::main_window
