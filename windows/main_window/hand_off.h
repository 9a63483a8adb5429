#pragma once
// The download hand-off's test of an address: the key taken from it and its match against the
// listed extensions.
#include <string>
#include <string_view>

#include "core/settings/settings_files.h"

namespace orvalis::main_window {

// The status panel after a hand-off that the open download manager could not take: it keeps
// the download it is running.
inline constexpr char kDownloadManagerBusyText[] = "Download manager busy: the new address was not taken";

// The text of a file name behind its last "."; "Nista" when the name holds no ".".
std::string FileExtension(std::string_view name);

// The first three characters (fewer if there are fewer) of the file name's extension: the text
// behind the last "." of the address path's last segment, percent-decoded; "Nista" when that
// segment holds no ".". The host name, the query and the fragment never count, so neither
// "http://example.com/" nor ".../links.html?search=holiday.movies" yields a file type.
std::string HandOffKey(std::string_view address);

// True when some slot, 0 to 25 in turn, equals the key without regard to case. Slots without a
// value hold "", so an address whose file name ends in "." matches while fewer than 26 are
// listed.
bool MatchesDownloadExtension(const std::string& key, const settings::DownloadExtensions& extensions);

}  // namespace orvalis::main_window
