/*
 * Turns byte counts and speeds into the short texts of the download window. Figures are first cut
 * with floor, so that a text does not round up what has arrived, and then go through NumberText,
 * which writes them without exponent or trailing zeros. No state is kept; besides the arguments,
 * only the locale's decimal separator affects a text.
 */
#include "windows/download_manager/download_figures.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <iterator>
#include <string>

namespace orvalis::download_manager {

double CutToHundredths(double value) { return std::floor(value * 100.0) / 100.0; }

double KilobyteFigure(int64_t n) { return CutToHundredths(static_cast<double>(n) / 1024.0); }

std::string NumberText(double value, std::string_view decimalSeparator) {
    if (!std::isfinite(value) || value == 0.0) return "0";  // -0 as well
    // 15 significant digits, rounded: d.dddddddddddddde±x, written out in full below. The
    // scientific form rounds the carries for us (9.9999999999999999 becomes 1e+01).
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    if (ec != std::errc()) return "0";
    const std::string_view form(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = form.find('e');
    std::string digits;
    for (char c : form.substr(0, e))
        if (c != '.') digits += c;
    // stoi accepts the sign and the leading zero of this form: "+03" gives 3, "-02" gives -2.
    const int exponent = std::stoi(std::string(form.substr(e + 1)));
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return "0";
    // The point goes after exponent + 1 digits.
    std::string whole, fraction;
    // 1234.5 has the digits 12345 and exponent 3, so the point goes after 4 of them. 0.05 has the
    // digit 5 and exponent -2, so pointAt is -1 and one zero goes before the 5 in the fraction.
    // 1500 is down to the digits 15 and gets its two zeros back.
    const int pointAt = exponent + 1;
    if (pointAt <= 0) {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        whole = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(pointAt));
        fraction = digits.substr(static_cast<std::size_t>(pointAt));
    }
    std::string text = value < 0 ? "-" : "";
    text += whole;
    if (!fraction.empty()) {
        text += decimalSeparator;
        text += fraction;
    }
    return text;
}

std::string NumberText(double value) { return NumberText(value, LocaleDecimalSeparator()); }

std::string SizeText(int64_t bytes) {
    // The next unit from 1000 of one on, so a figure never has more than three whole digits
    // and the progress text fits its label.
    static constexpr const char* kUnits[] = {" KB", " MB", " GB", " TB"};
    const int64_t n = bytes < 0 ? 0 : bytes;
    double figure = static_cast<double>(n) / 1024.0;
    std::size_t unit = 0;
    // 1024000 bytes are 1000 KB, so one more division gives 0.9765625 and the text "0.97 MB"; one
    // byte less stays "999.99 KB". The loop stops at TB, the table's last unit.
    while (figure >= 1000.0 && unit + 1 < std::size(kUnits)) {
        figure /= 1024.0;
        ++unit;
    }
    return NumberText(unit == 0 ? KilobyteFigure(n) : CutToHundredths(figure)) + kUnits[unit];
}

std::string ProgressText(int64_t received, int64_t length) {
    if (length <= 0) return "Downloaded " + SizeText(received);
    return "Downloaded " + SizeText(received) + " from " + SizeText(length);
}

std::string SpeedText(double kbs) {
    // The unit changes at 1024 here, not at 1000 as in SizeText: 1000 is still "1000 KB/s".
    if (kbs < 1024.0) return NumberText(CutToHundredths(kbs)) + " KB/s";
    return NumberText(CutToHundredths(kbs / 1024.0)) + " MB/s";
}

std::string ResumeText(int64_t offset) {
    constexpr double kMB = 1024.0 * 1024.0;
    const double bytes = static_cast<double>(offset);
    const bool inMB = bytes >= kMB;
    const double figure = std::floor(bytes / (inMB ? kMB : 1024.0) * 10.0) / 10.0;
    return "Resuming at " + NumberText(figure) + (inMB ? " MB" : " KB");
}

std::string LocaleDecimalSeparator() {
    const std::lconv* conv = std::localeconv();
    if (!conv || !conv->decimal_point || !*conv->decimal_point) return ".";
    // Copied into a string at once, since a later localeconv or setlocale call may overwrite what
    // the pointer shows.
    return conv->decimal_point;
}

}  // namespace orvalis::download_manager
