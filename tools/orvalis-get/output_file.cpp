/*
 * Builds hidden sibling names for a target path and checks with lstat what already stands there,
 * so a symbolic link is seen as itself, even when it dangles.
 */
#include "tools/orvalis-get/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvalis::engine::tools {

namespace {

// `file` with ".", its name and `suffix`, in the folder of `file`.
std::string Beside(const std::string& file, const char* suffix) {
    const std::size_t slash = file.rfind('/');
    // "a/b.txt" becomes "a/.b.txt" plus the suffix; without a slash the name starts at 0.
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return file.substr(0, nameAt) + "." + file.substr(nameAt) + suffix;
}

mode_t NewFileMode() {
    // The mask can only be read by setting it, so it is put back at once; 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string PartFile(const std::string& file) { return Beside(file, ".orvalis-part"); }

FILE* OpenBeside(const std::string& file, const struct stat* old, std::string& path) {
    std::string temp = Beside(file, ".orvalis-XXXXXX");
    // mkstemp replaces the Xs in place and creates the file for its owner alone, hence the fchmod.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return nullptr;
    ::fchmod(fd, old ? old->st_mode & 07777 : NewFileMode());
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        ::unlink(temp.c_str());
        return nullptr;
    }
    path = temp;
    return out;
}

bool NameTaken(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 || ::lstat(PartFile(name).c_str(), &st) == 0;
}

bool GoesThroughPart(std::string& file) {
    struct stat st {};
    // Only a missing name counts as a new file; other errors give false.
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode);
    char* real = ::realpath(file.c_str(), nullptr);
    struct stat target {};
    bool through = false;
    // A dangling link fails in realpath: `file` stays unchanged and the answer is false.
    if (real && ::stat(real, &target) == 0 && S_ISREG(target.st_mode)) {
        file = std::string(real);
        through = true;
    }
    std::free(real);
    return through;
}

}  // namespace orvalis::engine::tools
