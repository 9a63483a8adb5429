#pragma once
#include <string>

namespace orvalis::web {

// Whether `uri` is an http(s) address on a port the web engine never connects to (the "bad
// ports" of the Fetch standard, which WebKit applies: mail, shell, printing and other services
// a page must not be able to talk to). The engine refuses such a load without a load failure.
bool IsRestrictedPort(const std::string& uri);

}  // namespace orvalis::web
