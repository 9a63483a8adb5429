/*
 * Accepts a URL only if ParseHttpUrl can split it and it holds no CR, LF or NUL.
 */
#include "downloader/fetchable_url.h"

#include "download/url_parse.h"

namespace orvalis::downloader {

bool IsFetchableUrl(std::string_view url) {
    return download::ParseHttpUrl(url).has_value() && !download::HoldsLineBreakOrNul(url);
}

}  // namespace orvalis::downloader
