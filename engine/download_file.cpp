#include "engine/download_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace orvalis::engine {

std::string TemporaryFolder() {
    const char* folder = g_get_tmp_dir();
    if (!folder || !*folder) return "";
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path;
}

char RandomCharacter() {
    // The kernel's generator, not one seeded from the clock: names made in the same tick
    // would repeat, and names guessable from the time invite a planted file.
    static thread_local std::random_device device;
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    if (static_cast<int>(draw(device) * 3) != 0) {
        char letter = static_cast<char>('A' + static_cast<int>(draw(device) * 26));
        if (static_cast<int>(draw(device) * 2) == 0) letter = static_cast<char>(letter - 'A' + 'a');
        return letter;
    }
    return static_cast<char>('0' + static_cast<int>(draw(device) * 10));
}

std::string MakeTempFilename() {
    const std::string folder = TemporaryFolder();
    if (folder.empty()) return "";
    for (;;) {
        std::string name = folder;
        for (int i = 0; i < 8; ++i) name += RandomCharacter();
        name += ".tmp";
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0) return name;
    }
}

namespace {
int LockOrClose(int fd) {
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

int OpenDownloadFile(const std::string& path, bool keepContents, bool* created) {
    if (created) *created = false;
    if (path.empty()) return -1;
    // Made new when absent, so the caller knows a file it may remove again is its own.
    int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool made = raw >= 0;
    if (!made && errno == EEXIST) raw = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    int fd = LockOrClose(raw);
    if (fd < 0) {
        if (made) ::unlink(path.c_str());
        return -1;
    }
    if (created) *created = made;
    if (!keepContents && !EmptyFile(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int CreateTemporaryDownloadFile(std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = MakeTempFilename();
        if (name.empty()) return -1;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // someone took the name in between: another one
            return -1;
        }
        fd = LockOrClose(fd);
        if (fd < 0) return -1;
        path = std::move(name);
        return fd;
    }
    return -1;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t length, std::size_t* written) {
    std::size_t total = 0;
    if (written) *written = 0;
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
        total += static_cast<std::size_t>(n);
        if (written) *written = total;
    }
    return true;
}

bool EmptyFile(int fd) {
    if (!IsRegularFile(fd) || FileSize(fd) == 0) return true;
    // Only a file that holds something is cut: cutting an empty one costs nothing here but
    // makes some file systems flush the whole download when the file is closed.
    return ::ftruncate(fd, 0) == 0;
}

bool IsRegularFile(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int64_t FileSize(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

void CloseFile(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace orvalis::engine
