#include "engine/socket_subscription.h"

#include <unistd.h>

#include <memory>

#include "engine/connection_registry.h"
#include "engine/socket_event_source.h"

namespace orvalis::engine::mdlDataConnection {

namespace {
// One for the program; everything runs on the main loop's thread.
std::unique_ptr<SocketEventSource> EventSource;
}  // namespace

bool MakeNotifyWindow() {
    if (!EventSource) EventSource = SocketEventSource::Create();
    return EventSource != nullptr;
}

void EndNotifyWindowIfUnused() {
    if (LiveConnections() == 0) EventSource.reset();
}

bool NotifyWindowExists() { return EventSource != nullptr; }

bool AsyncSelect(int socket) { return EventSource && EventSource->Subscribe(socket); }

void WantSendNotice(int socket) {
    if (EventSource) EventSource->ArmWrite(socket);
}

void CloseSocket(int socket) {
    if (socket < 0) return;
    if (EventSource) EventSource->Unsubscribe(socket);
    ::close(socket);
}

bool IsSubscribed(int socket) { return EventSource && EventSource->IsSubscribed(socket); }

}  // namespace orvalis::engine::mdlDataConnection
