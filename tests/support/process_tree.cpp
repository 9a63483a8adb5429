/*
 * Answers questions about other processes by reading /proc afresh on each call, keeping no state
 * in between. Processes may vanish during a scan, so an unreadable entry yields an empty result or
 * is skipped instead of failing the caller.
 */
#include "support/process_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace orvalis::testing {

namespace fs = std::filesystem;

std::string ReadProcFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // A failed read discards what was gathered before it, so callers never parse a partial file.
    return n < 0 ? "" : text;
}

std::vector<pid_t> DescendantsNamed(pid_t pid, const std::string& name) {
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, std::string> comm;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string id = entry.path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = ReadProcFile((entry.path() / "stat").string());
        // "pid (name) state ppid ...": the name may hold blanks and parentheses itself.
        auto open = stat.find('('), close = stat.rfind(')');
        // The parent id starts four characters past the last parenthesis: in "12 (sh) S 7" the
        // state is at close + 2 and the 7 at close + 4.
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        if (stat[close + 2] == 'Z') continue;  // finished already
        pid_t p = static_cast<pid_t>(std::atoi(id.c_str()));
        comm[p] = stat.substr(open + 1, close - open - 1);
        parent[p] = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
    }
    std::vector<pid_t> found;
    for (const auto& [p, n] : comm) {
        // The wanted name is cut like the kernel's copy, so "xdg-desktop-portal" is compared as
        // "xdg-desktop-por".
        if (n != name.substr(0, 15)) continue;
        // Climbs from the parent, so `pid` itself is not reported; a parent missing from the scan
        // gives 0 and ends the climb.
        for (pid_t up = parent[p]; up > 1; up = parent.count(up) ? parent[up] : 0)
            if (up == pid) {
                found.push_back(p);
                break;
            }
    }
    return found;
}

std::string NamespaceOf(pid_t pid, const std::string& kind) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, ec).string();
}

bool SeenBy(pid_t pid, const std::string& path) {
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid) + "/root" + path).c_str(), &st) == 0;
}

}  // namespace orvalis::testing
