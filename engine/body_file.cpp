#include "engine/body_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/download_file.h"

namespace orvalis::engine {

bool BodyFile::Open(bool useTempFile, std::string& filename) {
    error_ = 0;
    int file;
    bool made = false;
    std::string path;
    if (useTempFile) {
        file = CreateTemporaryDownloadFile(path);
        made = true;
    } else {
        path = filename;
        // What the file holds stays until a reply is there to replace it: a 200 empties it,
        // a 206 continues it, a refusal leaves it alone.
        file = OpenDownloadFile(path, /*keepContents=*/true, &made);
    }
    if (file < 0) {
        error_ = errno;
        return false;
    }
    Release();  // the file of a download still running, which ends now
    handle_ = file;
    path_ = path;
    keeping_.Opened(made);
    if (useTempFile) filename = std::move(path);
    return true;
}

void BodyFile::Release() {
    if (handle_ < 0) return;
    UndoWriteAhead();  // the file keeps exactly what was delivered
    checked_ = -1;
    // Unlinked while still locked, so no other opener can take the name in between.
    if (keeping_.RemoveOnRelease() && !path_.empty()) ::unlink(path_.c_str());
    CloseFile(handle_);
    path_.clear();
    keeping_ = {};
}

bool BodyFile::Regular() {
    if (handle_ < 0) return false;
    if (checked_ != handle_) {
        checked_ = handle_;
        regular_ = IsRegularFile(handle_);
    }
    return regular_;
}

bool BodyFile::StartOver() {
    // Nothing of an older, longer file stays behind.
    if (::lseek(handle_, 0, SEEK_SET) < 0 || !EmptyFile(handle_)) {
        error_ = errno;
        return false;
    }
    return true;
}

bool BodyFile::ContinueAt(int64_t offset) {
    // A file shorter than the offset has a gap the body cannot fill, and writing it anywhere
    // else would corrupt the file.
    if (FileSize(handle_) < offset || ::lseek(handle_, offset, SEEK_SET) < 0 || ::ftruncate(handle_, offset) != 0) {
        error_ = FileSize(handle_) < offset ? 0 : errno;  // 0: the file is short
        return false;
    }
    return true;
}

bool BodyFile::Write(const uint8_t* bytes, std::size_t length) {
    if (handle_ < 0) return true;
    const std::size_t written = std::min(length, ahead_);
    ahead_ -= written;
    if (length > written && !WriteAll(handle_, bytes + written, length - written)) {
        error_ = errno;
        return false;
    }
    return true;
}

void BodyFile::WriteAhead(const uint8_t* bytes, std::size_t length) {
    std::size_t written = 0;
    const bool whole = WriteAll(handle_, bytes, length, &written);
    ahead_ = written;
    // A file that took fewer bytes (a full disk) is cut back: the deliveries write packet by
    // packet again and meet the failure at the packet it belongs to.
    if (!whole) UndoWriteAhead();
}

void BodyFile::UndoWriteAhead() {
    if (ahead_ > 0 && handle_ >= 0) {
        const off_t end = ::lseek(handle_, -static_cast<off_t>(ahead_), SEEK_CUR);
        if (end >= 0 && ::ftruncate(handle_, end) != 0) error_ = errno;
    }
    ahead_ = 0;
}

}  // namespace orvalis::engine
