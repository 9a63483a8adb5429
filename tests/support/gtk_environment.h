#pragma once
// GTK for a GUI test: initialised once per test process, when the tests run (not when they are
// only listed, which happens at build time without a display).
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <memory>

#include "support/own_display.h"

namespace orvalis::testing {

class GtkEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // On an X display of the process's own: the keyboard focus, the pointer and the windows
        // stacked on top are then this test's alone, never taken by a window another test
        // shows meanwhile. (Without Xvfb the display given stays.) The server is never stopped
        // from here: it ends with the process, after everything that still talks to it at exit.
        static OwnDisplay* const display = new OwnDisplay("1920x1080x24");
        if (!display->Name().empty()) ::setenv("DISPLAY", display->Name().c_str(), 1);
        kit_ = std::make_unique<Gtk::Main>();
    }

private:
    std::unique_ptr<Gtk::Main> kit_;
};

// Include in exactly one source file of a GUI test executable.
#define ORVALIS_GTK_TEST_ENVIRONMENT()                                                      \
    static ::testing::Environment* const orvalis_gtk_environment [[maybe_unused]] =         \
        ::testing::AddGlobalTestEnvironment(new ::orvalis::testing::GtkEnvironment)

}  // namespace orvalis::testing
