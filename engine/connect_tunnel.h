#pragma once
// The tunnel an HTTP proxy opens for an https download (RFC 9110 section 9.3.6): the CONNECT
// request in its HTTP/1.0 form, and the reader of the proxy's answer. Pure: bytes in, a
// verdict out; the connection moves the bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvalis::engine {

// "CONNECT host:port HTTP/1.0", the Host and User-Agent lines, the proxy's login when a user
// name is given (Proxy-Authorization, RFC 7235 section 4.4) and the blank line, each line
// ended by CR LF.
std::string BuildConnectRequest(std::string_view host, int32_t port, const std::string& proxyUser = "",
                                const std::string& proxyPass = "");

class ConnectReplyReader {
public:
    enum class Verdict {
        NeedMore,  // the header is not complete yet
        Granted,   // a 2xx status: the tunnel is open and the next byte belongs to the origin
        Refused,   // any other status (or a line that is no status line): StatusLine() says it;
                   // an error page behind it is not read
        Malformed, // no header end within the limit, or bytes behind the header before any
                   // were asked for (the origin speaks only after the client's first message)
    };

    // The answer's header is collected up to this size.
    static constexpr std::size_t kMaxHeader = 16 * 1024;

    Verdict Feed(std::string_view bytes);
    // The status line as the proxy sent it, without its line end; "" until the header is read.
    const std::string& StatusLine() const { return statusLine_; }
    int32_t StatusCode() const { return statusCode_; }

private:
    std::string header_;
    std::string statusLine_;
    int32_t statusCode_ = 0;
    Verdict verdict_ = Verdict::NeedMore;
};

}  // namespace orvalis::engine
