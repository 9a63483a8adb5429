#pragma once
// The figures the download manager shows: kilobytes cut to two decimals, and numbers written
// the way the window writes them.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvalis::download_manager {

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

// A size for people: "146.48 KB", "292.96 MB", "2 GB", "1.5 TB" (1024 to each step, the next
// unit from 1000 of one on, so never more than three whole digits), cut to two decimals.
std::string SizeText(int64_t bytes);

// The progress text: "Downloaded 1.5 KB" while no length is known (length 0 or less),
// "Downloaded 1.5 KB from 97.65 KB" once it is.
std::string ProgressText(int64_t received, int64_t length);

// A speed for people: "850.5 KB/s", "4.88 MB/s".
std::string SpeedText(double kilobytesPerSecond);

// Where a resumed download goes on, for the status tooltip: "Resuming at 42.1 MB" (1024 × 1024
// bytes to the MB; below one MB in KB), the figure cut to one decimal.
std::string ResumeText(int64_t offset);

// The decimal separator of the current LC_NUMERIC locale ("." when it names none).
std::string LocaleDecimalSeparator();

}  // namespace orvalis::download_manager
