// The trial of the accessibility bus: which addresses answer (a socket that takes a connection)
// and which do not (a socket gone with its folder, a file that is no socket, a socket nobody
// listens on any more), and where the bus is looked for.
#include "web/accessibility_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/own_display.h"
#include "support/temp_folder.h"

// Last: Xlib defines macros (Status, None, Bool) that must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace orvalis::web {
namespace {

using testing::OwnDisplay;
using testing::TempFolder;

// A listening stream socket at `name` (a path, or an abstract name when `abstract`).
int Listen(const std::string& name, bool abstract) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::size_t offset = abstract ? 1 : 0;
    std::memcpy(addr.sun_path + offset, name.data(), name.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), length), 0) << std::strerror(errno);
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

// The variable set for one test, and put back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AccessibilityBusTrial, AnswersOnlyWhereASocketTakesTheConnection) {
    TempFolder folder;
    const std::string live = folder.File("bus");
    int listening = Listen(live, false);
    const std::string abstractName = "orvalis-test-bus-" + std::to_string(::getpid());
    int abstractListening = Listen(abstractName, true);
    // A socket whose listener has closed: the file stays, nobody answers.
    const std::string closed = folder.File("closed");
    ::close(Listen(closed, false));
    folder.Write("file", "not a socket");
    // A path with a blank, escaped as D-Bus addresses escape it.
    const std::string blank = folder.File("a bus");
    int blankListening = Listen(blank, false);
    std::string escaped = blank;
    escaped.replace(escaped.find(' '), 1, "%20");

    struct Case {
        std::string address;
        bool answers;
    } cases[] = {
        {"unix:path=" + live, true},
        {"unix:path=" + live + ",guid=0123456789abcdef0123456789abcdef", true},
        {"unix:abstract=" + abstractName + ",guid=0123456789abcdef0123456789abcdef", true},
        {"unix:path=" + escaped, true},
        {"unix:path=" + folder.File("gone/at-spi/bus_0") + ",guid=0123", false},
        {"unix:path=" + closed, false},
        {"unix:path=" + folder.File("file"), false},
        {"unix:abstract=" + abstractName + "-gone", false},
        {"unix:path=" + folder.File("gone") + ";unix:path=" + live, true},  // the second answers
        {"unix:path=" + folder.File("%zz"), false},                         // not a valid escape
        {"unix:tmpdir=/tmp", false},                                         // names no socket
        {"tcp:host=127.0.0.1,port=1", true},  // another transport: left as it is
        {"garbage", false},
    };
    for (const Case& c : cases) EXPECT_EQ(BusAnswers(c.address), c.answers) << c.address;
    ::close(listening);
    ::close(abstractListening);
    ::close(blankListening);
}

TEST(AccessibilityBusTrial, LooksInTheVariableThenOnTheDisplaysRootWindow) {
    OwnDisplay own;
    ASSERT_FALSE(own.Name().empty()) << "no display of its own (Xvfb)";
    TempFolder folder;
    const std::string gone = "unix:path=" + folder.File("gone/bus");

    // The variable comes first.
    {
        ScopedVariable variable(kBusAddressVariable, gone.c_str());
        AccessibilityBus bus = FindAccessibilityBus(own.Name(), 500);
        EXPECT_EQ(bus.address, gone);
        EXPECT_EQ(bus.source, kBusAddressVariable);
        EXPECT_FALSE(bus.answers);
    }
    // Without it, the root window's property (an empty variable counts as none).
    ScopedVariable variable(kBusAddressVariable, "");
    Display* display = XOpenDisplay(own.Name().c_str());
    ASSERT_NE(display, nullptr);
    auto announce = [&](const std::string& address) {
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, kBusRootProperty, False), XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(address.data()),
                        static_cast<int>(address.size()));
        XSync(display, False);
    };
    announce(gone);
    AccessibilityBus bus = FindAccessibilityBus(own.Name(), 500);
    EXPECT_EQ(bus.address, gone);
    EXPECT_EQ(bus.source, "the display's AT_SPI_BUS");
    EXPECT_FALSE(bus.answers);

    int listening = Listen(folder.File("bus"), false);
    announce("unix:path=" + folder.File("bus"));
    bus = FindAccessibilityBus(own.Name(), 500);
    EXPECT_EQ(bus.address, "unix:path=" + folder.File("bus"));
    EXPECT_TRUE(bus.answers);
    ::close(listening);
    XCloseDisplay(display);
}

TEST(AccessibilityBusTrial, WithoutTheBridgeNothingIsLeftPointingAtTheDeadBus) {
    ScopedVariable a(kBusAddressVariable, "unix:path=/nonexistent/bus");
    ScopedVariable b("NO_AT_BRIDGE", nullptr);
    ScopedVariable c("WEBKIT_A11Y_BUS_ADDRESS", nullptr);
    EXPECT_EQ(StartWithoutAccessibilityBridge(), kNoAccessibilityNotice);
    EXPECT_STREQ(std::getenv("NO_AT_BRIDGE"), "1");
    ASSERT_NE(std::getenv("WEBKIT_A11Y_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("WEBKIT_A11Y_BUS_ADDRESS"), "");
    // An address with no folder for the sandbox to look for, where nobody listens.
    const std::string address = std::getenv(kBusAddressVariable);
    EXPECT_EQ(address.rfind("unix:abstract=", 0), 0u) << address;
    EXPECT_FALSE(BusAnswers(address));
}

}  // namespace
}  // namespace orvalis::web
