#pragma once
// Where the download manager proposes to save: the user's download folder, and the name
// proposed for an address.
#include <string>
#include <string_view>

namespace orvalis::downloader {

// The user's download folder (the desktop's XDG download folder, else the home folder) with
// a trailing "/".
std::string DownloadFolder();

// The proposal for an address: the folder followed by the text behind the address's last
// "/" (the folder alone when the address holds no "/" or ends with one).
std::string ProposedFilename(std::string_view folder, std::string_view url);

}  // namespace orvalis::downloader
