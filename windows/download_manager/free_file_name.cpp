/*
 * Builds numbered variants of a file name and claims the first free one by creating it empty. A
 * claim that was never written to can be given back, which deletes the file.
 */
#include "windows/download_manager/free_file_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace orvalis::download_manager {

std::string NumberedName(const std::string& path, int n) {
    const std::size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    std::size_t dot = path.rfind('.');
    // A dot in a folder's name, or one that starts the file's name, begins no extension:
    // "/a.b/file" with 1 becomes "/a.b/file (1)".
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
}

bool IsExistingFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReserveFreeName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string candidate = NumberedName(path, n);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) ::close(fd);
        // Taken names are passed over; any other outcome ends the search on this name.
        if (fd >= 0 || errno != EEXIST || n == std::numeric_limits<int>::max()) return candidate;
    }
}

bool ReleaseUnusedReservation(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link under this name is left alone.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace orvalis::download_manager
