#include "web/accessibility_bus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace orvalis::web {

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// D-Bus address values escape bytes as %XX (the D-Bus reference, "Server Addresses"). An
// abstract socket's name may hold any byte, NUL included, which g_uri_unescape_string refuses;
// its byte-string sibling takes it.
std::optional<std::string> Unescape(const std::string& value) {
    GBytes* bytes = g_uri_unescape_bytes(value.c_str(), static_cast<gssize>(value.size()), nullptr, nullptr);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", size);
    g_bytes_unref(bytes);
    return out;
}

// A connect on a non-blocking stream socket: a listening socket takes it at once (or says its
// queue is full, EAGAIN, which still means someone listens); a missing file, a file that is
// not a socket and a socket nobody listens on any more fail at once. It never waits.
bool Connects(const std::string& name, bool abstract) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (name.empty() || name.size() + offset >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path + offset, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int result;
    while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length)) != 0 && errno == EINTR) {
    }
    const bool taken = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return taken;
}

std::string RootProperty(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return "";
    std::string value;
    // Only if some client made the atom: a display where no bus was ever announced has none.
    Atom property = XInternAtom(display, kBusRootProperty, True);
    if (property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, XA_STRING, &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            if (type == XA_STRING && format == 8) value.assign(reinterpret_cast<const char*>(data), items);
            XFree(data);
        }
    }
    XCloseDisplay(display);
    return value;
}

// The address the session's bus launcher gives (the launcher is started on demand when none
// runs). A launcher can outlive its bus's socket too, so its answer is tried like the others.
std::string LauncherAddress(int timeoutMs) {
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
        g_clear_error(&error);
        return "";
    }
    std::string address;
    GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                  "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
    if (reply) {
        const gchar* text = nullptr;
        g_variant_get(reply, "(&s)", &text);
        if (text) address = text;
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_object_unref(session);
    return address;
}

}  // namespace

bool BusAnswers(const std::string& dbusAddress) {
    for (const std::string& entry : Split(dbusAddress, ';')) {
        if (entry.empty()) continue;
        std::size_t colon = entry.find(':');
        if (colon == std::string::npos) continue;
        if (entry.substr(0, colon) != "unix") return true;  // a transport this trial does not know
        for (const std::string& pair : Split(entry.substr(colon + 1), ',')) {
            std::size_t equals = pair.find('=');
            if (equals == std::string::npos) continue;
            std::string key = pair.substr(0, equals);
            if (key != "path" && key != "abstract") continue;
            std::optional<std::string> value = Unescape(pair.substr(equals + 1));
            if (value && Connects(*value, key == "abstract")) return true;
        }
    }
    return false;
}

AccessibilityBus FindAccessibilityBus(const std::string& display, int launcherTimeoutMs) {
    AccessibilityBus bus;
    // The order the toolkit's bridge and the engine look in.
    if (const char* address = std::getenv(kBusAddressVariable); address && *address) {
        bus.address = address;
        bus.source = kBusAddressVariable;
    } else if (std::string announced = RootProperty(display); !announced.empty()) {
        bus.address = announced;
        bus.source = std::string("the display's ") + kBusRootProperty;
    } else if (std::string launched = LauncherAddress(launcherTimeoutMs); !launched.empty()) {
        bus.address = launched;
        bus.source = "the session's bus launcher";
    } else {
        return bus;
    }
    bus.answers = BusAnswers(bus.address);
    return bus;
}

std::string StartWithoutAccessibilityBridge() {
    // The window's bridge is not loaded, and the pages' bridge gets no bus to join.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 1);
    // The engine still starts a bus proxy for its page sandbox from the address it finds, the
    // dead one included; an abstract socket has no folder for bubblewrap to look for, and with
    // both bridges off nothing ever connects to it.
    ::setenv(kBusAddressVariable, ("unix:abstract=orvalis-no-accessibility-bus-" + std::to_string(::getpid())).c_str(),
             1);
    return kNoAccessibilityNotice;
}

}  // namespace orvalis::web
