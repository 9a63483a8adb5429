#include "desktop/process_start.h"

#include <glib.h>

namespace orvalis::desktop {

namespace {

std::vector<gchar*> Vector(const std::vector<std::string>& argv, const std::string& program) {
    std::vector<gchar*> out;
    out.push_back(const_cast<gchar*>(program.c_str()));
    for (std::size_t i = 1; i < argv.size(); ++i) out.push_back(const_cast<gchar*>(argv[i].c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::string FindProgram(const std::string& program) {
    if (program.empty()) return "";
    gchar* found = g_find_program_in_path(program.c_str());
    if (!found) return "";
    std::string path = found;
    g_free(found);
    return path;
}

bool StartProcess(const std::vector<std::string>& argv, std::string* error) {
    std::string program = argv.empty() ? std::string() : FindProgram(argv[0]);
    if (program.empty()) {
        if (error) *error = argv.empty() ? "no program" : argv[0] + ": not found";
        return false;
    }
    auto vec = Vector(argv, program);
    GError* err = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate
    // child, so it is reaped by init and we need not watch it.
    gboolean ok = g_spawn_async(nullptr, vec.data(), nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, nullptr, nullptr,
                                nullptr, &err);
    if (!ok) {
        if (error) *error = err ? err->message : "could not be started";
        g_clear_error(&err);
        return false;
    }
    return true;
}

bool RunProcess(const std::vector<std::string>& argv) {
    std::string program = argv.empty() ? std::string() : FindProgram(argv[0]);
    if (program.empty()) return false;
    auto vec = Vector(argv, program);
    gint status = 0;
    GError* err = nullptr;
    gboolean ok = g_spawn_sync(nullptr, vec.data(), nullptr,
                               GSpawnFlags(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                                           G_SPAWN_STDERR_TO_DEV_NULL),
                               nullptr, nullptr, nullptr, nullptr, &status, &err);
    g_clear_error(&err);
    return ok && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace orvalis::desktop
