/*
 * Decides which part file a download writes and gives that part its final name at the end.
 * Choosing prefers a part the engine can continue, then the plain name, then numbered names. An
 * older partial file stored under the final name can first be moved, with its record, to the part
 * name, where the choice then looks for it.
 */
#include "windows/download_manager/part_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "engine/partial_download.h"
#include "windows/download_manager/free_file_name.h"

namespace orvalis::download_manager {

namespace {

// lstat counts a dangling link as taken too.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A part another download holds open (the engine locks the file it writes): not to be taken.
bool InUse(const std::string& path) {
    // A file that cannot be opened, a missing one or a link among them, counts as not in use.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // The shared lock is refused at once while another holder has an exclusive one; if it is
    // granted, closing the descriptor gives it up.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// A part this download may go on in.
bool Resumable(const std::string& part, const std::string& url) {
    return !InUse(part) && engine::FindResumePoint(part, url).has_value();
}

// rename(2) that fails with EEXIST rather than replace a file under the new name.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors lead to the fallback; others, such as EEXIST, go back to the caller in
    // errno.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without RENAME_NOREPLACE: link(2) refuses an existing name as well.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

std::string PartFileOf(const std::string& final) { return final + kPartSuffix; }

bool TakesPart(const std::string& final) {
    return !final.empty() && final.back() != '/' && !IsFolder(final);
}

PartChoice ChoosePartFile(const std::string& final, const std::string& url) {
    const std::string part = PartFileOf(final);
    // Tested before the final name, so a part that can be continued is used even when a file
    // already has that name.
    if (Resumable(part, url)) return {final, part, false, true};
    if (!Exists(final) && !Exists(part)) return {final, part, false, false};
    for (int n = 1;; ++n) {
        const std::string candidate = NumberedName(final, n);
        const std::string candidatePart = PartFileOf(candidate);
        if (Resumable(candidatePart, url)) return {candidate, candidatePart, false, true};
        // A taken final name is skipped, except at the last number, where going on would overflow
        // n.
        if (Exists(candidate) && n != std::numeric_limits<int>::max()) continue;
        const int fd = ::open(candidatePart.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // The third value tells the caller that the empty part was created here; the fourth,
            // that an existing part is continued.
            return {candidate, candidatePart, true, false};
        }
        // A part that exists but cannot be continued moves the search to the next number; another
        // error returns the name with nothing created.
        if (errno != EEXIST || n == std::numeric_limits<int>::max()) return {candidate, candidatePart, false, false};
    }
}

bool MoveOldPartial(const std::string& final, const std::string& url) {
    const std::string part = PartFileOf(final);
    if (!IsExistingFile(final) || Exists(part) || !engine::FindResumePoint(final, url)) return false;
    // The record names the file by its inode, which a rename keeps.
    if (RenameNoReplace(final, part) != 0) return false;
    // If the record cannot follow, the file takes its old name back, so that the two stay
    // together.
    if (::rename(engine::PartialRecordPath(final).c_str(), engine::PartialRecordPath(part).c_str()) != 0) {
        ::rename(part.c_str(), final.c_str());
        return false;
    }
    return true;
}

std::string GiveFinalName(const std::string& part, const std::string& final, bool replace) {
    if (replace) return ::rename(part.c_str(), final.c_str()) == 0 ? final : "";
    // Zero stands for the plain name: "a.zip" is tried first, then "a (1).zip". An empty result
    // means that no name was given.
    for (int n = 0;; ++n) {
        const std::string candidate = n == 0 ? final : NumberedName(final, n);
        if (RenameNoReplace(part, candidate) == 0) return candidate;
        if (errno != EEXIST || n == std::numeric_limits<int>::max()) return "";
    }
}

}  // namespace orvalis::download_manager
