// The reply-header parser: the status line and the header lines of any collected header,
// cut with PopLine and read with the same helpers the download uses. A header field's name
// is the text before its first colon, in lower case and untrimmed; a status line without a
// code between two blanks reads as 999; every number stays defined.
#include <string>

#include "download/mdl_data_connection.h"
#include "download/reply_header.h"
#include "fuzz/fuzz_check.h"

using namespace orvalis::download;

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

ORVALIS_FUZZ_TARGET {
    std::string rest(orvalis::fuzz::AsText(data, size));
    const std::string statusLine = mdlDataConnection::PopLine(rest);

    const int32_t status = StatusCodeOf(statusLine);
    const std::size_t first = statusLine.find(' ');
    const std::size_t second = first == std::string::npos ? first : statusLine.find(' ', first + 1);
    if (second == std::string::npos || second == first + 1) FUZZ_CHECK(status == kNoStatusCode);

    while (!rest.empty()) {
        const std::string line = mdlDataConnection::PopLine(rest);
        const std::optional<HeaderField> field = SplitHeaderLine(line);
        const std::size_t colon = line.find(':');
        FUZZ_CHECK(field.has_value() == (colon != std::string::npos));
        if (!field) continue;
        FUZZ_CHECK(field->name.size() == colon && field->value == line.substr(colon + 1));
        for (std::size_t i = 0; i < colon; ++i) FUZZ_CHECK(field->name[i] == Lower(line[i]));
        if (field->name == "content-length") ContentLengthOf(field->value);
        const std::string trimmed = TrimBlanks(field->value);
        FUZZ_CHECK(field->value.find(trimmed) != std::string::npos);
        if (!trimmed.empty()) {
            FUZZ_CHECK(trimmed.front() != ' ' && trimmed.front() != '\t');
            FUZZ_CHECK(trimmed.back() != ' ' && trimmed.back() != '\t');
        }
    }
    return 0;
}
