// PopLine, as the reply-header parser uses it: each call gives what lies before the first
// CR LF and removes it with the CR LF, so the lines joined with CR LF give the text back,
// and cutting a text into lines always ends.
#include <string>

#include "engine/mdl_data_connection.h"
#include "fuzz/fuzz_check.h"

using orvalis::engine::mdlDataConnection::PopLine;

ORVALIS_FUZZ_TARGET {
    const std::string original(orvalis::fuzz::AsText(data, size));
    std::string rest = original;
    std::string joined;
    std::size_t calls = 0;
    while (!rest.empty()) {
        const std::size_t before = rest.size();
        const bool hadBreak = rest.find("\r\n") != std::string::npos;
        const std::string line = PopLine(rest);
        FUZZ_CHECK(line.find("\r\n") == std::string::npos);
        FUZZ_CHECK(rest.size() < before);
        if (hadBreak) {
            FUZZ_CHECK(line.size() + 2 + rest.size() == before);
        } else {
            FUZZ_CHECK(rest.empty());
            FUZZ_CHECK(line.size() == before);
        }
        if (calls++ > 0) joined += "\r\n";
        joined += line;
        FUZZ_CHECK(calls <= original.size());
    }
    // A text ending in CR LF gives one last empty line that the loop above never asks for.
    if (original.size() >= 2 && original.compare(original.size() - 2, 2, "\r\n") == 0) joined += "\r\n";
    FUZZ_CHECK(joined == original);

    std::string empty;
    FUZZ_CHECK(PopLine(empty).empty() && empty.empty());
    return 0;
}
