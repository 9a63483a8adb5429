#pragma once
// What a download may do to the file under its name, and what it leaves there when it ends.
// One rule for every owner of a file download (the download manager window, orvalis-get):
// a download never spoils what it did not make, and never leaves a server's error page under
// the name of the file that was asked for.
//
//   reply                        body into the file          file at the end
//   200, 206 (the resource)      yes                         kept
//   301/302 not followed         only into a file it made    kept (the owner asked for it)
//   refused (404, 500, ...)      never                       removed if the download made it,
//                                                            else untouched
//   no reply at all              -                           removed if the download made it
#include <cstdint>

namespace orvalis::engine {

// What a judged reply header says its body is.
enum class ReplyBody {
    Resource,  // 200 or 206: the resource, or the part of it that was asked for
    Moved,     // a 301 or 302 the owner chose not to follow: its body is what it asked for
    Refusal,   // any other status: an error page, never the resource
};

class FileKeeping {
public:
    // The file was opened for a new download; `created` when no file had its name before.
    void Opened(bool created) {
        created_ = created;
        holdsReply_ = false;
    }
    // A reply's header was judged: whether its body may be written into the file.
    bool TakeReply(ReplyBody body);
    // Whether the file must be removed when the download lets it go: it made the file, and
    // nothing the owner asked for went into it.
    bool RemoveOnRelease() const { return created_ && !holdsReply_; }
    bool Created() const { return created_; }

private:
    bool created_ = false;
    bool holdsReply_ = false;
};

}  // namespace orvalis::engine
