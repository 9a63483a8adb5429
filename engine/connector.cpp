#include "engine/connector.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/socket_io.h"

namespace orvalis::engine {

// ---------------------------------------------------------------- HostLookup

HostLookup::~HostLookup() {
    if (idle_) g_source_remove(idle_);
    if (cancel_) {
        // The resolver's callback still comes (with a cancelled result) and finds the owner
        // gone: the pointer it would use is cleared here.
        g_object_set_data(G_OBJECT(cancel_), "orvalis-lookup", nullptr);
        g_cancellable_cancel(cancel_);
        g_object_unref(cancel_);
    }
}

void HostLookup::Start(const std::string& host, Done done) {
    done_ = std::move(done);
    const bool dotted = !host.empty() && host.find('\0') == std::string::npos &&
                        ::inet_addr(host.c_str()) != INADDR_NONE;
    if (dotted || host.empty() || host.find('\0') != std::string::npos) {
        // Nothing to look up (or nothing that can be): the answer still comes from the loop,
        // as a lookup's would.
        if (dotted) early_ = ResolveIpv4(host);
        idle_ = g_idle_add(
            [](gpointer self) -> gboolean {
                auto* lookup = static_cast<HostLookup*>(self);
                lookup->idle_ = 0;
                lookup->Answer(lookup->early_);
                return G_SOURCE_REMOVE;
            },
            this);
        return;
    }
    cancel_ = g_cancellable_new();
    g_object_set_data(G_OBJECT(cancel_), "orvalis-lookup", this);
    GResolver* resolver = g_resolver_get_default();
    g_resolver_lookup_by_name_with_flags_async(resolver, host.c_str(), G_RESOLVER_NAME_LOOKUP_FLAGS_IPV4_ONLY,
                                               cancel_, &HostLookup::OnResolved, g_object_ref(cancel_));
    g_object_unref(resolver);
}

void HostLookup::OnResolved(GObject* source, GAsyncResult* result, gpointer data) {
    auto* cancel = static_cast<GCancellable*>(data);
    GError* error = nullptr;
    GList* addresses = g_resolver_lookup_by_name_with_flags_finish(G_RESOLVER(source), result, &error);
    std::optional<Ipv4Address> found;
    for (GList* a = addresses; a && !found; a = a->next) {
        auto* address = G_INET_ADDRESS(a->data);
        if (g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV4) continue;
        Ipv4Address bytes{};
        std::memcpy(bytes.data(), g_inet_address_to_bytes(address), bytes.size());
        if (bytes != Ipv4Address{255, 255, 255, 255}) found = bytes;
    }
    if (addresses) g_resolver_free_addresses(addresses);
    if (error) g_error_free(error);
    auto* owner = static_cast<HostLookup*>(g_object_get_data(G_OBJECT(cancel), "orvalis-lookup"));
    const bool cancelled = g_cancellable_is_cancelled(cancel);
    g_object_unref(cancel);
    if (cancelled || !owner) return;
    owner->Answer(found);
}

void HostLookup::Answer(std::optional<Ipv4Address> address) {
    // The receiver may destroy this object: nothing of it is touched after the call.
    Done done = std::move(done_);
    if (done) done(address);
}

// ---------------------------------------------------------------- Connector

Connector::~Connector() {
    if (watch_) g_source_remove(watch_);
    if (timer_) g_source_remove(timer_);
    if (idle_) g_source_remove(idle_);
    if (socket_ >= 0) ::close(socket_);
    if (result_ >= 0) ::close(result_);
}

void Connector::Start(const std::string& host, int32_t port, Done done) {
    done_ = std::move(done);
    port_ = port;
    lookup_.Start(host, [this](std::optional<Ipv4Address> address) { Connect(address); });
}

void Connector::Connect(std::optional<Ipv4Address> address) {
    if (!address || port_ < 1 || port_ > 65535) {
        Finish(-1);
        return;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port_));
    std::memcpy(&target.sin_addr.s_addr, address->data(), address->size());

    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (socket_ < 0 || SetLinger(socket_, true, 0) != 0) {
        Finish(-1);
        return;
    }
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        // Loopback connects can complete at once; the answer still comes from the loop.
        result_ = socket_;
        socket_ = -1;
        idle_ = g_idle_add(&Connector::OnIdle, this);
        return;
    }
    if (errno != EINPROGRESS) {
        Finish(-1);
        return;
    }
    // Writable means the connect has ended, one way or the other (connect(2)).
    watch_ = g_unix_fd_add(socket_, G_IO_OUT, &Connector::OnWritable, this);
    timer_ = g_timeout_add(static_cast<guint>(timeoutMs_), &Connector::OnTimeout, this);
}

gboolean Connector::OnWritable(gint fd, GIOCondition, gpointer self) {
    auto* connector = static_cast<Connector*>(self);
    connector->watch_ = 0;
    int error = 0;
    socklen_t length = sizeof error;
    const bool ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    int socket = -1;
    if (ok) {
        socket = connector->socket_;
        connector->socket_ = -1;
    }
    connector->Finish(socket);
    return G_SOURCE_REMOVE;
}

gboolean Connector::OnTimeout(gpointer self) {
    auto* connector = static_cast<Connector*>(self);
    connector->timer_ = 0;
    connector->Finish(-1);
    return G_SOURCE_REMOVE;
}

gboolean Connector::OnIdle(gpointer self) {
    auto* connector = static_cast<Connector*>(self);
    connector->idle_ = 0;
    const int socket = connector->result_;
    connector->result_ = -1;
    connector->Finish(socket);
    return G_SOURCE_REMOVE;
}

void Connector::Finish(int socket) {
    if (watch_) g_source_remove(watch_);
    if (timer_) g_source_remove(timer_);
    watch_ = timer_ = 0;
    if (socket_ >= 0) ::close(socket_);  // a connect that failed or ran out of time
    socket_ = -1;
    // The receiver may destroy this object: nothing of it is touched after the call.
    Done done = std::move(done_);
    if (done) done(socket);
    else if (socket >= 0) ::close(socket);
}

}  // namespace orvalis::engine
