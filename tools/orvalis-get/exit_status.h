#pragma once
// What orvalis-get's exit status says: 0 when the download ended with Disconnected and no
// failure was raised; 10 + the first failure code otherwise (failure 4 gives 14, failure 11
// gives 21, a secure connection that failed gives 22); 2 for a command line that cannot be
// used, and for a --continue that finds nothing it can continue.
#include <cstdint>
#include <optional>

namespace orvalis::engine::tools {

inline constexpr int kExitUnusable = 2;
inline constexpr int kExitFailureBase = 10;

inline int ExitStatusFor(const std::optional<int32_t>& firstFailure) {
    return firstFailure ? kExitFailureBase + *firstFailure : 0;
}

}  // namespace orvalis::engine::tools
