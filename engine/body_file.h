#pragma once
// The file a download with DownloadType 0 writes its body into (download_file.h): opening it
// for a download, placing the body of an accepted reply, writing, the write-ahead of a whole
// receive, and letting it go with what file_keeping.h says the download leaves behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_keeping.h"

namespace orvalis::engine {

class BodyFile {
public:
    BodyFile() = default;
    ~BodyFile() { Release(); }
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    // Opens the file of a new download: a new temporary file (its path into `filename`), or
    // `filename` with its contents kept until a reply is there to replace them. The file an
    // earlier download still held is let go first. False when it cannot be opened (Error()
    // says why); the earlier file is then kept as it is.
    bool Open(bool useTempFile, std::string& filename);
    // Closes the file; one this download made and never wrote a reply into is removed, so
    // neither a failed start nor a refused reply leaves anything behind.
    void Release();
    bool IsOpen() const { return handle_ >= 0; }

    // A reply's header was judged: whether its body may go into the file.
    bool TakeReply(ReplyBody body) { return keeping_.TakeReply(body); }
    // Where an accepted reply's body goes: the whole resource replaces the file; a part
    // continues it at `offset`, which a shorter file cannot take. False (Error() set) when the
    // file cannot be placed so.
    bool StartOver();
    bool ContinueAt(int64_t offset);
    // Only a regular file can be placed and cut back; a pipe or a device takes each delivery
    // as it comes.
    bool Regular();

    // Writes one delivery; the part of it already written ahead is not written again. False
    // (Error() set) when the file takes fewer bytes (a full disk).
    bool Write(const uint8_t* bytes, std::size_t length);
    // Writes bytes ahead of the deliveries that will hand them on, in one call.
    void WriteAhead(const uint8_t* bytes, std::size_t length);
    // Cuts off the file what was written ahead and no delivery has taken.
    void UndoWriteAhead();
    std::size_t Ahead() const { return ahead_; }

    // The system's error number of the last failure (0: none, or a file too short to continue).
    int Error() const { return error_; }
    void SetError(int error) { error_ = error; }

private:
    int handle_ = -1;
    std::string path_;  // what the file was opened under: the name it is removed by
    int error_ = 0;
    FileKeeping keeping_;
    std::size_t ahead_ = 0;
    int checked_ = -1;  // the handle last looked at for Regular()
    bool regular_ = false;
};

}  // namespace orvalis::engine
