/*
 * Keeps a short list of folders that downloads were saved to, newest first, in a file of the
 * settings folder, so that unfinished downloads can be looked for there as well as in the user's
 * download folder. The list is read afresh at each call and not held in memory between calls. A
 * settings::FileError stays inside: reading makes do with the lines it got, and a failed write
 * goes unreported.
 */
#include "windows/download_manager/download_folders.h"

#include <algorithm>

#include "windows/download_manager/download_folder.h"
#include "windows/download_manager/unfinished_downloads.h"
#include "core/settings/file_error.h"
#include "core/settings/line_file.h"

namespace orvalis::download_manager {

namespace {

std::string FileOf(const std::string& settingsFolder) { return settingsFolder + "/" + kDownloadFoldersFile; }

std::vector<std::string> Remembered(const std::string& settingsFolder) {
    std::vector<std::string> folders;
    try {
        settings::LineFileReader reader(FileOf(settingsFolder));
        while (folders.size() < kRememberedFolders && !reader.AtEnd()) {
            const std::string line = reader.ReadSetting();
            // Only an absolute folder with its closing slash counts, the form RememberFolderOf
            // stores; other lines are skipped and use up no place.
            if (!line.empty() && line.front() == '/' && line.back() == '/') folders.push_back(line);
        }
    } catch (const settings::FileError&) {
        // No file yet, or one cut short: what was read is the list.
    }
    return folders;
}

}  // namespace

std::vector<std::string> FoldersOfDownloads(const std::string& settingsFolder) {
    std::vector<std::string> folders{DownloadFolder()};
    for (const std::string& folder : Remembered(settingsFolder))
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    return folders;
}

void RememberFolderOf(const std::string& settingsFolder, const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    const std::string folder = file.substr(0, slash + 1);
    // FoldersOfDownloads puts this folder first anyway, so storing it would only take a place from
    // another.
    if (folder == DownloadFolder()) return;
    std::vector<std::string> folders = Remembered(settingsFolder);
    if (!folders.empty() && folders.front() == folder) return;
    // Taken out before it goes in front, so a known folder moves up and is not listed twice: b
    // into a, b, c gives b, a, c.
    folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
    folders.insert(folders.begin(), folder);
    if (folders.size() > kRememberedFolders) folders.resize(kRememberedFolders);
    try {
        settings::WriteLineFile(FileOf(settingsFolder), folders);
    } catch (const settings::FileError&) {
    }
}

bool AnyUnfinishedDownloads(const std::string& settingsFolder) {
    for (const std::string& folder : FoldersOfDownloads(settingsFolder))
        if (HoldsUnfinishedDownloads(folder)) return true;
    return false;
}

}  // namespace orvalis::download_manager
