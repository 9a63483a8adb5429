// The reply-header step of a real download fed a reply cut into packets of any size: a
// connection on the main loop reads the reply from a loopback peer that sends the fuzz input
// and closes. Whatever the reply, the download ends with exactly one end event, and when
// a header ends (its first CR LF CR LF), the bytes behind it are exactly the body delivered.
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "download/data_connection.h"
#include "download/mdl_data_connection.h"
#include "download/reply_header.h"
#include "fuzz/fuzz_check.h"

using namespace orvalis::download;

namespace {

// One listening socket on 127.0.0.1 for the whole run.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port = ntohs(a.sin_port);
    }
};

// Longest reply header the connection collects before it gives up on the reply.
constexpr std::size_t kMaxHeader = 64 * 1024;

}  // namespace

ORVALIS_FUZZ_TARGET {
    static Listener listener;
    orvalis::fuzz::InputReader in(data, size);
    const int32_t packet = in.Byte() % 64 + 1;
    const std::span<const uint8_t> reply = in.Rest();

    mdlDataConnection::StartWinsock();
    // A refused status (failure 4) is reported and the body still read, so the download
    // then ends as any other: exactly one end event follows.
    int ends = 0, refusals = 0, failure = -1;
    DataConnection connection;
    connection.SetDownloadType(1);
    connection.SetAutoRedirect(false);
    connection.SetPacketSize(packet);
    connection.Events().Disconnected = [&](int32_t) { ++ends; };
    connection.Events().DownloadFailed = [&](int32_t why, int32_t) {
        if (why == 4 && ends == 0 && refusals == 0 && connection.IsConnected()) {
            ++refusals;
            return;
        }
        ++ends;
        failure = why;
    };
    connection.FetchURLString("http://127.0.0.1:" + std::to_string(listener.port) + "/");
    FUZZ_CHECK(connection.IsConnected());

    const int peer = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    FUZZ_CHECK(peer >= 0);
    const int big = 1 << 20;
    ::setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        FUZZ_CHECK(n > 0);
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(peer, SHUT_WR);
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (ends == 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    ::close(peer);
    FUZZ_CHECK(ends == 1);
    for (int i = 0; i < 3; ++i) g_main_context_iteration(nullptr, FALSE);
    FUZZ_CHECK(ends == 1);

    const std::string text(reinterpret_cast<const char*>(reply.data()), reply.size());
    const std::size_t end = FindHeaderEnd(text, 0);
    const std::string body = connection.GetBufferAsString();
    // The header is collected packet by packet and given up once it has grown past the limit.
    const std::size_t collectedAtMost = (kMaxHeader / static_cast<std::size_t>(packet) + 1) * static_cast<std::size_t>(packet);
    if (end == std::string::npos || end + 4 > collectedAtMost) {
        FUZZ_CHECK(body.empty());
    } else {
        FUZZ_CHECK(body == text.substr(end + 4));
        std::string header = text.substr(0, end + 4);
        FUZZ_CHECK(connection.HTTPReply() == StatusCodeOf(mdlDataConnection::PopLine(header)));
    }
    FUZZ_CHECK(failure == -1 || failure == 0 || failure == 4);
    FUZZ_CHECK(refusals <= 1);
    return 0;
}
