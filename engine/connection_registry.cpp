#include "engine/connection_registry.h"

#include <vector>

#include "engine/data_connection.h"

namespace orvalis::engine::mdlDataConnection {

namespace {
// The registry, one for the program; everything runs on the main loop's thread.
std::vector<DataConnection*> Connections;
int32_t LiveConnectionCount = 0;
}  // namespace

int32_t FindConnection(const DataConnection* connection) {
    for (std::size_t slot = 0; slot < Connections.size(); ++slot)
        if (Connections[slot] && Connections[slot] == connection) return static_cast<int32_t>(slot);
    return -1;
}

int32_t FindConnectionBySocket(int32_t socket) {
    for (std::size_t slot = 0; slot < Connections.size(); ++slot)
        if (Connections[slot] && Connections[slot]->SocketHandle() == socket) return static_cast<int32_t>(slot);
    return -1;
}

int32_t FindFreeSlot() {
    for (std::size_t slot = 0; slot < Connections.size(); ++slot)
        if (!Connections[slot]) return static_cast<int32_t>(slot);
    return -1;
}

void RegisterConnection(DataConnection* connection) {
    if (!connection || FindConnection(connection) != -1) return;
    const int32_t free = FindFreeSlot();
    if (free == -1) {
        Connections.resize(static_cast<std::size_t>(LiveConnectionCount) + 1, nullptr);
        Connections.back() = connection;
    } else {
        Connections[static_cast<std::size_t>(free)] = connection;
    }
    ++LiveConnectionCount;
}

void UnregisterConnection(DataConnection* connection) {
    const int32_t slot = FindConnection(connection);
    if (slot == -1) return;
    Connections[static_cast<std::size_t>(slot)] = nullptr;
    --LiveConnectionCount;
}

int32_t ConnectionSlots() { return static_cast<int32_t>(Connections.size()); }
int32_t LiveConnections() { return LiveConnectionCount; }

DataConnection* ConnectionInSlot(int32_t slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= Connections.size()) return nullptr;
    return Connections[static_cast<std::size_t>(slot)];
}

int32_t SocketWindowProc(int32_t socket, int32_t code) {
    const int32_t slot = FindConnectionBySocket(socket);
    if (slot != -1) Connections[static_cast<std::size_t>(slot)]->ProcessMessage(code);
    return 0;
}

bool SocketHoldsBufferedInput(int32_t socket) {
    const int32_t slot = FindConnectionBySocket(socket);
    return slot != -1 && Connections[static_cast<std::size_t>(slot)]->HoldsBufferedInput();
}

}  // namespace orvalis::engine::mdlDataConnection
