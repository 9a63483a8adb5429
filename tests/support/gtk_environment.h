#pragma once
// GTK for a GUI test: initialised once per test process, when the tests run (not when they are
// only listed, which happens at build time without a display).
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <memory>

namespace orvalis::testing {

class GtkEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kit_ = std::make_unique<Gtk::Main>(); }

private:
    std::unique_ptr<Gtk::Main> kit_;
};

// Include in exactly one source file of a GUI test executable.
#define ORVALIS_GTK_TEST_ENVIRONMENT()                                                      \
    static ::testing::Environment* const orvalis_gtk_environment [[maybe_unused]] =         \
        ::testing::AddGlobalTestEnvironment(new ::orvalis::testing::GtkEnvironment)

}  // namespace orvalis::testing
