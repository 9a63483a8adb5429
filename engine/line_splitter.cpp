/*
 * Splits at the CR LF pair only, so a lone CR or LF stays inside the line that is given.
 */
#include "engine/line_splitter.h"

namespace orvalis::engine::mdlDataConnection {

std::string PopLine(std::string& text) {
    const std::size_t end = text.find("\r\n");
    std::string line;
    if (end == std::string::npos) {
        line.swap(text);
        return line;
    }
    line = text.substr(0, end);
    text.erase(0, end + 2);
    return line;
}

}  // namespace orvalis::engine::mdlDataConnection
