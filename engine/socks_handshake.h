#pragma once
// The client side of the SOCKS handshakes a download runs before its HTTP request: SOCKS4,
// its 4a extension (the proxy resolves the host; a numeric IPv4 host goes in the plain SOCKS4
// request even then, as a SOCKS4-only server needs it), and SOCKS5 (RFC 1928) with the user name and
// password sub-negotiation of RFC 1929.
//
// This is a pure state machine: it builds the messages and judges the replies, and never
// touches a socket, a clock or the event loop. The connection that owns the socket makes a new
// one for every connection it opens to a SOCKS proxy (each FetchURL, redirects included), from
// the properties as they stand then, and drives it from its two notification steps:
//
//   send step ("can send" notification while the handshake is pending):
//       only while CurrentState() is NotStarted:
//       HandshakeAction a = handshake.Start();
//       a.kind == Send   -> send a.message whole; a send result of -1 is failure 7
//       a.kind == Failed -> raise DownloadFailed(a.failure); nothing was sent, nothing will be
//       Later "can send" notifications while a reply is awaited send nothing: each message is
//       handed over once, by the step that produced it.
//
//   reply step ("can read" notification while the handshake is pending):
//       size_t want = handshake.BytesWanted();   // above 0 while a reply is awaited
//       n = recv(socket, buffer, min(want, PacketSize));  // n < 1: wait for the next one
//       HandshakeAction a = handshake.OnReply({buffer, n});
//       NeedMore -> wait for the next "can read" notification (data still waiting raises one)
//       Send     -> send a.message whole (send result -1: failure 7)
//       Granted  -> HandshakeDone: run the ordinary HTTP request step now
//       Failed   -> DownloadFailed(a.failure), close the socket
//       then, whatever the kind, copy ChosenMethod() into ProxyAuthentication when it has a
//       value (the proxy's choice is offered first at the next download).
//
// Reading no more than BytesWanted() is what keeps the handshake and the HTTP reply apart:
// a proxy may send its last reply and the first bytes of the origin server's answer in one
// segment, and those bytes must stay in the socket for the HTTP reader.
//
// After Granted the connection sends the same request it would send directly (the request line
// carries the URL as the owner gave it, the Host line names the origin host); there is no
// Proxy-Connection line and no proxy credentials, which belong to an HTTP proxy only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ipv4_resolver.h"
#include "engine/proxy_settings.h"

namespace orvalis::engine {

// What the connection has to do next.
struct HandshakeAction {
    enum class Kind {
        NeedMore,  // the reply is not complete yet: read again when data arrives
        Send,      // send `message` (whole), then wait for its reply
        Granted,   // the proxy has connected us to the origin server
        Failed,    // stop: raise DownloadFailed with `failure` and close the socket
    };
    Kind kind = Kind::NeedMore;
    std::vector<uint8_t> message;  // Send only
    int32_t failure = 0;           // Failed only: 7, 8, 9 or 10
    std::size_t consumed = 0;      // OnReply only: input bytes taken, never more than wanted
};

class SocksHandshake {
public:
    // Failure codes of the download connection that a handshake can end with.
    static constexpr int32_t kCannotSend = 7;      // message cannot be built or handed over
    static constexpr int32_t kRequestRefused = 8;  // connect refused, or target unresolvable
    static constexpr int32_t kMethodRefused = 9;   // no method both sides can speak
    static constexpr int32_t kLoginRefused = 10;   // user name / password not accepted

    enum class State {
        NotStarted,
        AwaitingSocks4Reply,   // SOCKS4/4a request sent; 8-byte reply expected
        AwaitingMethodChoice,  // SOCKS5 greeting sent; 2-byte method selection expected
        AwaitingLoginStatus,   // RFC 1929 message sent; 2-byte status expected
        AwaitingConnectReply,  // SOCKS5 connect request sent; reply length by address type
        Granted,
        Failed,
    };

    // `proxy` supplies ProxyType (2 or 3), ProxyUseRemoteDNS, ProxyUsername, ProxyPassword and
    // ProxyAuthentication; `hostname` and `port` name the origin server the proxy is asked to
    // reach. `resolve` is used only when the address goes on the wire as IPv4 (SOCKS4, or
    // SOCKS5 without remote DNS), once, inside Start().
    SocksHandshake(const ProxySettings& proxy, std::string hostname, int32_t port,
                   Ipv4Resolver resolve = ResolveIpv4);

    // Checks the settings and builds the first message (the SOCKS4/4a request or the SOCKS5
    // greeting). Everything that can be known to fail fails here, before a byte is sent:
    // a port outside 1..65535, a SOCKS5 user name, password or remotely resolved host name
    // longer than 255 bytes (length bytes cannot carry more), an empty host name or a 0 byte
    // inside a SOCKS4 user id or host name (it would end the field early), a
    // ProxyAuthentication outside 0..255, or a ProxyType other than 2 and 3 give failure 7;
    // a host that must be resolved locally and cannot be gives failure 8.
    // Calling it a second time changes nothing and returns Failed 7.
    HandshakeAction Start();

    // How many bytes the next read may take at most: the rest of the reply being awaited,
    // so that nothing behind it is taken. 0 when no reply is awaited (not started, granted,
    // failed): then nothing should be read for the handshake.
    std::size_t BytesWanted() const;

    // Takes reply bytes (at most BytesWanted(); `consumed` says how many were taken) and
    // judges the reply once it is whole. A refusal is final, so it is judged as soon as the
    // byte that says so is in; a grant or a method choice only when the whole reply is in.
    // Empty input, or input while no reply is awaited, takes nothing and changes nothing.
    HandshakeAction OnReply(std::span<const uint8_t> bytes);

    State CurrentState() const { return state_; }
    bool HandshakeDone() const { return state_ == State::Granted; }
    // SOCKS5 replies judged so far in this handshake (the connection's Socks5Step).
    uint8_t Socks5Step() const { return socks5Step_; }
    // The method the proxy chose in its SOCKS5 method selection, when it is one this
    // connection speaks (0 or 2). A refusal (255) or a method it cannot speak leaves it empty,
    // so the next download does not offer a method that has no chance.
    std::optional<int32_t> ChosenMethod() const { return chosenMethod_; }
    // The failure code once Failed, else 0.
    int32_t Failure() const { return failure_; }

private:
    HandshakeAction Fail(int32_t code, std::size_t consumed = 0);
    HandshakeAction Grant(std::size_t consumed);
    HandshakeAction Expect(State next, std::vector<uint8_t> message);
    HandshakeAction StartSocks4();
    HandshakeAction StartSocks5();
    HandshakeAction JudgeSocks4Reply(std::size_t consumed);
    HandshakeAction JudgeMethodChoice(std::size_t consumed);
    HandshakeAction JudgeLoginStatus(std::size_t consumed);
    HandshakeAction JudgeConnectReply(std::size_t consumed);
    std::vector<uint8_t> Socks5ConnectRequest() const;
    std::vector<uint8_t> LoginMessage() const;
    // Whole length of the SOCKS5 connect reply collected so far, once its address type is
    // known; 0 while it is not.
    std::size_t ConnectReplyLength() const;

    ProxySettings proxy_;
    std::string hostname_;
    int32_t port_;
    Ipv4Resolver resolve_;
    Ipv4Address address_{};  // the origin's address when it goes on the wire as IPv4

    State state_ = State::NotStarted;
    std::vector<uint8_t> reply_;  // the reply being collected
    uint8_t socks5Step_ = 0;
    std::optional<int32_t> chosenMethod_;
    int32_t failure_ = 0;
};

}  // namespace orvalis::engine
