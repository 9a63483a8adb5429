#pragma once
// The figures the download manager shows: kilobytes cut to two decimals, and numbers written
// the way the window writes them.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvalis::downloader {

// n bytes in kilobytes, cut (not rounded) to two decimals: floor(n / 1024 * 100) / 100 in
// double precision. 1536 gives 1.5, 1000 gives 0.97.
double KilobyteFigure(int64_t n);

// Cuts a value down to two decimals (floor, so a negative value is cut downwards).
double CutToHundredths(double value);

// The value rounded to 15 significant digits, without trailing zeros and without exponent,
// a leading "-" when negative, and `decimalSeparator` before the fraction. 1.5 -> "1.5",
// 2 -> "2", 0 -> "0".
std::string NumberText(double value, std::string_view decimalSeparator);

// The same with the decimal separator of the user's locale (LC_NUMERIC).
std::string NumberText(double value);

// The progress text: "Downloaded 1.5 kb." while no length is known (length 0 or less),
// "Downloaded 1.5 kb from 97.65." once it is (no unit after the second figure).
std::string ProgressText(double receivedKB, int64_t length);

// Where a resumed download goes on, for the status tooltip: "Resuming at 42.1 MB" (1024 × 1024
// bytes to the MB; below one MB in KB), the figure cut to one decimal.
std::string ResumeText(int64_t offset);

// The decimal separator of the current LC_NUMERIC locale ("." when it names none).
std::string LocaleDecimalSeparator();

}  // namespace orvalis::downloader
