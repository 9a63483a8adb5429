#include "core/xdg_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvalis::core {

namespace {

// A relative value is invalid by the XDG standard and must be ignored.
std::string BaseFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    return HomeFolder() + "/" + fallbackBelowHome;
}

}  // namespace

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string UserConfigHome() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserDataHome() { return BaseFolder("XDG_DATA_HOME", ".local/share"); }

bool MakeFolders(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::path p(path);
    if (p.has_parent_path() && p.parent_path() != p && !MakeFolders(p.parent_path().string())) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace orvalis::core
