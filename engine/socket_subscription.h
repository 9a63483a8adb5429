#pragma once
// The one socket event source all download connections share (socket_event_source.h): made by
// the first connection created while there is none, ended when the last registered connection
// is destroyed, and the subscriptions of the connections' sockets to it.
namespace orvalis::engine::mdlDataConnection {

bool MakeNotifyWindow();
void EndNotifyWindowIfUnused();
bool NotifyWindowExists();

// Subscribes a connected socket: code 2 once, then 1 while data waits, 32 once at the close.
bool AsyncSelect(int socket);
// Asks for one more code 2: a send found no room.
void WantSendNotice(int socket);
// Unsubscribes and closes the socket; unsubscribing first keeps a reused descriptor number
// from receiving the old socket's notifications.
void CloseSocket(int socket);
bool IsSubscribed(int socket);

}  // namespace orvalis::engine::mdlDataConnection
