#pragma once
#include <string>

namespace orvalis::web {

// The URI the web view loads for an address as users type it: a text with "://" or one of the
// schemes that have none ("about:", "data:", "file:", "mailto:", "javascript:") is taken as it
// is; an absolute file path becomes a file:// URI; anything else is a host name with an
// optional path, fetched over http. Empty stays empty (there is nothing to open).
std::string AddressToUri(const std::string& address);

}  // namespace orvalis::web
