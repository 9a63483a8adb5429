#include "core/settings/file_error.h"

#include <cerrno>

namespace orvalis::settings {

FileError FileError::FromNumber(int number) {
    switch (number) {
        case kSubscriptOutOfRange: return {number, "Subscript out of range"};
        case kFileNotFound: return {number, "File not found"};
        case kDiskFull: return {number, "Disk full"};
        case kInputPastEndOfFile: return {number, "Input past end of file"};
        case kPermissionDenied: return {number, "Permission denied"};
        case kPathNotFound: return {number, "Path not found"};
        default: return {kPathFileAccessError, "Path/File access error"};
    }
}

FileError FileError::FromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: return FromNumber(kPathNotFound);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FromNumber(kDiskFull);  // a file size limit is a quota too
        case EACCES:
        case EPERM:
        case EROFS: return FromNumber(kPermissionDenied);
        default: return FromNumber(kPathFileAccessError);
    }
}

}  // namespace orvalis::settings
