#pragma once
// The status panel's load texts.
#include <cstdint>
#include <string>

namespace orvalis::main_window {

// Progress in millionths as a whole percentage: divided by 10,000 and rounded to the nearest
// whole number, a half going to the even neighbour (5,000 gives 0, 15,000 gives 2).
std::int64_t ProgressPercent(std::int32_t progress);

// A number as the status texts write it: one leading blank stands where a minus sign would.
std::string NumberWithSignPlace(std::int64_t n);

// "Opening: " + address + " " + the percentage with its sign place + "%".
std::string OpeningText(const std::string& address, std::int64_t percent);

inline constexpr char kReadyText[] = "Ready";
// The main window's title; a page's title stands in front of it.
inline constexpr char kWindowTitle[] = "Orvalis";
inline constexpr char kOpeningPrefix[] = "Opening: ";

}  // namespace orvalis::main_window
