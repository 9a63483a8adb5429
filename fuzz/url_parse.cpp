// The URL split of FetchURLString: whatever the text, a refused URL makes FetchURLString
// report failure 11 and change nothing, and an accepted one names a host and a port a
// request can carry. Accepted URLs are never fetched here: nothing connects.
#include <string>

#include "engine/data_connection.h"
#include "engine/url_parse.h"
#include "fuzz/fuzz_check.h"

using namespace orvalis::engine;

namespace {
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}
}  // namespace

ORVALIS_FUZZ_TARGET {
    const std::string url(orvalis::fuzz::AsText(data, size));
    const std::optional<HttpTarget> target = ParseHttpUrl(url);

    // The scheme and the host are read without regard to case.
    const std::optional<HttpTarget> upper = ParseHttpUrl(AsciiUpper(url));
    FUZZ_CHECK(target.has_value() == upper.has_value());

    if (target) {
        FUZZ_CHECK(upper->hostname == target->hostname && upper->port == target->port);
        FUZZ_CHECK(target->port >= 1 && target->port <= 65535);
        FUZZ_CHECK(!target->hostname.empty());
        FUZZ_CHECK(target->hostname.find_first_of("/:ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
        FUZZ_CHECK(!HoldsLineBreakOrNul(target->hostname) && !HoldsLineBreakOrNul(url));
        return 0;
    }

    static DataConnection* connection = [] {
        auto* c = new DataConnection();
        c->SetHostname("before");
        c->SetPort(1234);
        c->SetURL("http://before/");
        return c;
    }();
    int failures = 0, code = -1;
    connection->Events().DownloadFailed = [&](int32_t why, int32_t) {
        ++failures;
        code = why;
    };
    connection->FetchURLString(url);
    FUZZ_CHECK(failures == 1 && code == 11);
    FUZZ_CHECK(connection->Hostname() == "before" && connection->Port() == 1234 &&
               connection->URL() == "http://before/" && !connection->IsConnected());
    connection->Events().DownloadFailed = nullptr;
    return 0;
}
