#pragma once
// A desktop notification server (org.freedesktop.Notifications, freedesktop.org's desktop
// notifications standard, version 1.2) on a session bus the test started itself: it records
// what programs send and can press a notification's buttons (the ActionInvoked signal), as a
// desktop's server does when a person clicks one. Served from the test's main loop on a
// connection of its own.
#include <gio/gio.h>

#include <map>
#include <string>
#include <vector>

namespace orvalis::testing {

struct ReceivedNotification {
    std::uint32_t id = 0;
    std::string appName, summary, body;
    // The action keys and their labels, in the order sent.
    std::vector<std::pair<std::string, std::string>> actions;
    std::map<std::string, std::string> stringHints;  // "desktop-entry", "category", ...
};

class NotificationServer {
public:
    // Connects to the session bus `address` and takes the server's well-known name.
    explicit NotificationServer(const std::string& address);
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    // True once the name is ours.
    bool Ready() const { return owned_; }
    const std::vector<ReceivedNotification>& Received() const { return received_; }
    void Clear() { received_.clear(); }
    // A person clicking the button `actionKey` of notification `id`.
    void Invoke(std::uint32_t id, const std::string& actionKey);
    GDBusConnection* Connection() const { return connection_; }

private:
    static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
    guint owner_ = 0;
    bool owned_ = false;
    std::uint32_t nextId_ = 1;
    std::vector<ReceivedNotification> received_;
};

// A D-Bus session bus of the test's own (dbus-daemon --session), ended with the object.
class OwnSessionBus {
public:
    OwnSessionBus();
    ~OwnSessionBus();
    OwnSessionBus(const OwnSessionBus&) = delete;
    OwnSessionBus& operator=(const OwnSessionBus&) = delete;
    // Empty when the daemon could not be started.
    const std::string& Address() const { return address_; }

private:
    GPid pid_ = 0;
    std::string address_;
};

}  // namespace orvalis::testing
