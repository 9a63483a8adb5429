/*
 * Turns a failure code plus the state the connection holds at that moment into one sentence for
 * the user. FailureReasonFor picks by code, and the helpers refine the choice from the HTTP
 * status, the file error, the proxy settings and the engine's own reason text. Nothing here
 * changes the connection, so the caller has to ask while it still exists and holds the failed
 * request's state.
 */
#include "tools/orvalis-get/failure_reason.h"

#include <cerrno>
#include <cstring>

#include "engine/failure_codes.h"
#include "engine/http_request.h"
#include "engine/url_parse.h"

namespace orvalis::engine::tools {

namespace {

std::string HostAndPort(const DataConnection& c) { return c.Hostname() + ":" + std::to_string(c.Port()); }

// The first host the download talks to: the proxy when there is one.
std::string FirstHop(const DataConnection& c) {
    // Proxy type 0 means no proxy, so the server itself is then the first hop.
    return c.ProxyType() != 0 ? c.ProxyHostname() + ":" + std::to_string(c.ProxyPort()) : HostAndPort(c);
}

// Both tests are needed: without a proxy in use, the same status came from the server and must not
// be blamed on a proxy.
bool ProxyWantsLogin(const DataConnection& c) { return c.HTTPReply() == kProxyLoginWanted && c.ProxyType() != 0; }

// A status of 0 means no reply was read, so there are no byte counts worth showing. Otherwise 300
// of 1000 bytes reads "ended after 300 of 1000 bytes", with the option that suits where the body
// went.
std::string EndedEarly(const DataConnection& c, bool intoNamedFile) {
    if (c.HTTPReply() == 0) return "The server closed the connection without sending a complete HTTP reply.";
    return "The connection ended after " + std::to_string(c.ReceivedBytes()) + " of " +
           std::to_string(c.DownloadLength()) + " bytes; run again with " +
           (intoNamedFile ? "--continue" : "--resume-from") + " to continue.";
}

std::string ReplyRefused(const DataConnection& c) {
    const std::string& reason = c.FailureReason();
    // rfind with position 0 matches only at the start, so this asks whether the reason is a status
    // line such as "HTTP/1.1 404 Not Found" only if a space follows "HTTP"; "HTTP 404" passes.
    const bool statusLine = !reason.empty() && reason.rfind("HTTP ", 0) == 0;
    // The engine's own sentence where it gives one: a length that is not a number, a redirect
    // loop, a header without end, no HTTP reply at all.
    if (!reason.empty() && !statusLine && !ProxyWantsLogin(c)) return reason;
    if (c.HTTPReply() == 999) return kNotHttpReason;
    // These statuses normally mean success, so a refusal here is about the length or range. The
    // check stands before the status line answers, which would otherwise say the server answered
    // 200 instead of the file.
    if (c.HTTPReply() == 206 || c.HTTPReply() == 200)
        return "The reply's length or range does not fit the request (HTTP " + std::to_string(c.HTTPReply()) +
               "); nothing was written.";
    if (ProxyWantsLogin(c)) return "The proxy at " + FirstHop(c) + " answered " + reason + ".";
    if (statusLine) return "The server answered " + reason + " instead of the file.";
    return "The server answered HTTP " + std::to_string(c.HTTPReply()) + " instead of the file.";
}

std::string CannotWrite(const DataConnection& c) {
    const std::string file = c.DownloadType() == 0 ? c.Filename() : "the output";
    // Running out of quota is reported like a full disk, ahead of the general strerror text.
    if (c.FileError() == ENOSPC || c.FileError() == EDQUOT) return "The disk is full: " + file + " could not be written.";
    // With no system error recorded, a 206 points at the resume offset: the file is shorter than
    // the position the rest should be joined to.
    if (c.FileError() == 0 && c.HTTPReply() == 206)
        return file + " holds fewer bytes than --resume-from asks to continue from.";
    if (c.FileError() != 0) return "Cannot write " + file + ": " + std::strerror(c.FileError()) + ".";
    return "Cannot write " + file + ".";
}

// A reason text means the proxy did answer; without one, all that can be said is that it was not
// reachable or stopped reading.
std::string TunnelFailed(const DataConnection& c) {
    if (!c.FailureReason().empty())
        return "The proxy at " + FirstHop(c) + " refused the tunnel to " + HostAndPort(c) + ": " + c.FailureReason();
    return "The proxy at " + FirstHop(c) + " cannot be reached or stopped taking data.";
}

std::string Unfetchable(const DataConnection& c) {
    // A 3xx status means the address that cannot be fetched came from a redirect; otherwise it is
    // the URL that was asked for.
    if (c.HTTPReply() >= 300 && c.HTTPReply() < 400) return kUnfetchableRedirectReason;
    return kUnfetchableUrlReason;
}

}  // namespace

std::string FailureReasonFor(int32_t why, const DataConnection& c, bool intoNamedFile) {
    switch (why) {
        case 0: return EndedEarly(c, intoNamedFile);
        case 1: return "Stopped before the download was complete.";
        case 3: return "The connection broke while the request was being sent.";
        case 4: return ReplyRefused(c);
        case 5: return "Nothing answers at " + FirstHop(c) + ", or the host name is unknown.";
        case 6: return CannotWrite(c);
        case 7: return TunnelFailed(c);
        case 8: return "The proxy refused to connect to " + HostAndPort(c) + ".";
        case 9: return "The proxy accepts none of the login methods offered.";
        case 10: return "The proxy refused the user name or password.";
        case 11: return Unfetchable(c);
        case 12: return "No secure connection to " + HostAndPort(c) + ": " + c.FailureReason();
        // The caller prints this on a line of its own, so an unlisted code leaves that line blank.
        default: return "";
    }
}

}  // namespace orvalis::engine::tools
