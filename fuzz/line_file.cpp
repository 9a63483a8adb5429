// The line-file reader with its character-set fallback, through the files that use it:
// CfgIE.ini (the history) and Moja.ini. Any bytes read back as valid UTF-8 lines; a line that
// is UTF-8 comes back byte for byte, any other line as one character per byte; the history
// written back reads back the same; nothing is lost or invented.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"
#include "core/settings/line_file.h"
#include "core/settings/settings_files.h"
#include "core/text_codec.h"

using namespace orvalis::settings;
using orvalis::fuzz::ScratchFolder;

namespace {

// The file cut into raw lines by the reader's own rule: CR LF, a lone LF or a lone CR end a
// line; a last line without a line end counts; an empty file has no line.
std::vector<std::string> RawLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(i));
            break;
        }
        lines.push_back(bytes.substr(i, end - i));
        i = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::size_t CodePoints(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

ORVALIS_FUZZ_TARGET {
    const ScratchFolder& folder = ScratchFolder::Get();
    const std::string bytes(orvalis::fuzz::AsText(data, size));
    folder.Write(kHistoryFile, bytes);
    folder.Write(kMojaFile, bytes);

    const std::vector<std::string> raw = RawLines(bytes);
    std::vector<std::string> read;
    LineFileReader reader(folder.File(kHistoryFile));
    while (!reader.AtEnd()) read.push_back(reader.ReadLine());
    bool pastEnd = false;
    try {
        reader.ReadLine();
    } catch (const FileError& e) {
        pastEnd = e.Number() == kInputPastEndOfFile;
    }
    FUZZ_CHECK(pastEnd);

    FUZZ_CHECK(read.size() == raw.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(orvalis::core::IsValidUtf8(read[i]));
        FUZZ_CHECK(read[i].find_first_of("\r\n") == std::string::npos);
        if (orvalis::core::IsValidUtf8(raw[i]))
            FUZZ_CHECK(read[i] == raw[i]);
        else
            FUZZ_CHECK(CodePoints(read[i]) == raw[i].size());
    }

    // The history: the lines in reverse order, as many as the list holds, without the lines too
    // long to be an address; an empty file is "input past end of file".
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < read.size() && expected.size() < kHistoryCapacity; ++i)
        if (raw[i].size() <= kLongestLine) expected.push_back(read[i]);
    std::vector<std::string> history;
    int error = 0;
    try {
        history = ReadHistory(folder.Path());
    } catch (const FileError& e) {
        error = e.Number();
    }
    if (read.empty()) {
        FUZZ_CHECK(error == kInputPastEndOfFile);
    } else {
        FUZZ_CHECK(error == 0);
        FUZZ_CHECK(std::equal(history.begin(), history.end(), expected.rbegin(), expected.rend()));
        // Written back and read again, the history is the same list (an empty list is an
        // empty file, which reads as "input past end of file").
        WriteHistory(folder.Path(), history);
        if (!history.empty()) {
            std::vector<std::string> again = ReadHistory(folder.Path());
            std::reverse(again.begin(), again.end());
            FUZZ_CHECK(again == history || std::any_of(history.begin(), history.end(), [](const std::string& h) {
                           return h.size() > kLongestLine;  // grown past the bound by its decoding
                       }));
        }
    }

    // Moja.ini: the lines present, in order (a line too long to be a setting as empty), and an
    // error exactly when fewer than three.
    const MojaLines moja = ReadMoja(folder.Path());
    auto setting = [&](std::size_t i) { return raw[i].size() <= kLongestLine ? read[i] : std::string(); };
    FUZZ_CHECK(moja.error.has_value() == (read.size() < 3));
    if (read.size() >= 1) FUZZ_CHECK(moja.myPage == setting(0));
    if (read.size() >= 2) FUZZ_CHECK(moja.clockMode == setting(1));
    if (read.size() >= 3) FUZZ_CHECK(moja.downloader == setting(2));
    if (moja.clockMode) MojaSelectsDate(*moja.clockMode);
    if (moja.downloader) MojaSelectsDownloader(*moja.downloader);
    return 0;
}
