#pragma once
// A fixture whose test server is started once for the whole suite (starting nginx for every
// test would cost more than the tests) and stopped after its last test.
#include <gtest/gtest.h>

namespace orvalis::testing {

template <class Server>
class SuiteServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new Server(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static inline Server* server_ = nullptr;
};

}  // namespace orvalis::testing
