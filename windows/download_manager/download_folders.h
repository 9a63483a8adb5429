#pragma once
// The folders downloads went to besides the download folder ("Save in" pointed elsewhere, or
// the folder chooser), remembered in Downloads.ini in the settings folder, one a line, the
// latest first, so that the unfinished downloads in them are listed at the next start too.
#include <string>
#include <vector>

namespace orvalis::download_manager {

inline constexpr char kDownloadFoldersFile[] = "Downloads.ini";
inline constexpr std::size_t kRememberedFolders = 16;

// The download folder, then the remembered folders (each with its trailing "/"), each once.
std::vector<std::string> FoldersOfDownloads(const std::string& settingsFolder);

// Remembers the folder of `file` (nothing for the download folder itself). A file that cannot
// be written loses only this convenience: the download goes on all the same.
void RememberFolderOf(const std::string& settingsFolder, const std::string& file);

// Whether any of those folders holds an unfinished download.
bool AnyUnfinishedDownloads(const std::string& settingsFolder);

}  // namespace orvalis::download_manager
