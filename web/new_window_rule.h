#pragma once
#include <string>

namespace orvalis::web {

// Whether a page at `pageUri` may have `targetUri` opened when it asks for a new window
// (window.open, a link with target="_blank"). There is one browser window, so the program loads
// the address itself, and that load must not give a page more than its own navigation has: a
// page from the network may open addresses on the network (http, https) and about:blank, never
// a local file or another local scheme; a local page (file://) may open what it names.
bool PageMayOpenWindow(const std::string& pageUri, const std::string& targetUri);

}  // namespace orvalis::web
