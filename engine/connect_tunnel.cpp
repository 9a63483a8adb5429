#include "engine/connect_tunnel.h"

#include "engine/http_request.h"
#include "engine/reply_reader.h"

namespace orvalis::engine {

std::string BuildConnectRequest(std::string_view host, int32_t port, const std::string& proxyUser,
                                const std::string& proxyPass) {
    const std::string authority = std::string(host) + ":" + std::to_string(port);
    return "CONNECT " + authority + " HTTP/1.0\r\n" +
           "Host: " + authority + "\r\n" +
           "User-Agent: Tolvane Download Class\r\n" +
           ProxyAuthorizationLine(proxyUser, proxyPass) +
           "\r\n";
}

namespace {
// "HTTP/1.x" SP three digits, the reason phrase optional (RFC 9112 section 4): the code, or 0
// when the line is not a status line.
int32_t StatusCodeOfLine(const std::string& line) {
    const std::size_t blank = line.find(' ');
    if (line.compare(0, 5, "HTTP/") != 0 || blank == std::string::npos || line.size() < blank + 4) return 0;
    int32_t code = 0;
    for (std::size_t i = blank + 1; i < blank + 4; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9') return 0;
        code = code * 10 + (c - '0');
    }
    const bool ends = line.size() == blank + 4 || line[blank + 4] == ' ';
    return ends ? code : 0;
}
}  // namespace

ConnectReplyReader::Verdict ConnectReplyReader::Feed(std::string_view bytes) {
    if (verdict_ != Verdict::NeedMore) {
        // Nothing may follow a grant before the client has spoken through the tunnel; a
        // refusal may carry an error page, which is not read.
        if (verdict_ == Verdict::Granted && !bytes.empty()) verdict_ = Verdict::Malformed;
        return verdict_;
    }
    const std::size_t before = header_.size();
    header_.append(bytes);
    // Header lines may end in LF alone (RFC 9112 section 2.2).
    const std::size_t end = FindHeaderEnd(header_, before >= 2 ? before - 2 : 0);
    if (end == std::string::npos) {
        verdict_ = header_.size() > kMaxHeader ? Verdict::Malformed : Verdict::NeedMore;
        return verdict_;
    }
    statusLine_ = header_.substr(0, header_.find('\n'));
    if (!statusLine_.empty() && statusLine_.back() == '\r') statusLine_.pop_back();
    statusCode_ = StatusCodeOfLine(statusLine_);
    const bool bytesBehind = end < header_.size();
    verdict_ = (statusCode_ >= 200 && statusCode_ <= 299) ? (bytesBehind ? Verdict::Malformed : Verdict::Granted)
                                                          : Verdict::Refused;
    return verdict_;
}

}  // namespace orvalis::engine
