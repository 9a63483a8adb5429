#pragma once
// Broken disks for fault-injection tests, made with the real kernel and never mocked.
//
// FullFolder: a folder that runs out of room. As root (and where mounting is allowed) it is a
// small tmpfs of its own, which gives ENOSPC exactly as a full disk does; otherwise the
// process's file size limit (RLIMIT_FSIZE, with SIGXFSZ ignored) makes a write that grows a
// file past the limit fail with EFBIG.
//
// ReadOnlyAccess: a folder without write permission. Root passes every permission check, so
// as root the calling thread drops its file-system identity to "nobody" (setfsuid) while the
// guard lives; the kernel then refuses writes to the folder as it would for a user.
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/temp_folder.h"

namespace orvalis::testing {

class FullFolder {
public:
    // `room`: about how many bytes fit before the folder is full (a whole number of pages on
    // tmpfs). Call Fill() to use up what is left after writing the files a test needs.
    explicit FullFolder(std::size_t room) {
        if (::geteuid() == 0 && ::mount("tmpfs", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                         ("size=" + std::to_string(room)).c_str()) == 0) {
            mounted_ = true;
            return;
        }
        limit_ = room;
    }
    ~FullFolder() {
        EndLimit();
        if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    const TempFolder& Folder() const { return folder_; }
    const std::string& Path() const { return folder_.Path(); }
    bool OnTmpfs() const { return mounted_; }
    const char* How() const { return mounted_ ? "a full tmpfs" : "a file size limit"; }

    // Uses up the room: on tmpfs a filler file takes every free page; otherwise the size limit
    // starts here and stays until EndLimit() or the end of the object.
    void Fill() {
        if (mounted_) {
            std::FILE* f = std::fopen(folder_.File(".filler").c_str(), "wb");
            if (!f) return;
            const std::string block(4096, 'x');
            while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
            }
            std::fclose(f);
            // Whatever partial page is left goes too.
            f = std::fopen(folder_.File(".filler2").c_str(), "wb");
            if (f) {
                while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
                }
                std::fclose(f);
            }
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit limited = saved_;
        limited.rlim_cur = 0;  // no file may grow at all
        ::signal(SIGXFSZ, SIG_IGN);
        limiting_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        (void)limit_;
    }
    void EndLimit() {
        if (limiting_) ::setrlimit(RLIMIT_FSIZE, &saved_);
        limiting_ = false;
    }

private:
    TempFolder folder_;
    bool mounted_ = false;
    std::size_t limit_ = 0;
    bool limiting_ = false;
    struct rlimit saved_ {};
};

class ReadOnlyAccess {
public:
    explicit ReadOnlyAccess(const std::string& folder) : folder_(folder) {
        ::chmod(folder_.c_str(), 0555);
        if (::geteuid() == 0) {
            previous_ = ::setfsuid(65534);
            dropped_ = true;
        }
    }
    ~ReadOnlyAccess() {
        if (dropped_) ::setfsuid(static_cast<uid_t>(previous_));
        ::chmod(folder_.c_str(), 0700);
    }
    ReadOnlyAccess(const ReadOnlyAccess&) = delete;
    ReadOnlyAccess& operator=(const ReadOnlyAccess&) = delete;

private:
    std::string folder_;
    int previous_ = 0;
    bool dropped_ = false;
};

}  // namespace orvalis::testing
