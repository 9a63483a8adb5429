#pragma once
// Never replacing a file the user owns: when the chosen name is taken, the first free name
// "stem (1).ext", "stem (2).ext", ... in the same folder.
#include <string>

namespace orvalis::download_manager {

// "folder/stem.ext" with " (n)" put between stem and extension. The extension is what follows
// the last "." of the file's own name; a name that starts with its only "." (".profile") has
// none.
std::string NumberedName(const std::string& path, int n);

// True when `path` names an existing regular file (following links): the kind of file a
// download would cut and overwrite. Folders, devices and pipes are not.
bool IsExistingFile(const std::string& path);

// The first NumberedName(path, n), n = 1, 2, ..., that names nothing yet, created empty at
// once with O_EXCL so that no other program can take it between the choice and the
// download. When a name can be neither made nor found taken (an unwritable folder), that name
// is given all the same: the download's own open then fails on it, and reports why, while
// the file that exists stays as it is.
std::string ReserveFreeName(const std::string& path);

// Gives back a name ReserveFreeName made for a download that failed: the file goes while it is
// still the empty file the reservation made, so a failed download (a missing file, a refused
// connect) leaves nothing behind; a file that holds anything stays. True when it was removed.
bool ReleaseUnusedReservation(const std::string& path);

}  // namespace orvalis::download_manager
