#pragma once
// The reply reader's settings as the reply fuzz targets take them from the first input byte;
// the seed corpora are written for this layout.
#include <cstdint>

#include "engine/reply_reader.h"

namespace orvalis::fuzz {

inline engine::ReplyRules ReplyRulesFrom(uint8_t setup) {
    engine::ReplyRules rules;
    rules.useResume = (setup & 1) != 0;
    rules.resumeFrom = (setup & 2) ? 1000 : 0;
    rules.autoRedirect = (setup & 4) != 0;
    rules.url = (setup & 8) ? "http://host:8080/dir/a.zip?q" : "http://host/a.zip";
    if (setup & 16) rules.previousLocation = "http://earlier/x";
    return rules;
}

}  // namespace orvalis::fuzz
