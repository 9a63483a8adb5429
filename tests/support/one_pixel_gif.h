#pragma once
// A one-pixel GIF: a picture for a program folder or a page.
#include <string>

namespace orvalis::testing {

inline const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                              "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);

}  // namespace orvalis::testing
