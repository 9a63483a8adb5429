#pragma once
#include <string>
#include <string_view>

#include "core/string_tail.h"

namespace orvalis::main_window {

// The main window's text function: the part of `rijec` behind the last `znak`, or "Nista" when
// `znak` does not occur. The download hand-off takes its key from it, so "Nista" is part of
// what users can list in Extenzije.ini.
inline std::string VratiStrDo(std::string_view rijec, std::string_view znak) {
    return platform::TextBehindLast(rijec, znak, "Nista");
}

}  // namespace orvalis::main_window
