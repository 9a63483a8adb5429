#pragma once
// Opening the TCP connection of a download without ever holding the main loop: the host name
// is looked up by GLib's resolver (its own threads), the connect is non-blocking and its
// completion watched on the loop like any other socket notification, with a time limit for
// hosts that never answer. Every answer, failures included, comes from the loop, never from
// inside Start. Destroying the object cancels whatever is still under way; its callback is
// never called after that.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/ipv4_resolver.h"

namespace orvalis::engine {

// How long a connect may wait for a host that does not answer.
inline constexpr int kConnectTimeoutMs = 10000;

// One IPv4 name lookup. A dotted address (inet_addr's forms, "127.1" included) needs no
// lookup; 255.255.255.255 is refused, as it cannot be told from inet_addr's failure.
class HostLookup {
public:
    using Done = std::function<void(std::optional<Ipv4Address>)>;
    HostLookup() = default;
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    void Start(const std::string& host, Done done);

private:
    static void OnResolved(GObject* source, GAsyncResult* result, gpointer data);
    void Answer(std::optional<Ipv4Address> address);

    Done done_;
    GCancellable* cancel_ = nullptr;
    guint idle_ = 0;
    std::optional<Ipv4Address> early_;  // a dotted address, answered from the loop
};

// A connected, non-blocking TCP socket to host:port, lingering on with 0 seconds (a close
// drops it at once), or -1. The socket belongs to the receiver of the answer.
class Connector {
public:
    using Done = std::function<void(int socket)>;
    explicit Connector(int timeoutMs = kConnectTimeoutMs) : timeoutMs_(timeoutMs) {}
    ~Connector();
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    void Start(const std::string& host, int32_t port, Done done);

private:
    void Connect(std::optional<Ipv4Address> address);
    void Finish(int socket);
    static gboolean OnWritable(gint fd, GIOCondition, gpointer self);
    static gboolean OnTimeout(gpointer self);
    static gboolean OnIdle(gpointer self);

    int timeoutMs_;
    int32_t port_ = 0;
    Done done_;
    HostLookup lookup_;
    int socket_ = -1;
    guint watch_ = 0;
    guint timer_ = 0;
    guint idle_ = 0;
    int result_ = -1;  // what OnIdle hands over
};

}  // namespace orvalis::engine
