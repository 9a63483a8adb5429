#include "core/settings_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/xdg_dirs.h"

namespace orvalis::core {

namespace fs = std::filesystem;

namespace {

// The default settings an installation names, or nothing when `programFolder` was not
// installed. A line that is not a plain file name (a path, "..") is no default of the folder.
bool InstalledDefaults(const std::string& programFolder, std::vector<std::string>& names) {
    std::ifstream list(fs::path(programFolder) / kInstalledDefaultsFile);
    if (!list) return false;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line == "." || line == ".." || line.find('/') != std::string::npos) continue;
        names.push_back(line);
    }
    return true;
}

// Copies `source` to `target` unless the user has a file of that name; the copy is the user's
// to write (installed files are read-only).
void CopyDefault(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return;
    if (!fs::exists(fs::symlink_status(target, ec))) fs::copy_file(source, target, ec);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

}  // namespace

std::string SettingsFolder(const std::string& programFolder) {
    std::vector<std::string> defaults;
    const bool installed = InstalledDefaults(programFolder, defaults);
    // With the effective ids and privileges, as the writes themselves will be checked.
    if (!installed && ::faccessat(AT_FDCWD, programFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return programFolder;
    const std::string own = UserDataHome() + "/orvalis";
    if (!MakeFolders(own)) return installed ? own : programFolder;
    if (installed) {
        for (const auto& name : defaults) CopyDefault(fs::path(programFolder) / name, fs::path(own) / name);
        return own;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(programFolder, ec))
        if (entry.path().extension() == ".ini") CopyDefault(entry.path(), fs::path(own) / entry.path().filename());
    return own;
}

}  // namespace orvalis::core
