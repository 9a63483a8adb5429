#include "platform/settings_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/xdg_dirs.h"

namespace orvalis::platform {

std::string SettingsFolder(const std::string& programFolder) {
    // With the effective ids and privileges, as the writes themselves will be checked.
    if (::faccessat(AT_FDCWD, programFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return programFolder;
    std::string own = UserDataHome() + "/orvalis";
    if (!MakeFolders(own)) return programFolder;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, ec)) {
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".ini") continue;
        std::filesystem::path target = std::filesystem::path(own) / entry.path().filename();
        std::error_code copyError;
        if (!std::filesystem::exists(target, copyError))
            std::filesystem::copy_file(entry.path(), target, copyError);
        // Installed files are read-only; the user's copy is theirs to write.
        std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, copyError);
    }
    return own;
}

}  // namespace orvalis::platform
