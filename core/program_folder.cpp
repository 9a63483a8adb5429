/*
 * Finds the running executable's folder through the Linux link /proc/self/exe, falling back to the
 * current directory when that cannot be read.
 */
#include "core/program_folder.h"

#include <filesystem>
#include <system_error>

namespace orvalis::core {

std::string ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path().string();
    return exe.parent_path().string();
}

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace orvalis::core
