// The SOCKS handshake fed any settings and any proxy replies, cut into any pieces: SOCKS4,
// SOCKS4a, SOCKS5 with and without remote resolution, login offered or not, through every
// step. The handshake never takes more than it asks for, never asks for more once it is
// granted or has failed, fails only with the proxy failure codes, and every message it sends
// is one the protocol allows at that step.
#include <optional>
#include <string>
#include <vector>

#include "engine/socks_handshake.h"
#include "fuzz/fuzz_check.h"

using namespace orvalis::engine;
using Kind = HandshakeAction::Kind;
using State = SocksHandshake::State;

ORVALIS_FUZZ_TARGET {
    orvalis::fuzz::InputReader in(data, size);
    ProxySettings proxy;
    const uint8_t setup = in.Byte();
    proxy.ProxyType = (setup & 3) == 3 ? static_cast<int32_t>(in.Byte()) - 128 : 2 + (setup & 1);
    proxy.ProxyUseRemoteDNS = (setup & 4) != 0;
    proxy.ProxyAuthentication = (setup & 8) ? 2 : (setup & 16) ? static_cast<int32_t>(in.Byte()) * 3 - 200 : 0;
    proxy.ProxyUsername = in.Text(300);
    proxy.ProxyPassword = in.Text(300);
    const std::string host = in.Text(300);
    const int32_t port = (setup & 32) ? static_cast<int32_t>(in.Byte()) * 300 - 1000 : 80;
    const bool resolves = (setup & 64) == 0;
    const std::vector<uint8_t> cuts = [&] {
        const std::string c = in.Text(16);
        return std::vector<uint8_t>(c.begin(), c.end());
    }();
    const std::span<const uint8_t> replies = in.Rest();

    SocksHandshake handshake(proxy, host, port, [&](const std::string&) -> std::optional<Ipv4Address> {
        if (!resolves) return std::nullopt;
        return Ipv4Address{192, 0, 2, 1};
    });

    auto checkMessage = [&](const std::vector<uint8_t>& m, State now) {
        FUZZ_CHECK(!m.empty());
        switch (now) {
            case State::AwaitingSocks4Reply:
                FUZZ_CHECK(m.size() >= 9 && m[0] == 4 && m[1] == 1 && m.back() == 0);
                FUZZ_CHECK(m[2] * 256 + m[3] == port);
                break;
            case State::AwaitingMethodChoice:
                FUZZ_CHECK(m[0] == 5 && m.size() == 2u + m[1] && (m[1] == 1 || m[1] == 2) && m.back() == 0);
                break;
            case State::AwaitingLoginStatus:
                FUZZ_CHECK(m[0] == 1 && m.size() == 3u + proxy.ProxyUsername.size() + proxy.ProxyPassword.size());
                break;
            case State::AwaitingConnectReply:
                FUZZ_CHECK(m.size() >= 8 && m[0] == 5 && m[1] == 1 && m[2] == 0);
                if (m[3] == 1)
                    FUZZ_CHECK(m.size() == 10 && !proxy.ProxyUseRemoteDNS);
                else
                    FUZZ_CHECK(m[3] == 3 && proxy.ProxyUseRemoteDNS && m[4] == host.size() && m.size() == 7u + m[4] &&
                               std::string(m.begin() + 5, m.begin() + 5 + m[4]) == host);
                FUZZ_CHECK(m[m.size() - 2] * 256 + m[m.size() - 1] == port);
                break;
            default: FUZZ_CHECK(false);
        }
    };

    HandshakeAction start = handshake.Start();
    if (start.kind == Kind::Failed) {
        FUZZ_CHECK(start.failure == 7 || start.failure == 8);
        FUZZ_CHECK(handshake.BytesWanted() == 0);
        FUZZ_CHECK(handshake.OnReply(replies).consumed == 0);
        return 0;
    }
    FUZZ_CHECK(start.kind == Kind::Send);
    FUZZ_CHECK(proxy.ProxyType == 2 || proxy.ProxyType == 3);
    FUZZ_CHECK(port >= 1 && port <= 65535);
    checkMessage(start.message, handshake.CurrentState());
    FUZZ_CHECK(handshake.Start().kind == Kind::Failed);  // a second start is refused
    FUZZ_CHECK(handshake.CurrentState() != State::Failed);

    std::size_t pos = 0, cut = 0, messages = 1;
    bool over = false;
    while (pos < replies.size()) {
        const std::size_t wanted = handshake.BytesWanted();
        if (over) {
            FUZZ_CHECK(wanted == 0);
            FUZZ_CHECK(handshake.OnReply(replies.subspan(pos)).consumed == 0);
            break;
        }
        FUZZ_CHECK(wanted > 0);
        // A piece of the size the input asks for: reads that split replies anywhere, or that
        // offer more than the reply (the HTTP reply behind it).
        std::size_t piece = cuts.empty() ? replies.size() - pos : cuts[cut++ % cuts.size()] % 12 + 1;
        if (piece > replies.size() - pos) piece = replies.size() - pos;
        const uint8_t step = handshake.Socks5Step();
        const HandshakeAction a = handshake.OnReply(replies.subspan(pos, piece));
        FUZZ_CHECK(a.consumed >= 1 && a.consumed <= piece && a.consumed <= wanted);
        FUZZ_CHECK(handshake.Socks5Step() == step || handshake.Socks5Step() == step + 1);
        pos += a.consumed;
        switch (a.kind) {
            case Kind::NeedMore: FUZZ_CHECK(handshake.BytesWanted() > 0); break;
            case Kind::Send:
                FUZZ_CHECK(++messages <= 3);
                checkMessage(a.message, handshake.CurrentState());
                break;
            case Kind::Granted:
                FUZZ_CHECK(handshake.HandshakeDone() && handshake.BytesWanted() == 0);
                over = true;
                break;
            case Kind::Failed:
                FUZZ_CHECK(a.failure >= 8 && a.failure <= 10);
                FUZZ_CHECK(handshake.Failure() == a.failure && !handshake.HandshakeDone());
                over = true;
                break;
        }
        if (handshake.ChosenMethod()) FUZZ_CHECK(*handshake.ChosenMethod() == 0 || *handshake.ChosenMethod() == 2);
    }
    return 0;
}
