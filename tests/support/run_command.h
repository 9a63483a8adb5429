#pragma once
// Running a command line tool from a test (gio, desktop-file-validate, ...) with an argument
// vector, its output captured. The environment is the test's own, XDG folders included.
#include <glib.h>

#include <string>
#include <vector>

namespace orvalis::testing {

struct CommandResult {
    bool ran = false;
    int exitStatus = -1;
    std::string out, err;
};

// With `capture` false the output goes to /dev/null: needed for a command that starts a
// program which inherits its output and outlives it (`gio open`), or the wait for the end of
// the output would last as long as that program.
inline CommandResult RunCommand(const std::vector<std::string>& argv, bool capture = true) {
    std::vector<gchar*> vec;
    for (const auto& a : argv) vec.push_back(const_cast<gchar*>(a.c_str()));
    vec.push_back(nullptr);
    gchar *out = nullptr, *err = nullptr;
    gint status = 0;
    CommandResult result;
    int flags = G_SPAWN_SEARCH_PATH;
    if (!capture) flags |= G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL;
    result.ran = g_spawn_sync(nullptr, vec.data(), nullptr, GSpawnFlags(flags), nullptr, nullptr,
                              capture ? &out : nullptr, capture ? &err : nullptr, &status, nullptr);
    if (result.ran) {
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = out ? out : "";
        result.err = err ? err : "";
    }
    g_free(out);
    g_free(err);
    return result;
}

// Starts a command and does not wait for it (an opener such as xdg-open may run the program it
// opens in the foreground until that program ends). Its output goes to /dev/null.
inline bool StartCommand(const std::vector<std::string>& argv) {
    std::vector<gchar*> vec;
    for (const auto& a : argv) vec.push_back(const_cast<gchar*>(a.c_str()));
    vec.push_back(nullptr);
    return g_spawn_async(nullptr, vec.data(), nullptr,
                         GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                         nullptr, nullptr, nullptr, nullptr);
}

// True when `program` is on PATH.
inline bool HaveProgram(const std::string& program) {
    gchar* found = g_find_program_in_path(program.c_str());
    bool have = found != nullptr;
    g_free(found);
    return have;
}

}  // namespace orvalis::testing
