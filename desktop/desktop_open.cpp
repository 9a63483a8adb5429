#include "desktop/desktop_open.h"

#include <gio/gio.h>

namespace orvalis::desktop {

namespace {

void LaunchDefault(GFile* file) {
    gchar* uri = g_file_get_uri(file);
    // The program's own choice of notification backend stays with the program; the
    // application it starts picks its own.
    GAppLaunchContext* context = g_app_launch_context_new();
    g_app_launch_context_unsetenv(context, "GNOTIFICATION_BACKEND");
    // Asynchronous: looking the application up may ask the session bus, which must not stall
    // the window.
    g_app_info_launch_default_for_uri_async(
        uri, context, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) g_clear_error(&error);
        },
        nullptr);
    g_object_unref(context);
    g_free(uri);
}

}  // namespace

void OpenWithDesktop(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    LaunchDefault(file);
    g_object_unref(file);
}

void OpenContainingFolder(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GFile* folder = g_file_get_parent(file);
    if (folder) {
        LaunchDefault(folder);
        g_object_unref(folder);
    }
    g_object_unref(file);
}

}  // namespace orvalis::desktop
