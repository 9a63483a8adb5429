#pragma once
// Where the download manager proposes to save: the user's download folder, and the name
// proposed for an address.
#include <string>
#include <string_view>

namespace orvalis::download_manager {

// The user's download folder (the desktop's XDG download folder, else the home folder) with
// a trailing "/".
std::string DownloadFolder();

// The file name an address proposes: its path's last segment without the query and the
// fragment, percent-decoded (RFC 3986 section 2.1). It is never a path: a decoded "/" or NUL
// becomes "_", and a segment that is empty, "." or ".." (an address that names a folder)
// proposes "index.html". A segment that does not decode to UTF-8 stays as written. "" when the
// text holds no "/" at all.
std::string ProposedName(std::string_view url);

// The proposal for an address: the folder followed by ProposedName (the folder alone when the
// text holds no "/").
std::string ProposedFilename(std::string_view folder, std::string_view url);

// Where a name typed into "Save in" is written: a relative name inside `folder` (the download
// folder, never the program's working folder); an absolute one as it stands.
std::string SaveInPath(std::string_view folder, std::string_view typed);

}  // namespace orvalis::download_manager
