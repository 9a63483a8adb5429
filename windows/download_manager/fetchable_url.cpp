/*
 * Accepts an address only if the engine's parser reads it and it holds no line break or NUL.
 */
#include "windows/download_manager/fetchable_url.h"

#include "engine/url_parse.h"

namespace orvalis::download_manager {

bool IsFetchableUrl(std::string_view url) {
    return engine::ParseHttpUrl(url).has_value() && !engine::HoldsLineBreakOrNul(url);
}

}  // namespace orvalis::download_manager
