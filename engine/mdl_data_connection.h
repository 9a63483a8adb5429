#pragma once
// What all download connections share (the module mdlDataConnection): the registry of live
// connections, the one socket event source and its subscriptions, and the header line splitter.
#include "engine/connection_registry.h"
#include "engine/line_splitter.h"
#include "engine/socket_subscription.h"
