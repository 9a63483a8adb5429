#include "engine/file_keeping.h"

namespace orvalis::engine {

bool FileKeeping::TakeReply(ReplyBody body) {
    switch (body) {
        case ReplyBody::Resource:
            holdsReply_ = true;
            return true;
        case ReplyBody::Moved:
            // Over a file that was there before, its bytes stay as they were.
            holdsReply_ = true;
            return created_;
        case ReplyBody::Refusal:
            break;
    }
    return false;
}

}  // namespace orvalis::engine
