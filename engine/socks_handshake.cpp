#include "engine/socks_handshake.h"

#include <arpa/inet.h>

#include <algorithm>
#include <utility>

namespace orvalis::engine {

namespace {

// SOCKS4 (no RFC; the protocol's own note) and RFC 1928 / RFC 1929 constants.
constexpr uint8_t kSocks4Version = 4;
constexpr uint8_t kSocks4Granted = 90;
constexpr std::size_t kSocks4ReplyLength = 8;

constexpr uint8_t kSocks5Version = 5;
constexpr uint8_t kCommandConnect = 1;     // RFC 1928 section 4; the same number in SOCKS4
constexpr uint8_t kMethodNone = 0;         // RFC 1928 section 3
constexpr uint8_t kMethodLogin = 2;        // RFC 1928 section 3, RFC 1929
constexpr uint8_t kMethodNoneAcceptable = 255;
constexpr std::size_t kMethodReplyLength = 2;

constexpr uint8_t kLoginVersion = 1;       // RFC 1929 section 2
constexpr std::size_t kLoginReplyLength = 2;

constexpr uint8_t kAddressIpv4 = 1;        // RFC 1928 section 5
constexpr uint8_t kAddressDomain = 3;
constexpr uint8_t kAddressIpv6 = 4;
constexpr uint8_t kReplySucceeded = 0;     // RFC 1928 section 6
// VER REP RSV ATYP and, for a domain name, its length byte: enough to know the whole length.
constexpr std::size_t kConnectReplyHead = 5;

constexpr std::size_t kFieldMax = 255;     // one length byte

void Append(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

void AppendPort(std::vector<uint8_t>& out, int32_t port) {
    out.push_back(static_cast<uint8_t>(port / 256));
    out.push_back(static_cast<uint8_t>(port % 256));
}

bool HasZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

HandshakeAction Waiting(std::size_t consumed) {
    HandshakeAction action;
    action.consumed = consumed;
    return action;
}

}  // namespace

SocksHandshake::SocksHandshake(const ProxySettings& proxy, std::string hostname, int32_t port,
                               Ipv4Resolver resolve)
    : proxy_(proxy), hostname_(std::move(hostname)), port_(port), resolve_(std::move(resolve)) {}

HandshakeAction SocksHandshake::Fail(int32_t code, std::size_t consumed) {
    state_ = State::Failed;
    failure_ = code;
    reply_.clear();
    HandshakeAction action;
    action.kind = HandshakeAction::Kind::Failed;
    action.failure = code;
    action.consumed = consumed;
    return action;
}

HandshakeAction SocksHandshake::Grant(std::size_t consumed) {
    state_ = State::Granted;
    reply_.clear();
    HandshakeAction action;
    action.kind = HandshakeAction::Kind::Granted;
    action.consumed = consumed;
    return action;
}

HandshakeAction SocksHandshake::Expect(State next, std::vector<uint8_t> message) {
    state_ = next;
    reply_.clear();
    HandshakeAction action;
    action.kind = HandshakeAction::Kind::Send;
    action.message = std::move(message);
    return action;
}

HandshakeAction SocksHandshake::Start() {
    if (state_ != State::NotStarted) {
        HandshakeAction again;
        again.kind = HandshakeAction::Kind::Failed;
        again.failure = kCannotSend;
        return again;
    }
    if (port_ < 1 || port_ > 65535) return Fail(kCannotSend);
    if (proxy_.ProxyType == 2) return StartSocks4();
    if (proxy_.ProxyType == 3) return StartSocks5();
    return Fail(kCannotSend);
}

HandshakeAction SocksHandshake::StartSocks4() {
    if (HasZeroByte(proxy_.ProxyUsername)) return Fail(kCannotSend);
    std::vector<uint8_t> request{kSocks4Version, kCommandConnect};
    AppendPort(request, port_);
    // A numeric IPv4 host needs no resolving: it goes in the plain SOCKS4 request, which every
    // SOCKS4 server reads; the 4a form is for names only.
    in_addr numeric{};
    const bool remote = proxy_.ProxyUseRemoteDNS && ::inet_pton(AF_INET, hostname_.c_str(), &numeric) != 1;
    if (remote) {
        // SOCKS4a: the address 0.0.0.1 tells the proxy that the host name follows the user id.
        if (hostname_.empty() || HasZeroByte(hostname_)) return Fail(kCannotSend);
        request.insert(request.end(), {0, 0, 0, 1});
    } else if (proxy_.ProxyUseRemoteDNS) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&numeric.s_addr);  // network order
        request.insert(request.end(), bytes, bytes + 4);
    } else {
        const std::optional<Ipv4Address> address = resolve_(hostname_);
        if (!address) return Fail(kRequestRefused);
        request.insert(request.end(), address->begin(), address->end());
    }
    Append(request, proxy_.ProxyUsername);
    request.push_back(0);
    if (remote) {
        Append(request, hostname_);
        request.push_back(0);
    }
    return Expect(State::AwaitingSocks4Reply, std::move(request));
}

