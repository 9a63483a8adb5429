/*
 * Registers an object on a private D-Bus connection and answers its calls from a main loop,
 * turning each Notify call into a record that a test reads back. The constructor connects, exports
 * the object and requests the name; OnMethod then fills the records, and Invoke sends a signal the
 * other way. The daemon side spawns a bus and reads its address from a pipe, and that address is
 * what the server connects to, so the bus has to outlive the server.
 */
#include "support/notification_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvalis::testing {

namespace {

// GDBus checks incoming calls against this description before OnMethod runs, so the signatures
// here must agree with the format strings used there.
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

}  // namespace

NotificationServer::NotificationServer(const std::string& address) {
    // A message bus connection says Hello and gets its unique name here, which owning a well-known
    // name depends on.
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection_) return;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {&NotificationServer::OnMethod, nullptr, nullptr, {}};
    // The object is exported before the name is requested, so a client that sees the name appear
    // finds the object already answering.
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // The callback that sets owned_ is dispatched by the main loop, so Ready() stays false until
    // the loop has run.
    owner_ = g_bus_own_name_on_connection(
        connection_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<NotificationServer*>(self)->owned_ = true; },
        nullptr, this, nullptr);
}

NotificationServer::~NotificationServer() {
    // Name and object are released while the connection still exists; both ids stay 0 if
    // connecting failed, which skips these calls.
    if (owner_) g_bus_unown_name(owner_);
    if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
    if (connection_) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
}

void NotificationServer::Invoke(std::uint32_t id, const std::string& actionKey) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, actionKey.c_str()), nullptr);
    // Emitting only queues the signal; the flush blocks until it has been written out, without
    // needing the main loop.
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void NotificationServer::OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<NotificationServer*>(data);
    const std::string name = method;
    if (name == "Notify") {
        const gchar *app, *icon, *summary, *body;
        guint32 replaces;
        GVariantIter* actions;
        GVariantIter* hints;
        gint32 timeout;
        // The "&s" strings point into parameters and are not freed, while the two iterators are
        // allocated and must be.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                      &timeout);
        ReceivedNotification n;
        // A replacement keeps its id and uses up no new one, yet is appended as another record:
        // Notify with 0 gives 1, Notify replacing 1 gives 1 again, and the next with 0 gives 2.
        n.id = replaces ? replaces : self->nextId_++;
        n.appName = app;
        n.summary = summary;
        n.body = body;
        const gchar *key, *label;
        // Actions arrive as one flat list of alternating keys and labels, so four strings make two
        // pairs; a last key without a label is dropped.
        while (g_variant_iter_next(actions, "&s", &key) && g_variant_iter_next(actions, "&s", &label))
            n.actions.emplace_back(key, label);
        const gchar* hint;
        GVariant* value;
        while (g_variant_iter_next(hints, "{&sv}", &hint, &value)) {
            // Hints of other types are skipped, but each value is a new reference and is released
            // either way.
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) n.stringHints[hint] = g_variant_get_string(value, nullptr);
            g_variant_unref(value);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        const std::uint32_t id = n.id;
        self->received_.push_back(std::move(n));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (name == "GetCapabilities") {
        const gchar* caps[] = {"actions", "body", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "orvalis", "1", "1.2"));
    } else {
        // CloseNotification is the one method left, and it returns no values.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

OwnSessionBus::OwnSessionBus() {
    // With --nofork the spawned process stays the daemon itself, so pid_ is the process to signal
    // later.
    const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr};
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  &pid_, nullptr, &out, nullptr, nullptr)) {
        pid_ = 0;
        return;
    }
    // The daemon prints its address once it accepts connections.
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out);
}

OwnSessionBus::~OwnSessionBus() {
    // A failed spawn leaves 0 here, and kill with 0 would signal the test's own process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
}

}  // namespace orvalis::testing
