#pragma once
// The registry of live download connections, and the routing of a socket's notification to the
// connection that holds the socket. Slots hold connections without owning them; a slot is
// reused by the next connection after its holder is destroyed, and the array only ever grows.
#include <cstdint>

namespace orvalis::engine {

class DataConnection;

namespace mdlDataConnection {

void RegisterConnection(DataConnection* connection);
void UnregisterConnection(DataConnection* connection);
int32_t FindConnection(const DataConnection* connection);
int32_t FindConnectionBySocket(int32_t socket);
int32_t FindFreeSlot();
int32_t ConnectionSlots();
int32_t LiveConnections();
DataConnection* ConnectionInSlot(int32_t slot);

// Hands one notification to the connection whose SocketHandle is `socket`; a socket no
// registered connection holds is dropped. Always 0.
int32_t SocketWindowProc(int32_t socket, int32_t code);

// Whether the connection that holds `socket` has received bytes waiting inside it (TLS records
// already read from the socket): they count as "data can be read" like bytes in the socket.
bool SocketHoldsBufferedInput(int32_t socket);

}  // namespace mdlDataConnection
}  // namespace orvalis::engine
