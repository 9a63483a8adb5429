// The module shared by all connections: the registry slots, the notification source's life,
// and routing by socket.
#include <gtest/gtest.h>

#include <memory>

#include "engine/data_connection.h"
#include "engine/mdl_data_connection.h"

namespace orvalis::engine {
namespace {

namespace mdl = mdlDataConnection;

TEST(Registry, SlotsAreReusedAndTheArrayOnlyGrows) {
    // The slot numbers below depend on starting with no connection alive, so one left over from an
    // earlier test is reported here first.
    ASSERT_EQ(0, mdl::LiveConnections());
    auto first = std::make_unique<DataConnection>();
    auto second = std::make_unique<DataConnection>();
    EXPECT_EQ(0, mdl::FindConnection(first.get()));
    EXPECT_EQ(1, mdl::FindConnection(second.get()));
    EXPECT_EQ(2, mdl::ConnectionSlots());
    EXPECT_EQ(2, mdl::LiveConnections());
    first.reset();
    // The freed slot 0 is offered again while slot 1 stays in use, so the third connection takes
    // it and the array keeps its size of 2.
    EXPECT_EQ(0, mdl::FindFreeSlot());
    auto third = std::make_unique<DataConnection>();
    EXPECT_EQ(0, mdl::FindConnection(third.get()));
    EXPECT_EQ(2, mdl::ConnectionSlots());
    mdl::RegisterConnection(third.get());  // already there: nothing changes
    EXPECT_EQ(2, mdl::LiveConnections());
    EXPECT_EQ(2, mdl::ConnectionSlots());
    // Unregistering null has to leave the two live connections alone.
    mdl::UnregisterConnection(nullptr);
    EXPECT_EQ(2, mdl::LiveConnections());
}

// The source must appear with the first connection, stay for the second, go when both are gone,
// and come back for a later one.
TEST(Registry, TheNotificationSourceLivesWithTheConnections) {
    EXPECT_FALSE(mdl::NotifyWindowExists());
    {
        DataConnection a;
        EXPECT_TRUE(mdl::NotifyWindowExists());
        DataConnection b;
        EXPECT_TRUE(mdl::NotifyWindowExists());
    }
    EXPECT_FALSE(mdl::NotifyWindowExists());
    DataConnection c;
    EXPECT_TRUE(mdl::NotifyWindowExists());
}

TEST(Registry, NotificationForAnUnknownSocketReachesNobody) {
    DataConnection c;
    // No connection holds socket 12345, so the call returns 0 and the lookup gives -1.
    EXPECT_EQ(0, mdl::SocketWindowProc(12345, 32));
    EXPECT_EQ(-1, mdl::FindConnectionBySocket(12345));
    EXPECT_EQ(0, mdl::FindConnectionBySocket(0));  // a new connection holds socket 0
}

}  // namespace
}  // namespace orvalis::engine
