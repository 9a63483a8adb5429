#pragma once
// What all download connections share: the registry of live connections, the one notification
// source that routes socket events to the connection that owns the socket, and the header line
// splitter.
#include <cstdint>
#include <string>

namespace orvalis::engine {

class DataConnection;

namespace mdlDataConnection {

// The registry. Slots hold connections without owning them; a slot is reused by the next
// connection after its holder is destroyed, and the array only ever grows.
void RegisterConnection(DataConnection* connection);
void UnregisterConnection(DataConnection* connection);
int32_t FindConnection(const DataConnection* connection);
int32_t FindConnectionBySocket(int32_t socket);
int32_t FindFreeSlot();
int32_t ConnectionSlots();
int32_t LiveConnections();
DataConnection* ConnectionInSlot(int32_t slot);

// The notification source: made by the first connection created while there is none, ended
// when the last registered connection is destroyed.
bool MakeNotifyWindow();
void EndNotifyWindowIfUnused();
bool NotifyWindowExists();

// Hands one notification to the connection whose SocketHandle is `socket`; a socket no
// registered connection holds is dropped. Always 0.
int32_t SocketWindowProc(int32_t socket, int32_t code);

// Whether the connection that holds `socket` has received bytes waiting inside it (TLS records
// already read from the socket): they count as "data can be read" like bytes in the socket.
bool SocketHoldsBufferedInput(int32_t socket);

// Subscribes a connected socket: code 2 once, then 1 while data waits, 32 once at the close.
bool AsyncSelect(int socket);
// Asks for one more code 2: a send found no room.
void WantSendNotice(int socket);
// Unsubscribes and closes the socket; unsubscribing first keeps a reused descriptor number
// from receiving the old socket's notifications.
void CloseSocket(int socket);
bool IsSubscribed(int socket);

// Cuts the first line off `text` and gives it: what lies before the first CR LF, removed
// with the CR LF; without a CR LF the whole text, leaving it empty.
std::string PopLine(std::string& text);

}  // namespace mdlDataConnection
}  // namespace orvalis::engine
