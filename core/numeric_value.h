#pragma once
// The numeric value of a text, shared by the settings, the reminder, the options window and
// the download engine's port and reply-header numbers, so all of them agree on odd input.
#include <string_view>

namespace orvalis::core {

// The value of the decimal number the text begins with: an optional sign, digits, an optional
// fraction. Blanks, tabs and line feeds are skipped wherever they stand ("1 5" is 15, "- 5" is
// -5). 0 when the text does not begin with a number. There is no exponent: "1e3" is 1, so a
// setting can never blow up to a huge or infinite value through a stray letter.
double NumericValue(std::string_view text);

}  // namespace orvalis::core
