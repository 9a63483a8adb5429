#include "windows/main_window/download_notice.h"

#include <gio/gio.h>

#include <set>

#include "desktop/desktop_open.h"

namespace orvalis::main_window {

namespace {

// The files this run has announced. The actions are reachable by anything on the session
// bus, so they open only what a notification offered, never a path someone else names.
std::set<std::string>& Announced() {
    static std::set<std::string> paths;
    return paths;
}

void Activate(GSimpleAction* action, GVariant* parameter, gpointer) {
    if (!parameter) return;
    const std::string path = g_variant_get_bytestring(parameter);
    if (!Announced().count(path)) return;
    if (g_str_equal(g_action_get_name(G_ACTION(action)), kOpenDownloadAction))
        desktop::OpenWithDesktop(path);
    else
        desktop::OpenContainingFolder(path);
}

void AddAction(GApplication* app, const char* name) {
    GSimpleAction* action = g_simple_action_new(name, G_VARIANT_TYPE_BYTESTRING);
    g_signal_connect(action, "activate", G_CALLBACK(Activate), nullptr);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
}

}  // namespace

void DeliverNotificationsToThisProcess() {
    // GIO's freedesktop backend listens for the button's ActionInvoked on the connection that
    // sent the notification; the others ask the desktop to activate the application by its
    // id, which names no process here.
    g_setenv("GNOTIFICATION_BACKEND", "freedesktop", TRUE);
}

Glib::RefPtr<Gtk::Application> CreateProgramApplication() {
    auto app = Gtk::Application::create(kApplicationId, Gio::APPLICATION_NON_UNIQUE);
    AddAction(G_APPLICATION(app->gobj()), kOpenDownloadAction);
    AddAction(G_APPLICATION(app->gobj()), kOpenDownloadFolderAction);
    return app;
}

bool SendDownloadNotice(const std::string& path) {
    GApplication* app = g_application_get_default();
    if (!app || !g_application_get_is_registered(app) || !g_application_get_dbus_connection(app)) return false;
    Announced().insert(path);
    gchar* name = g_filename_display_basename(path.c_str());
    GNotification* notice = g_notification_new(kDownloadNoticeTitle);
    g_notification_set_body(notice, name);
    g_notification_set_category(notice, "transfer.complete");
    const std::string open = std::string("app.") + kOpenDownloadAction;
    const std::string folder = std::string("app.") + kOpenDownloadFolderAction;
    g_notification_add_button_with_target_value(notice, "Open", open.c_str(), g_variant_new_bytestring(path.c_str()));
    g_notification_add_button_with_target_value(notice, "Open folder", folder.c_str(),
                                                g_variant_new_bytestring(path.c_str()));
    // One notification per file: a file downloaded again replaces its older one.
    const std::string id = "download:" + path;
    g_application_send_notification(app, id.c_str(), notice);
    g_object_unref(notice);
    g_free(name);
    return true;
}

}  // namespace orvalis::main_window
