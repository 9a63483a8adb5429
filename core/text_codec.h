#pragma once
// Line files are UTF-8 on this desktop; files carried over from a Windows installation are
// Windows-1252. Each line is decoded on its own, so a file mixing both still reads back.
#include <string>
#include <string_view>

namespace orvalis::core {

bool IsValidUtf8(std::string_view bytes);

// Every byte becomes one character; the five bytes Windows-1252 leaves undefined map to the
// C1 control of the same number, as the system's own conversion does.
std::string Windows1252ToUtf8(std::string_view bytes);

// One line as read from a file: kept when it is valid UTF-8, else read as Windows-1252.
std::string DecodeLine(std::string_view bytes);

}  // namespace orvalis::core
