#include "engine/socket_event_source.h"

#include <sys/ioctl.h>

#include "engine/mdl_data_connection.h"

namespace orvalis::engine {

namespace {
// A reset or an error shows as these; the peer's FIN shows as readable with nothing to read.
constexpr auto kClosedBits = static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR);
}  // namespace

struct SocketEventSource::Source {
    GSource base;
    SocketEventSource* owner;
};

std::unique_ptr<SocketEventSource> SocketEventSource::Create() {
    static GSourceFuncs funcs = {&SocketEventSource::Prepare, &SocketEventSource::Check, &SocketEventSource::Dispatch,
                                 nullptr, nullptr, nullptr};
    std::unique_ptr<SocketEventSource> created(new SocketEventSource());
    GSource* source = g_source_new(&funcs, sizeof(Source));
    if (!source) return nullptr;
    reinterpret_cast<Source*>(source)->owner = created.get();
    g_source_set_name(source, "orvalis download notifications");
    // An owner's handler may open a modal window (its own main loop) inside a notification;
    // other connections' notifications must still reach them there.
    g_source_set_can_recurse(source, TRUE);
    if (g_source_attach(source, nullptr) == 0) {
        g_source_unref(source);
        return nullptr;
    }
    created->source_ = source;
    return created;
}

SocketEventSource::~SocketEventSource() {
    *alive_ = false;
    if (source_) {
        reinterpret_cast<Source*>(source_)->owner = nullptr;
        g_source_destroy(source_);
        g_source_unref(source_);
    }
}

bool SocketEventSource::Subscribe(int fd) {
    if (fd < 0 || FindFd(fd)) return false;
    Watch watch{fd, nextId_++, nullptr, true, false};
    watch.tag = g_source_add_unix_fd(source_, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_OUT));
    if (!watch.tag) return false;
    watches_.push_back(watch);
    return true;
}

void SocketEventSource::Unsubscribe(int fd) {
    for (auto it = watches_.begin(); it != watches_.end(); ++it) {
        if (it->fd != fd) continue;
        if (it->tag) g_source_remove_unix_fd(source_, it->tag);
        watches_.erase(it);
        return;
    }
}

void SocketEventSource::ArmWrite(int fd) {
    Watch* watch = FindFd(fd);
    if (!watch || watch->writeArmed) return;
    watch->writeArmed = true;
    UpdateEvents(*watch);
}

bool SocketEventSource::IsSubscribed(int fd) const { return FindFd(fd) != nullptr; }

void SocketEventSource::UpdateEvents(Watch& watch) {
    if (!watch.tag) return;
    auto events = G_IO_IN;
    if (watch.writeArmed) events = static_cast<GIOCondition>(events | G_IO_OUT);
    g_source_modify_unix_fd(source_, watch.tag, events);
}

SocketEventSource::Watch* SocketEventSource::Find(uint64_t id) {
    for (auto& watch : watches_)
        if (watch.id == id) return &watch;
    return nullptr;
}

SocketEventSource::Watch* SocketEventSource::FindFd(int fd) {
    for (auto& watch : watches_)
        if (watch.fd == fd) return &watch;
    return nullptr;
}

const SocketEventSource::Watch* SocketEventSource::FindFd(int fd) const {
    for (const auto& watch : watches_)
        if (watch.fd == fd) return &watch;
    return nullptr;
}

bool SocketEventSource::AnyBufferedInput() const {
    for (const auto& watch : watches_)
        if (watch.tag && mdlDataConnection::SocketHoldsBufferedInput(watch.fd)) return true;
    return false;
}

// Bytes a connection holds would never wake the poll: the loop does not sleep while there are
// any, and the source dispatches at once.
gboolean SocketEventSource::Prepare(GSource* source, gint* timeout) {
    SocketEventSource* owner = reinterpret_cast<Source*>(source)->owner;
    *timeout = -1;
    if (owner && owner->AnyBufferedInput()) {
        *timeout = 0;
        return TRUE;
    }
    return FALSE;
}

gboolean SocketEventSource::Check(GSource* source) {
    SocketEventSource* owner = reinterpret_cast<Source*>(source)->owner;
    // Sockets that polled ready make the source ready by themselves.
    return owner && owner->AnyBufferedInput();
}

gboolean SocketEventSource::Dispatch(GSource* source, GSourceFunc, gpointer) {
    SocketEventSource* owner = reinterpret_cast<Source*>(source)->owner;
    if (owner) owner->DispatchReady();
    return G_SOURCE_CONTINUE;
}

void SocketEventSource::DispatchReady() {
    // What the poll reported is taken first: handlers run below may subscribe, unsubscribe,
    // open a modal window (a loop of its own) or end this source, and each step looks its socket up again.
    struct Ready {
        uint64_t id;
        GIOCondition events;
    };
    std::vector<Ready> ready;
    for (const auto& watch : watches_) {
        if (!watch.tag) continue;
        auto events = g_source_query_unix_fd(source_, watch.tag);
        if (mdlDataConnection::SocketHoldsBufferedInput(watch.fd)) events = static_cast<GIOCondition>(events | G_IO_IN);
        if (events) ready.push_back({watch.id, events});
    }
    const std::shared_ptr<bool> alive = alive_;
    for (const Ready& r : ready)
        if (!Deliver(r.id, r.events, alive)) return;
}

bool SocketEventSource::Deliver(uint64_t id, GIOCondition ready, const std::shared_ptr<bool>& alive) {
    Watch* watch = Find(id);
    if (!watch) return true;
    const int fd = watch->fd;

    if ((ready & G_IO_OUT) && watch->writeArmed) {
        watch->writeArmed = false;
        UpdateEvents(*watch);
        mdlDataConnection::SocketWindowProc(fd, kCanSend);
        if (!*alive) return false;
        if (!(watch = Find(id))) return true;
    }

    bool closed = (ready & kClosedBits) != 0;
    if (ready & (G_IO_IN | kClosedBits)) {
        int waiting = 0;
        if ((::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) || mdlDataConnection::SocketHoldsBufferedInput(fd)) {
            mdlDataConnection::SocketWindowProc(fd, kCanRead);
            if (!*alive) return false;
            if (!(watch = Find(id))) return true;
        } else if (ready & G_IO_IN) {
            closed = true;  // readable with nothing to read: end of stream or an error
        }
    }

    if (closed && !watch->closeReported) {
        watch->closeReported = true;
        g_source_remove_unix_fd(source_, watch->tag);
        watch->tag = nullptr;
        mdlDataConnection::SocketWindowProc(fd, kPeerClosed);
        if (!*alive) return false;
    }
    return true;
}

}  // namespace orvalis::engine
