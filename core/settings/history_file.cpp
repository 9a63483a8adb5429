#include "core/settings/history_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/program_folder.h"
#include "core/settings/folder_lock.h"
#include "core/settings/settings_files.h"

namespace orvalis::settings {

namespace {

// The file's entries in file order (the order another instance wrote its list in); none when
// it is empty (another instance's "Delete all"). Nothing at all when there is no file to read
// (never written, removed by hand, or a folder in its place, which the write then reports):
// no address is then taken for deleted. A file that is there but cannot be read is an error:
// taking it for empty would take every address in it for deleted.
std::optional<std::vector<std::string>> OnDisk(const std::string& folder) {
    try {
        std::vector<std::string> entries = ReadHistory(folder);
        std::reverse(entries.begin(), entries.end());
        return entries;
    } catch (const FileError& e) {
        if (e.Number() == kInputPastEndOfFile) return std::vector<std::string>{};
        struct stat st {};
        if (::stat(core::InFolder(folder, kHistoryFile).c_str(), &st) != 0 ? errno == ENOENT : !S_ISREG(st.st_mode))
            return std::nullopt;
        throw;
    }
}

}  // namespace

std::vector<std::string> MergeHistory(const std::unordered_set<std::string>& seen, const std::vector<std::string>& mine,
                                      const std::vector<std::string>& onDisk) {
    const std::unordered_set<std::string> there(onDisk.begin(), onDisk.end());
    std::vector<std::string> merged;
    std::unordered_set<std::string> taken;
    for (const auto& entry : mine) {
        if (merged.size() >= kHistoryCapacity) break;
        if (seen.count(entry) && !there.count(entry)) continue;  // removed by another instance
        merged.push_back(entry);
        taken.insert(entry);
    }
    for (const auto& entry : onDisk) {
        if (merged.size() >= kHistoryCapacity) break;
        if (taken.insert(entry).second) merged.push_back(entry);
    }
    return merged;
}

std::vector<std::string> HistoryFile::Read() {
    seen_.clear();
    std::vector<std::string> list = ReadHistory(folder_);
    seen_.insert(list.begin(), list.end());
    return list;
}

std::vector<std::string> HistoryFile::Save(const std::vector<std::string>& mine) {
    FolderLock lock(folder_);
    // Another instance that holds the lock this long has hung: saving without it could lose
    // what that one saves meanwhile, so this save fails (the list keeps its addresses).
    if (lock.TimedOut()) throw FileError::FromErrno(ETIMEDOUT);
    const auto onDisk = OnDisk(folder_);
    std::vector<std::string> merged = onDisk ? MergeHistory(seen_, mine, *onDisk) : MergeHistory({}, mine, {});
    WriteHistory(folder_, merged);
    seen_ = std::unordered_set<std::string>(merged.begin(), merged.end());
    return merged;
}

void HistoryFile::Clear() {
    FolderLock lock(folder_);
    WriteHistory(folder_, {});
    seen_.clear();
}

}  // namespace orvalis::settings
