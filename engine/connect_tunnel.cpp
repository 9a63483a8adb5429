#include "engine/connect_tunnel.h"

#include "engine/http_request.h"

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
    std::size_t end = std::string::npos;
    std::size_t endLength = 0;
    const std::size_t from = before >= 3 ? before - 3 : 0;
    for (std::size_t i = from; i < header_.size(); ++i) {
        if (header_.compare(i, 4, "\r\n\r\n") == 0) {
            end = i;
            endLength = 4;
            break;
        }
        if (header_.compare(i, 2, "\n\n") == 0) {
            end = i;
            endLength = 2;
            break;
        }
        if (header_.compare(i, 3, "\n\r\n") == 0) {
            end = i;
            endLength = 3;
            break;
        }
    }
    if (end == std::string::npos) {
        verdict_ = header_.size() > kMaxHeader ? Verdict::Malformed : Verdict::NeedMore;
        return verdict_;
    }
    std::size_t lineEnd = header_.find('\n');
    statusLine_ = header_.substr(0, lineEnd);
    if (!statusLine_.empty() && statusLine_.back() == '\r') statusLine_.pop_back();
    const bool bytesBehind = end + endLength < header_.size();
    // "HTTP/1.x" SP three digits, the reason phrase optional (RFC 9112 section 4).
    statusCode_ = 0;
    const std::size_t blank = statusLine_.find(' ');
    if (statusLine_.compare(0, 5, "HTTP/") == 0 && blank != std::string::npos && statusLine_.size() >= blank + 4) {
        int32_t code = 0;
        bool digits = true;
        for (std::size_t i = blank + 1; i < blank + 4; ++i) {
            const char c = statusLine_[i];
            digits = digits && c >= '0' && c <= '9';
            code = code * 10 + (c - '0');
        }
        const bool ends = statusLine_.size() == blank + 4 || statusLine_[blank + 4] == ' ';
        if (digits && ends) statusCode_ = code;
    }
    verdict_ = (statusCode_ >= 200 && statusCode_ <= 299) ? (bytesBehind ? Verdict::Malformed : Verdict::Granted)
                                                          : Verdict::Refused;
    return verdict_;
}

}  // namespace orvalis::engine
