#include "core/settings/settings_files.h"

#include <algorithm>

#include "core/numeric_value.h"
#include "core/program_folder.h"
#include "core/settings/line_file.h"

namespace orvalis::settings {

using core::InFolder;

void LoadExtensions(const std::string& folder, DownloadExtensions& downloadExtensions) {
    LineFileReader file(InFolder(folder, kExtensionsFile));
    int slot = 0;
    do {
        std::string value = file.ReadValue();
        if (slot >= kExtensionSlots) throw FileError::FromNumber(kSubscriptOutOfRange);
        downloadExtensions[static_cast<std::size_t>(slot)] = std::move(value);
        ++slot;
    } while (!file.AtEnd());
}

std::vector<std::string> ReadHistory(const std::string& folder) {
    LineFileReader file(InFolder(folder, kHistoryFile));
    std::vector<std::string> lines;
    do {
        if (auto line = file.ReadLine(kLongestLine)) lines.push_back(std::move(*line));
    } while (lines.size() < kHistoryCapacity && !file.AtEnd());
    // Inserting each line at the top is the same as reversing the file's order.
    std::reverse(lines.begin(), lines.end());
    return lines;
}

void WriteHistory(const std::string& folder, const std::vector<std::string>& list) {
    WriteLineFile(InFolder(folder, kHistoryFile), list);
}

MojaLines ReadMoja(const std::string& folder) {
    MojaLines lines;
    try {
        LineFileReader file(InFolder(folder, kMojaFile));
        // An over-long line is there but holds nothing usable: it reads as empty, and so is
        // not carried into the window or written back.
        lines.myPage = file.ReadSetting();
        lines.clockMode = file.ReadSetting();
        lines.downloader = file.ReadSetting();
    } catch (const FileError& e) {
        lines.error = e;
    }
    return lines;
}

bool MojaSelectsDate(const std::string& clockMode) { return clockMode == "False"; }

bool MojaSelectsDownloader(const std::string& downloader) {
    return core::NumericValue(downloader) == 1.0;
}

std::string ReadMyPage(const std::string& folder) {
    LineFileReader file(InFolder(folder, kMojaFile));
    return file.ReadSetting();
}

void WriteMoja(const std::string& folder, const std::string& myPage, bool showTime, int downloader) {
    WriteLineFile(InFolder(folder, kMojaFile),
                  {myPage, showTime ? "True" : "False", " " + std::to_string(downloader) + " "});
}

}  // namespace orvalis::settings
