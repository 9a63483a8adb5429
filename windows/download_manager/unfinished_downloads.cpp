/*
 * Scans a folder for record files, works out which file each one describes and asks the engine
 * whether that file can be continued. Those that can are listed; a record without a resume point
 * is forgotten, so looking can change the folder.
 */
#include "windows/download_manager/unfinished_downloads.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "engine/partial_download.h"
#include "windows/download_manager/part_file.h"

namespace orvalis::download_manager {

namespace {

constexpr std::string_view kRecordEnd = ".orvalis-partial";

bool EndsWith(std::string_view text, std::string_view end) {
    // The length is tested first, since the subtraction would wrap around for a shorter text.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::vector<UnfinishedDownload> FindUnfinishedDownloads(const std::string& folder) {
    std::vector<UnfinishedDownload> found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    // A folder that cannot be opened looks the same as one with nothing unfinished.
    if (!dir) return found;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // ".NAME.orvalis-partial" beside NAME (engine/partial_download.h).
        if (name.size() <= kRecordEnd.size() + 1 || name.front() != '.' || !EndsWith(name, kRecordEnd)) continue;
        // ".a.zip.part.orvalis-partial" gives "a.zip.part"; the length test above leaves at least
        // one character for front().
        const std::string file(name.substr(1, name.size() - 1 - kRecordEnd.size()));
        if (file.front() == '.') continue;  // a hidden file's record: another program's part
        names.push_back(file);
    }
    // readdir promises no order, and records are forgotten only after the reading is done.
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
        const std::string path = folder + file;
        const auto record = engine::ReadPartialRecord(path);
        if (!record) continue;  // not a record of ours to judge
        const auto resume = engine::FindResumePoint(path, record->url);
        if (!resume) {
            engine::ForgetPartialDownload(path);
            continue;
        }
        const bool isPart = EndsWith(file, kPartSuffix) && file.size() > std::string_view(kPartSuffix).size();
        // "a.zip.part" is listed with the final name "a.zip"; without the suffix both names are
        // equal.
        const std::string final = isPart ? path.substr(0, path.size() - std::string_view(kPartSuffix).size()) : path;
        found.push_back({record->url, final, path, resume->from, resume->length});
    }
    return found;
}

bool HoldsUnfinishedDownloads(const std::string& folder) { return !FindUnfinishedDownloads(folder).empty(); }

}  // namespace orvalis::download_manager
