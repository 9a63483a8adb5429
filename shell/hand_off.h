#pragma once
// The download hand-off's test of an address: the key taken from it and its match against the
// listed extensions.
#include <string>
#include <string_view>

#include "platform/settings/settings_files.h"

namespace orvalis::shell {

// The first three characters (fewer if there are fewer) of the text behind the address's last
// ".", or of "Nista" when it holds no ".".
std::string HandOffKey(std::string_view address);

// True when some slot, 0 to 25 in turn, equals the key exactly (case counts). Slots without a
// value hold "", so an address that ends in "." matches while fewer than 26 are listed.
bool MatchesDownloadExtension(const std::string& key, const settings::DownloadExtensions& downloadExtensions);

}  // namespace orvalis::shell
