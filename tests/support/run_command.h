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

inline CommandResult RunCommand(const std::vector<std::string>& argv) {
    std::vector<gchar*> vec;
    for (const auto& a : argv) vec.push_back(const_cast<gchar*>(a.c_str()));
    vec.push_back(nullptr);
    gchar *out = nullptr, *err = nullptr;
    gint status = 0;
    CommandResult result;
    result.ran = g_spawn_sync(nullptr, vec.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                              &status, nullptr);
    if (result.ran) {
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = out ? out : "";
        result.err = err ? err : "";
    }
    g_free(out);
    g_free(err);
    return result;
}

// True when `program` is on PATH.
inline bool HaveProgram(const std::string& program) {
    gchar* found = g_find_program_in_path(program.c_str());
    bool have = found != nullptr;
    g_free(found);
    return have;
}

}  // namespace orvalis::testing