HandshakeAction SocksHandshake::StartSocks5() {
    // The proxy may pick user/password even when it was not offered first, so both fields must
    // fit their length bytes before anything goes out.
    if (proxy_.ProxyUsername.size() > kFieldMax || proxy_.ProxyPassword.size() > kFieldMax)
        return Fail(kCannotSend);
    if (proxy_.ProxyAuthentication < 0 || proxy_.ProxyAuthentication > 255) return Fail(kCannotSend);
    if (proxy_.ProxyUseRemoteDNS) {
        if (hostname_.empty() || hostname_.size() > kFieldMax) return Fail(kCannotSend);
    } else {
        const std::optional<Ipv4Address> address = resolve_(hostname_);
        if (!address) return Fail(kRequestRefused);
        address_ = *address;
    }
    // RFC 1928 section 3: the offered method first, "no authentication" as the fallback.
    std::vector<uint8_t> greeting{kSocks5Version};
    if (proxy_.ProxyAuthentication == kMethodNone) {
        greeting.insert(greeting.end(), {1, kMethodNone});
    } else {
        greeting.insert(greeting.end(), {2, static_cast<uint8_t>(proxy_.ProxyAuthentication), kMethodNone});
    }
    return Expect(State::AwaitingMethodChoice, std::move(greeting));
}

std::vector<uint8_t> SocksHandshake::LoginMessage() const {
    // RFC 1929 section 2: VER ULEN UNAME PLEN PASSWD.
    std::vector<uint8_t> message{kLoginVersion, static_cast<uint8_t>(proxy_.ProxyUsername.size())};
    Append(message, proxy_.ProxyUsername);
    message.push_back(static_cast<uint8_t>(proxy_.ProxyPassword.size()));
    Append(message, proxy_.ProxyPassword);
    return message;
}

std::vector<uint8_t> SocksHandshake::Socks5ConnectRequest() const {
    // RFC 1928 section 4: VER CMD RSV ATYP DST.ADDR DST.PORT.
    std::vector<uint8_t> request{kSocks5Version, kCommandConnect, 0};
    if (proxy_.ProxyUseRemoteDNS) {
        request.push_back(kAddressDomain);
        request.push_back(static_cast<uint8_t>(hostname_.size()));
        Append(request, hostname_);
    } else {
        request.push_back(kAddressIpv4);
        request.insert(request.end(), address_.begin(), address_.end());
    }
    AppendPort(request, port_);
    return request;
}

std::size_t SocksHandshake::ConnectReplyLength() const {
    // RFC 1928 section 6: VER REP RSV ATYP BND.ADDR BND.PORT, BND.ADDR sized by ATYP.
    if (reply_.size() < 4) return 0;
    switch (reply_[3]) {
        case kAddressIpv4: return 4 + 4 + 2;
        case kAddressIpv6: return 4 + 16 + 2;
        case kAddressDomain: return reply_.size() < kConnectReplyHead ? 0 : 4 + 1 + reply_[4] + 2;
        default: return 0;
    }
}

