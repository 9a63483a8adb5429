#pragma once
// An exclusive lock of a settings folder, held while one instance of the program reads a
// settings file, merges its own changes in and writes the result, so that another instance's
// read-merge-write cannot fall in between and be lost.
#include <string>

namespace orvalis::settings {

class FolderLock {
public:
    // Waits for the lock at most `waitMs`. A folder that cannot be locked (it is missing, or
    // the file system has no locks) leaves this object without it, and the write goes on (it
    // still replaces the file whole); a holder that keeps it longer leaves it without it and
    // TimedOut(): a window must not stop because another program hangs.
    explicit FolderLock(const std::string& folder, int waitMs = 10000);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return held_; }
    bool TimedOut() const { return timedOut_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool timedOut_ = false;
};

}  // namespace orvalis::settings
