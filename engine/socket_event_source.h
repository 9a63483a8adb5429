#pragma once
// The one event source on the GLib main loop that watches every download socket and turns
// what the kernel reports into the three notification codes of the connections:
//   2  data can be sent: once after subscribing, and again only after ArmWrite (a send that
//      found no room); never level by level, which would resend a request over and over.
//   1  data can be read: whenever received bytes wait (FIONREAD, or bytes the connection already
//      took from the socket and holds, such as TLS records read ahead), on every loop pass.
//   32 the peer closed (FIN or reset): once, when nothing more waits to be read; the
//      socket's watch is removed then, since a closed socket stays readable forever.
// Notifications are handed to mdlDataConnection::SocketWindowProc on the loop's thread.
#include <glib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvalis::engine {

inline constexpr int32_t kCanRead = 1;
inline constexpr int32_t kCanSend = 2;
inline constexpr int32_t kConnectDone = 16;
inline constexpr int32_t kPeerClosed = 32;

class SocketEventSource {
public:
    // Attached to the default main context; nullptr when the source cannot be made.
    static std::unique_ptr<SocketEventSource> Create();
    ~SocketEventSource();
    SocketEventSource(const SocketEventSource&) = delete;
    SocketEventSource& operator=(const SocketEventSource&) = delete;

    bool Subscribe(int fd);
    // Must come before the socket is closed: a closed descriptor number is soon reused.
    void Unsubscribe(int fd);
    void ArmWrite(int fd);
    bool IsSubscribed(int fd) const;

private:
    struct Watch {
        int fd;
        uint64_t id;
        gpointer tag;  // GLib's handle of the descriptor; null once the close was reported
        bool writeArmed;
        bool closeReported;
    };
    struct Source;

    SocketEventSource() = default;
    static gboolean Prepare(GSource* source, gint* timeout);
    static gboolean Check(GSource* source);
    static gboolean Dispatch(GSource* source, GSourceFunc, gpointer);
    // True when a subscribed connection holds received bytes the socket no longer shows.
    bool AnyBufferedInput() const;
    void DispatchReady();
    // Delivers the codes of one ready socket; false when this source has gone meanwhile.
    bool Deliver(uint64_t id, GIOCondition ready, const std::shared_ptr<bool>& alive);
    Watch* Find(uint64_t id);
    Watch* FindFd(int fd);
    const Watch* FindFd(int fd) const;
    void UpdateEvents(Watch& watch);

    GSource* source_ = nullptr;
    std::vector<Watch> watches_;
    uint64_t nextId_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvalis::engine