std::size_t SocksHandshake::BytesWanted() const {
    switch (state_) {
        case State::AwaitingSocks4Reply: return kSocks4ReplyLength - reply_.size();
        case State::AwaitingMethodChoice: return kMethodReplyLength - reply_.size();
        case State::AwaitingLoginStatus: return kLoginReplyLength - reply_.size();
        case State::AwaitingConnectReply: {
            const std::size_t whole = ConnectReplyLength();
            // Until the address type is known, read no further than the shortest reply's head.
            return whole != 0 ? whole - reply_.size() : kConnectReplyHead - reply_.size();
        }
        case State::NotStarted:
        case State::Granted:
        case State::Failed: return 0;
    }
    return 0;
}

HandshakeAction SocksHandshake::OnReply(std::span<const uint8_t> bytes) {
    const std::size_t take = std::min(bytes.size(), BytesWanted());
    if (take == 0) return HandshakeAction{};
    reply_.insert(reply_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    switch (state_) {
        case State::AwaitingSocks4Reply: return JudgeSocks4Reply(take);
        case State::AwaitingMethodChoice: return JudgeMethodChoice(take);
        case State::AwaitingLoginStatus: return JudgeLoginStatus(take);
        case State::AwaitingConnectReply: return JudgeConnectReply(take);
        case State::NotStarted:
        case State::Granted:
        case State::Failed: break;
    }
    return HandshakeAction{};
}

HandshakeAction SocksHandshake::JudgeSocks4Reply(std::size_t consumed) {
    // VN CD DSTPORT DSTIP: CD 90 is "request granted"; 91 to 93 are refusals.
    if (reply_.size() >= 2 && reply_[1] != kSocks4Granted) return Fail(kRequestRefused, consumed);
    if (reply_.size() < kSocks4ReplyLength) return Waiting(consumed);
    return Grant(consumed);
}

HandshakeAction SocksHandshake::JudgeMethodChoice(std::size_t consumed) {
    if (reply_.size() < kMethodReplyLength) return Waiting(consumed);
    ++socks5Step_;
    const uint8_t method = reply_[1];
    HandshakeAction next;
    if (method == kMethodNone) {
        chosenMethod_ = method;
        next = Expect(State::AwaitingConnectReply, Socks5ConnectRequest());
    } else if (method == kMethodLogin) {
        chosenMethod_ = method;
        next = Expect(State::AwaitingLoginStatus, LoginMessage());
    } else if (method == kMethodNoneAcceptable) {
        return Fail(kMethodRefused, consumed);
    } else {
        // GSSAPI or a private method: it needs a sub-negotiation this connection cannot speak,
        // and waiting for the proxy would hang the download.
        return Fail(kMethodRefused, consumed);
    }
    next.consumed = consumed;
    return next;
}

HandshakeAction SocksHandshake::JudgeLoginStatus(std::size_t consumed) {
    if (reply_.size() < kLoginReplyLength) return Waiting(consumed);
    ++socks5Step_;
    // RFC 1929 section 2: STATUS 0 is success, anything else a failure.
    if (reply_[1] != 0) return Fail(kLoginRefused, consumed);
    HandshakeAction next = Expect(State::AwaitingConnectReply, Socks5ConnectRequest());
    next.consumed = consumed;
    return next;
}

HandshakeAction SocksHandshake::JudgeConnectReply(std::size_t consumed) {
    if (reply_.size() >= 2 && reply_[1] != kReplySucceeded) {
        ++socks5Step_;
        return Fail(kRequestRefused, consumed);
    }
    if (reply_.size() >= 4 && reply_[3] != kAddressIpv4 && reply_[3] != kAddressDomain &&
        reply_[3] != kAddressIpv6) {
        // An unknown address type hides where the reply ends, and with it where the HTTP reply
        // begins; nothing behind it can be trusted.
        ++socks5Step_;
        return Fail(kRequestRefused, consumed);
    }
    const std::size_t whole = ConnectReplyLength();
    if (whole == 0 || reply_.size() < whole) return Waiting(consumed);
    ++socks5Step_;
    return Grant(consumed);
}

}  // namespace orvalis::engine
