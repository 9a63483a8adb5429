#pragma once
#include <string>
#include <string_view>

#include "core/string_tail.h"

namespace orvalis::download_manager {

// The download manager's text function: the part of `rijec` behind the last `znak`, or ""
// when `znak` does not occur (an address without "/" proposes no file name).
inline std::string VratiStrDo(std::string_view rijec, std::string_view znak) {
    return platform::TextBehindLast(rijec, znak, "");
}

}  // namespace orvalis::download_manager
